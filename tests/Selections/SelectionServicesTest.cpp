#include "SelectionFixture.h"

#include "CommandFramework/CommandDialogEvents.h"
#include "Selections/SelectionEvents.h"
#include "Selections/SelectionRegistrations.h"
#include "Sessions/SessionMgr.h"

#include "Foundation/Text/TextCommandMgr.h"
#include "Foundation/TextConversion.h"
#include "Model/Selections/DMOptionGroup.h"

namespace {

Kr::TextCommandResult run(const wchar_t* line)
{
    return Kr::TextCommandMgr::get().executeCommand(line);
}

} // namespace

TEST(ResilientSelectionsTest, TheSwitchReportsTheSettingAndOnWinsOverOff)
{
    auto* options = Kr::DMOptionGroup::get();
    EXPECT_TRUE(options->resilientSelection());

    struct Case {
        const wchar_t* line;
        bool before;
        bool after;
    };
    const std::vector<Case> cases = {
        {L"Options.ResilientSelections", true, true},           {L"Options.ResilientSelections", false, false},
        {L"Options.ResilientSelections /off", true, false},     {L"Options.ResilientSelections /on", false, true},
        {L"Options.ResilientSelections /on /off", false, true}, {L"Options.ResilientSelections /off /on", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Kr::toUtf8(c.line));
        options->resilientSelection(c.before);
        const auto result = run(c.line);
        EXPECT_EQ(result.code(), 0);
        EXPECT_EQ(options->resilientSelection(), c.after);
        EXPECT_EQ(result.message(), c.after ? L"Resilient Selection is on" : L"Resilient Selection is off");
    }
}

TEST(CommandDialogEventsTest, AClosingDialogOfTheActiveWindowNamesThatWindow)
{
    for (const int index : {-2, 0, 3})
        EXPECT_EQ(Kv::CommandDialogCloseEvent(nullptr, index).workspaceIndex(), index);
    EXPECT_EQ(Kv::CommandDialogCloseEvent(nullptr, -1).workspaceIndex(), Kv::SessionMgr::activeSessionMgrIndex());
}

TEST_F(SelectionTest, AWindowHighlightDecisionIsExplicitEvenWhenItHidesTheHighlight)
{
    Kv::SelectionWindowHighlightEvent event(manager, manager->highlightSet(), true);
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
    for (const char* name : names)
        EXPECT_EQ(Kr::InterfaceRegister::find(name) != nullptr, loaded) << name;
}
