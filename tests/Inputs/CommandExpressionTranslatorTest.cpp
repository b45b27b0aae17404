#include "Inputs/CommandExpressionTranslator.h"

#include <gtest/gtest.h>

using Kv::CommandExpressionTranslator;
using Dictionary = CommandExpressionTranslator::Dictionary;

TEST(CommandExpressionTranslatorTest, ExpressionsLeaveAndReenterPresetsByInputKey)
{
    CommandExpressionTranslator translator(Dictionary{{L"d12", L"Depth"}, {L"w", L"Width"}});
    EXPECT_EQ(translator.translateForSave(L"d12 * 2 + w"), L"{Depth} * 2 + {Width}");
    EXPECT_EQ(translator.translateForSave(L"d120 + D12"), L"d120 + D12");
    EXPECT_EQ(translator.translateForLoad(L"{Depth} * 2 + {Depth}"), L"d12 * 2 + d12");

    CommandExpressionTranslator renamed(Dictionary{{L"d40", L"Depth"}});
    EXPECT_EQ(renamed.translateForLoad(L"{Depth} * 2"), L"d40 * 2");
    EXPECT_EQ(renamed.translateForLoad(L"{Width} * 2"), L"");
    EXPECT_EQ(renamed.translateForLoad(L"3 mm"), L"3 mm");

    EXPECT_EQ(translator.translateForSave(L""), L"");
    EXPECT_EQ(translator.translateForLoad(L""), L"");
    EXPECT_EQ(translator.translate(L"", true, true), L"");
}

TEST(CommandExpressionTranslatorTest, TranslatingReducesKeysToTheirParenthesesForGood)
{
    CommandExpressionTranslator translator(Dictionary{{L"d12", L"Depth (dp)"}, {L"w", L"Width) ("}});
    EXPECT_EQ(translator.translate(L"dp + 1", true, true), L"d12 + 1");
    EXPECT_EQ(translator.dictionary()[0].second, L"dp");
    EXPECT_EQ(translator.dictionary()[1].second, L"Width) (");
    EXPECT_EQ(translator.translate(L"d12 * 2", false, true), L"dp * 2");
}
