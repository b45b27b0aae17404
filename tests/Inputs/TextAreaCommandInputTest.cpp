/*
 * Exercises the multi-line text input through what a caller can observe: the line it writes to the
 * transcript, its tag-free text, how an edited expression is accepted or held back, and which
 * setters notify. A fresh area is made for each test in the holder's set, and modes switched on
 * within a test stay on until its end. The transcript manager is shared by the whole process, so
 * recording is started and stopped around just the calls being measured.
 */
#include "Inputs/TextArea/TextAreaCommandInput.h"
#include "Foundation/Data/JSON.h"
#include "Foundation/Text/Strings.h"
#include "Foundation/Text/Transcript.h"
#include "InputTestSupport.h"
#include "Inputs/TranscriptCommandInputTrigger.h"

#include <gtest/gtest.h>

using namespace KvTest;
using Kv::TextAreaCommandInput;

namespace {

struct TextAreaTest : ::testing::Test {
    // Must stay declared before area: members initialise in declaration order, and area's
    // initialiser reads holder.set.
    SetHolder holder;
    TextAreaCommandInput* area = TextAreaCommandInput::make(holder.set, 1, makeInfo(L"notes"));

    // Returns the last line recorded, or an empty string when there was none. The text is set
    // before recording starts, so the line comes from the explicit transcriptCommandInput call
    // alone.
    std::wstring lineFor(const std::wstring& text)
    {
        area->initialize(text);
        Kr::TranscriptMgr::get().startRecording();
        area->transcriptCommandInput();
        Kr::TranscriptMgr::get().stopRecording();
        const auto lines = Kr::TranscriptMgr::get().lines();
        return lines.empty() ? L"" : lines.back();
    }
};

} // namespace

TEST_F(TextAreaTest, ThePlainLineGivesOneQuotedArgumentPerTextLine)
{
    // An empty line between two others yields no argument, while a leading empty line or an empty
    // text yields "". The space after the last argument is part of the expected line.
    EXPECT_EQ(lineFor(L"one\n\ntwo"), L"Commands.SetTextAreaString notes \"one\" \"two\" ");
    EXPECT_EQ(lineFor(L"\nfirst"), L"Commands.SetTextAreaString notes \"\" \"first\" ");
    EXPECT_EQ(lineFor(L""), L"Commands.SetTextAreaString notes \"\" ");
}

TEST_F(TextAreaTest, RestrictedStylesAndExpressionsHaveLinesOfTheirOwn)
{
    area->setExpressionTextInputMode(true);
    EXPECT_EQ(lineFor(L"\"a\" + \"b\""), L"Commands.SetTextAreaExpressionString notes \"\\\"a\\\" + \\\"b\\\"\"");
    // The second text line reads like a command, but must stay inside the one quoted argument.
    EXPECT_EQ(lineFor(L"x\nCommands.Start Evil"),
              L"Commands.SetTextAreaExpressionString notes " + Kr::Strings::quote(L"x\nCommands.Start Evil"));
    // Expression mode is still on, so this shows that restricted styles win when both are set.
    // Spaces and quotes become marks, and the line break disappears: "now" follows the closing tag
    // directly.
    area->setRestrictStyles(true);
    EXPECT_EQ(lineFor(L"<b>say \"hi\"</b>\nnow"), L"Commands.SetHTMLTextAreaString notes <b>say<spc><dq>hi<dq></b>now");
}

TEST_F(TextAreaTest, TextDropsTagsAndKeepsAnUnclosedBracket)
{
    // The last bracket has no closing partner, so it counts as text and not as the start of a tag.
    area->initialize(L"<p>Hello <b>world</b></p> 1 < 2");
    EXPECT_EQ(area->text(), L"Hello world 1 < 2");
    area->initialize(std::wstring(100000, L'<'));
    EXPECT_EQ(area->text().size(), 100000U);
}

TEST_F(TextAreaTest, ExpressionEditsAreCheckedBeforeTheyBecomeTheValue)
{
    area->setExpressionTextInputMode(true);
    area->textChanged(L"\"abc\"", false);
    EXPECT_EQ(area->value(), L"\"abc\"");
    EXPECT_TRUE(area->valid());

    // An empty text is no valid expression: the error flag goes up and the last accepted value
    // stays.
    area->textChanged(L"", false);
    EXPECT_FALSE(area->valid());
    EXPECT_TRUE(area->hasValueErrorFlag());
    EXPECT_EQ(area->value(), L"\"abc\"");

    // With true the text is held without becoming the value, yet the literal display works from
    // it: 2 * 3 shows as 6.
    area->textChanged(L"2 * 3", true);
    EXPECT_EQ(area->value(), L"\"abc\"");
    area->switchToShowingLiteralTextValue();
    EXPECT_TRUE(area->showingLiteralTextValue());
    EXPECT_EQ(area->alternateDisplayData().textExpression, L"2 * 3");
    EXPECT_EQ(area->alternateDisplayData().literalText, L"6");
    EXPECT_FALSE(area->literalValueError());

    area->onFocusChange(false);
    EXPECT_FALSE(area->showingLiteralTextValue());
}

TEST_F(TextAreaTest, AFocusLineQuotesAKeyThatHoldsASpace)
{
    TextAreaCommandInput* spaced = TextAreaCommandInput::make(holder.set, 3, makeInfo(L"my notes"));
    Kr::TranscriptMgr::get().startRecording();
    spaced->onFocusChange(true);
    spaced->onFocusChange(false);
    Kr::TranscriptMgr::get().stopRecording();

    const auto lines = Kr::TranscriptMgr::get().lines();
    // The size is unsigned, so with fewer than two lines the subtraction below would wrap to a
    // huge index.
    ASSERT_GE(lines.size(), 2U);
    // The number runs opposite to the argument: true wrote 0, false wrote 1.
    EXPECT_EQ(lines[lines.size() - 2], L"Commands.CommandInputFocusChangeEvent \"my notes\" 0");
    EXPECT_EQ(lines.back(), L"Commands.CommandInputFocusChangeEvent \"my notes\" 1");
}

TEST_F(TextAreaTest, TheLiteralDisplayNeverShowsAnEmptyText)
{
    area->setExpressionTextInputMode(true);
    // A valid expression whose result is empty: the display puts a message in its place and
    // reports a literal error.
    area->textChanged(L"\"\"", false);
    area->switchToShowingLiteralTextValue();
    EXPECT_EQ(area->alternateDisplayData().literalText, L"Empty string");
    EXPECT_TRUE(area->literalValueError());

    area->setUnsubmittedContent(L"1 +");
    area->switchToShowingLiteralTextValue();
    EXPECT_EQ(area->alternateDisplayData().literalText, L"Error parsing text expression");
}

TEST_F(TextAreaTest, SettersNotifyAsTheirKindDemands)
{
    int placeholders = 0, messages = 0;
    area->placeHolderNotification()->subscribe(this, [&](std::wstring) { ++placeholders; });
    area->messageTypeNotification()->subscribe(this, [&](TextAreaCommandInput::EMessageType) { ++messages; });
    area->placeHolder(L"Type");
    area->placeHolder(L"Type");
    area->messageType(TextAreaCommandInput::eNoMessage);
    area->messageType(TextAreaCommandInput::eNoMessage);
    // A repeated placeholder is silent, but a repeated message type is announced again.
    EXPECT_EQ(placeholders, 1);
    EXPECT_EQ(messages, 2);
}

TEST_F(TextAreaTest, JSONMakesAndStoresTheValue)
{
    // The cast is unchecked, so the JSON's type has to be textArea. A null result passes through
    // the cast and is caught by the assertion.
    const auto made = [&](const char* json) {
        return static_cast<TextAreaCommandInput*>(Kv::JSONToInputFactoryMgr::get().makeCommandInput(
            Kr::JSONNode(json), holder.set, 2, makeInfo(L"memo"), nullptr));
    };
    TextAreaCommandInput* filled = made(R"({"type": "textArea", "value": "hello"})");
    ASSERT_NE(filled, nullptr);
    EXPECT_EQ(filled->value(), L"hello");
    Kr::JSONNode stored("{}");
    filled->storeValue(stored);
    EXPECT_EQ(stored["memo"].asIString(), L"hello");

    TextAreaCommandInput* empty = made(R"({"type": "textArea", "value": ""})");
    EXPECT_TRUE(empty->value().empty());
}
