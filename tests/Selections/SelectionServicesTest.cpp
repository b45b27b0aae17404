/*
 * Exercises the option group with its text command, the dialog and selection events, and the class
 * registrations. The option group is one object shared by the whole process, so the tests that
 * change it must leave the option on for whichever test runs next. The fixture does this in its
 * teardown, while the text command test does it through the order of its table. The event tests
 * build events directly and read back what they carry.
 */
#include "SelectionFixture.h"

#include "CommandFramework/Events/CommandDialogEvents.h"
#include "Selections/DMOptionGroup.h"
#include "Selections/SelectionEvents.h"
#include "Selections/SelectionRegistrations.h"
#include "Sessions/SessionMgr.h"

#include "Foundation/Status.h"
#include "Foundation/Text/StringTable.h"
#include "Foundation/Text/TextCommandMgr.h"
#include "Foundation/TextConversion.h"

namespace {

Kr::TextCommandResult run(const wchar_t* line)
{
    return Kr::TextCommandMgr::get().executeCommand(line);
}

// The group takes its shown names from the string table once, when the first test of the program
// to ask for it makes it: so the translations are there before every test, in any order.
class Translations : public testing::Environment {
    void SetUp() override
    {
        Kr::StringTable::loadTranslation("KvRaveriVozu", "DMOptionsUserName", L"Options MD");
        Kr::StringTable::loadTranslation("KvRaveriVozu", "resilientSelectionToolTip", L"Suivi des entités");
    }
};
// The variable exists only for its initializer, which registers the environment before main runs.
// GoogleTest takes ownership of the object, so nothing here may delete it.
[[maybe_unused]] testing::Environment* const translations = testing::AddGlobalTestEnvironment(new Translations);

/// The option group is the process's: the tests after one of these find the option on, in memory
/// and on file.
class DMOptionGroupTest : public testing::Test {
protected:
    // Runs even when an assertion ends the test early. The option is set before the save because
    // the save writes what is in memory; the other order would leave the file off.
    void TearDown() override
    {
        auto* group = Kr::DMOptionGroup::get();
        group->resilientSelection(true);
        Kr::Status status;
        EXPECT_TRUE(group->save(status));
    }
};

} // namespace

TEST_F(DMOptionGroupTest, ResilientSelectionsAreOnByDefaultAndKeptInTheMachineSpecificFile)
{
    // The shown names come from the library's string table, as the group is made.
    auto* group = Kr::DMOptionGroup::get();
    EXPECT_EQ(group->id(), "DMOptionGroup");
    EXPECT_EQ(group->name(), L"Options MD");
    // No translation is loaded for this tooltip or for the option's name below, so both are
    // expected in English beside the two French texts.
    EXPECT_EQ(group->tooltip(), L"Direct Modeling Options");
    EXPECT_EQ(group->resilientSelectionOption().name(), L"Resilient Selections");
    EXPECT_EQ(group->resilientSelectionOption().tooltip(), L"Suivi des entités");
    EXPECT_TRUE(group->machineSpecific());
    EXPECT_TRUE(group->resilientSelection());
    EXPECT_TRUE(group->resilientSelectionOption().developer());
    EXPECT_EQ(group->resilientSelectionOption().valueType(), 3);

    std::vector<std::wstring> alternatives;
    const auto file = group->persistFile(alternatives);
    EXPECT_TRUE(file.ends_with(Kr::machineSpecificOptionFileName() + L".xml"));

    group->resilientSelection(false);
    Kr::Status status;
    ASSERT_TRUE(group->save(status));
    // Memory is put back to on after off was saved, so the false expected below can only come from
    // the load reading the file.
    group->resilientSelection(true);
    group->load(status);
    EXPECT_FALSE(group->resilientSelection());
}

TEST(ResilientSelectionsTest, TheSwitchReportsTheSettingAndOnWinsOverOff)
{
    auto* options = Kr::DMOptionGroup::get();
    EXPECT_TRUE(options->resilientSelection());

    struct Case {
        const wchar_t* line;
        bool before;
        bool after;
    };
    // A line without a switch leaves the setting alone and reports it. With both switches the
    // result is on in either order, so "/off /on" starting from false ends true. The last case has
    // to end on, since no teardown restores the option here.
    const std::vector<Case> cases = {
        {L"Options.ResilientSelections", true, true},           {L"Options.ResilientSelections", false, false},
        {L"Options.ResilientSelections /off", true, false},     {L"Options.ResilientSelections /on", false, true},
        {L"Options.ResilientSelections /on /off", false, true}, {L"Options.ResilientSelections /off /on", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Kr::toUtf8(c.line));
        // Sets the start value directly, so a case does not depend on how the one before it ended.
        options->resilientSelection(c.before);
        const auto result = run(c.line);
        EXPECT_EQ(result.code(), 0);
        EXPECT_EQ(options->resilientSelection(), c.after);
        EXPECT_EQ(result.message(), c.after ? L"Resilient Selection is on" : L"Resilient Selection is off");
    }
}

TEST(CommandDialogEventsTest, AClosingDialogOfTheActiveWindowNamesThatWindow)
{
    // Only -1 stands for the active window. Other indexes come back unchanged, even the negative
    // -2.
    for (const int index : {-2, 0, 3})
        EXPECT_EQ(Kv::CommandDialogCloseEvent(nullptr, index).workspaceIndex(), index);
    EXPECT_EQ(Kv::CommandDialogCloseEvent(nullptr, -1).workspaceIndex(), Kv::SessionMgr::activeSessionMgrIndex());
}

TEST_F(SelectionTest, AWindowHighlightDecisionIsExplicitEvenWhenItHidesTheHighlight)
{
    Kv::SelectionWindowHighlightEvent event(manager, manager->highlightSet(), true);
    // The true given to the constructor does not count as a decision; only the call to
    // showHighlighting does, even with false.
    EXPECT_FALSE(event.isShowHighlightExplictlySpecified());
    event.showHighlighting(false);
    EXPECT_TRUE(event.isShowHighlightExplictlySpecified());
    EXPECT_FALSE(event.shouldShowHighlight());
}

TEST_F(SelectionTest, ACopiedSelectionEventKeepsItsSelectionAlive)
{
    std::unique_ptr<Kv::SelectionEvent> copy;
    {
        auto face = newPick();
        Kv::SelectionPermittedQueryEvent event(manager, face);
        event.permitted(false);
        // The clone is handed over as a raw pointer that the unique_ptr must own. At the closing
        // brace both the event and the local reference to the face go, leaving the copy to hold
        // the selection.
        copy.reset(event.clone());
    }
    ASSERT_TRUE(copy->selection());
    EXPECT_TRUE(copy->selection()->isValid());
    EXPECT_FALSE(static_cast<Kv::SelectionPermittedQueryEvent*>(copy.get())->permitted());
    EXPECT_EQ(copy->selectionManager(), manager);
}

TEST(SelectionRegistrationsTest, TheClassesAreKnownByNameWhileTheRegistrationsLive)
{
    const char* names[] = {"Kv::Adorner",
                           "Kv::SelectionAdornerBase",
                           "Kv::AdornedSelectionSession",
                           "Kv::AnySelectionFilter",
                           "Kv::CommandSelectionFilter",
                           "Kv::CompositeSelectionFilter",
                           "Kv::InteractiveCommandSelectionFilter",
                           "Kv::SelectionSession"};
    // The start-up list holds them while the library is loaded; a second set of registrations
    // stands in for them and leaves by identity, the start-up list's staying.
    const bool loaded = Kr::InterfaceRegister::find("Kv::CompositeSelectionFilter") != nullptr;
    {
        Kv::AdornerRegistrations adorners;
        Kv::SelectionRegistrations selections;
        for (const char* name : names)
            EXPECT_TRUE(Kr::InterfaceRegister::find(name)) << name;
    }
    // Each name must be back to the state sampled before the block: still found if the library had
    // registered it, gone otherwise.
    for (const char* name : names)
        EXPECT_EQ(Kr::InterfaceRegister::find(name) != nullptr, loaded) << name;
}
