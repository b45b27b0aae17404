#include "InputTestSupport.h"

#include "Inputs/Choices/ButtonCommandInput.h"
#include "Inputs/Choices/DropDownValueCommandInput.h"
#include "Inputs/CommandInputUIData.h"
#include "Inputs/Groups/CommandInputGroupUIData.h"
#include "Inputs/Ranges/RangeCommandInputUIData.h"
#include "Inputs/Tables/TableCommandInputUIData.h"
#include "Inputs/Text/StringCommandInputUIData.h"
#include "Inputs/TextArea/TextAreaCommandInput.h"
#include "Support/GoingWithItsNotifier.h"
#include "Support/InstanceBodies.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

using namespace KvTest;

TEST(CommandInputUIDataTest, QueriesAnswerTheirDefaultsWithoutCompanions)
{
    SetHolder holder;
    auto uiData = Kv::CommandInputUIData::make(LoggingInput::make(holder.set, L"A"));
    EXPECT_EQ(uiData->presentationStyle(), Kv::CommandInputUIData::eDefaultPresentation);
    EXPECT_FALSE(uiData->focus());
    EXPECT_EQ(uiData->getInputControlVisibleBehaviour(), 0) << "read before it was ever set";
    int a = 1, b = 2, c = 3, d = 4;
    uiData->forcedBackgroundColor({}, a, b, c, d);
    EXPECT_EQ((std::vector<int>{a, b, c, d}), (std::vector<int>{1, 2, 3, 4}));
}

TEST(CommandInputUIDataTest, APackedColourArrivesMostSignificantByteFirst)
{
    SetHolder holder;
    auto uiData = Kv::CommandInputUIData::make(LoggingInput::make(holder.set, L"A"));
    std::vector<int> received;
    uiData->forcedTextColorNotification->subscribe(&received, [&](Kv::CommandInputUIData::ColorChange change) {
        received = {std::get<1>(change), std::get<2>(change), std::get<3>(change), std::get<4>(change)};
    });
    uiData->addForcedTextColor({}, 0xFF8001A0u);
    EXPECT_EQ(received, (std::vector<int>{255, 128, 1, 160}));
}

TEST(CommandInputUIDataTest, TabOrderIgnoresNegativeAndEqualValuesButStyleAlwaysNotifies)
{
    SetHolder holder;
    auto uiData = Kv::CommandInputUIData::make(LoggingInput::make(holder.set, L"A"));
    int tabNotes = 0, styleNotes = 0;
    uiData->tabOrderNotification()->subscribe(&tabNotes, [&](int) { ++tabNotes; });
    uiData->presentationStyleNotification()->subscribe(&styleNotes, [&](auto) { ++styleNotes; });
    uiData->tabOrder(-1);
    uiData->tabOrder(3);
    uiData->tabOrder(3);
    uiData->presentationStyle(Kv::CommandInputUIData::eDefaultPresentation);
    EXPECT_EQ(tabNotes, 1);
    EXPECT_EQ(uiData->tabOrder(), 3);
    EXPECT_EQ(styleNotes, 1);
}

// A companion of an input's interface data that reads the data as it goes with it finds it whole,
// naming its input.
KV_TEST_IN_AN_INSTANCE(CommandInputUIDataTest, ACompanionFindsTheDataWholeAsItGoes)
{
    using GoingWithItsData = GoingWithItsNotifier<Kv::CommandInputUIData>;
    GoingWithItsData::addForThisTest();
    SetHolder holder;
    LoggingInput* input = LoggingInput::make(holder.set, L"A");
    auto uiData = Kv::CommandInputUIData::make(input);
    const Kv::CommandInputBase* named = nullptr;
    bool read = false;
    GoingWithItsData::asItGoes = [going = uiData.get(), &named, &read] {
        named = going->getCommandInput();
        read = true;
    };
    uiData.reset();
    EXPECT_TRUE(read) << "the road was reached";
    EXPECT_EQ(named, input);
}

namespace {

/// Makes the interface data of KIND for an input, and a companion of that kind, which finds the class
/// of the data as it goes with it: its kind, while it is whole.
template <class Kind>
void expectTheKindStandsAsItsCompanionGoes()
{
    SetHolder holder;
    KvTest::expectOfItsKindAsItsCompanionGoes<Kind>([&] { return Kind::make(LoggingInput::make(holder.set, L"A")); },
                                                    [](std::unique_ptr<Kind>& data) { data.reset(); });
}

} // namespace

// A companion of a kind of interface data that reads the data as it goes with it finds it whole: still
// of its kind.
KV_TEST_IN_AN_INSTANCE(CommandInputUIDataTest, ACompanionOfAKindOfDataFindsItOfItsKindAsItGoes)
{
    expectTheKindStandsAsItsCompanionGoes<Kv::ButtonCommandInputUIData>();
    expectTheKindStandsAsItsCompanionGoes<Kv::DropDownValueCommandInputUIData>();
    expectTheKindStandsAsItsCompanionGoes<Kv::CommandInputGroupUIData>();
    expectTheKindStandsAsItsCompanionGoes<Kv::RangeCommandIntInputUIData>();
    expectTheKindStandsAsItsCompanionGoes<Kv::RangeCommandFloatInputUIData>();
    expectTheKindStandsAsItsCompanionGoes<Kv::TableCommandInputUIData>();
    expectTheKindStandsAsItsCompanionGoes<Kv::StringCommandInputUIData>();
    expectTheKindStandsAsItsCompanionGoes<Kv::TextAreaCommandInputUIData>();
}
