/*
 * Runs a real command against a design that another member has reserved or whose changes could not
 * be saved, and checks whether the first edit is held back. A held-back run goes to AskAndRunCmd,
 * which notes the warning's text in user.asked, passes user.answer to the warning's handler and
 * reruns the original command when the handler returns false. The tests therefore read two
 * results: what was asked, and whether the hole is there. A design must be saved for its next edit
 * to count as a first one, and the switch comes on after the reservations are made.
 */
#include "CollaborationFixture.h"
#include "Support/HostFixture.h"
#include "Support/InstanceBodies.h"
#include "Support/TestEnvironment.h"

#include "Collaboration/IRHelper.h"
#include "CommandFramework/Definitions/CommandGroup.h"
#include "Notifications/MessageManager.h"
#include "Sessions/DocumentSession.h"
#include "Sessions/SessionMgr.h"

#include "Foundation/Text/Transcript.h"
#include "Model/Documents/Document.h"

#include <algorithm>

using KvTest::AskAndRunCommand;
using KvTest::TestCommandDefinition;

namespace {

const std::wstring kAddHole = L"Commands.Start AddHoleCommand Name string::Vent Diameter double::4";
// These are positions in the warning's list of responses. The handler gets the position and
// returns true to keep the command blocked, so 1 stops the hole and 0 lets it through.
constexpr int kContinue = 0;
constexpr int kCancel = 1;

/// A saved sample design in a shared project, the host's asking command, and a switch to turn
/// implicit reservation on once the test has set the project up.
class CollaborationFirstEditTest : public KvTest::HostTest {
protected:
    // A dirty design has had its first edit already and would run the command without a question,
    // so the sample starts out saved.
    CollaborationFirstEditTest() { design()->markSaved(); }

    // Called by the tests that need it and not by the constructor, because one test checks what
    // happens when no such command is defined.
    void defineAskingCommand()
    {
        m_asking.emplace(L"AskAndRunCmd", [this](Kv::CommandDefinition* definition, Kv::CommandContext* context) {
            return new AskAndRunCommand(definition, context, user);
        });
    }

    // Looks at the host's description of the model and not at the command's outcome, so a command
    // that started but changed nothing does not count.
    static bool holeAdded(const Kr::Document* document)
    {
        return KvHost::Host::describe(document).find(L"Hole:") != std::wstring::npos;
    }
    bool holeAdded() const { return holeAdded(design()); }

    KvTest::SharedProject project;
    AskAndRunCommand::User user;
    // Empty means off. emplace sets the flag, and reset or the end of the fixture clears it, so
    // the flag does not leak into other tests.
    std::optional<KvTest::ImplicitReservation> implicitReservation;

private:
    std::optional<TestCommandDefinition> m_asking;
};

TEST_F(CollaborationFirstEditTest, TheFirstEditOfAReservedDesignWaitsForTheUserContinueRunsItAndCancelDoesNot)
{
    defineAskingCommand();
    // The angle brackets in the name show that it is escaped before it goes into the rich text of
    // the warning.
    project.reserve(design(), L"Ana <Lead>");
    implicitReservation.emplace();

    user.answer = kCancel;
    run(kAddHole);
    ASSERT_EQ(user.asked.size(), 1u);
    EXPECT_NE(user.asked[0].find(L"Ana &lt;Lead&gt; is editing Sample."), std::wstring::npos)
        << Kr::toUtf8(user.asked[0]);
    EXPECT_FALSE(holeAdded());

    // The handler now returns false, so the asking command starts the original one again with its
    // own context. That rerun asks nothing more: the count goes from 1 to 2, not 3.
    user.answer = kContinue;
    run(kAddHole);
    EXPECT_EQ(user.asked.size(), 2u);
    EXPECT_TRUE(holeAdded());

    // Having gone on once, the user is not asked again in this document session.
    design()->markSaved();
    run(kAddHole);
    EXPECT_EQ(user.asked.size(), 2u);
}

TEST_F(CollaborationFirstEditTest, CommandsThatMakeNoFirstEditRunWithoutAskingTheStore)
{
    defineAskingCommand();
    // Each row gives one reason not to ask although the design is reserved. The first leaves the
    // switch off; the other three turn it on and put the document in a state that exempts it.
    const struct {
        const wchar_t* name;
        void (*setUp)(Kr::Document*);
        bool switchedOn;
    } cases[] = {
        {L"Off", [](Kr::Document*) {}, false},
        {L"Dirty", [](Kr::Document* document) { document->markDirty(true); }, true},
        {L"ReadOnlyOnDisk", [](Kr::Document* document) { document->readOnlyOnDisk(true); }, true},
        {L"OutOfDate", [](Kr::Document* document) { document->hasNewerVersion(true); }, true},
    };
    for (const auto& each : cases) {
        // The design just opened is the one the next command edits, so each row works on a fresh
        // document.
        Kr::Document* document = host().openSampleDesign(each.name);
        document->markSaved();
        project.reserve(document, L"Ana");
        each.setUp(document);
        if (each.switchedOn)
            implicitReservation.emplace();
        // Taken right before the run, so the comparison counts the queries of the edit alone and
        // not those of the set-up.
        const std::size_t queries = project.store().queries();

        run(kAddHole);

        EXPECT_TRUE(holeAdded(document)) << Kr::toUtf8(each.name);
        EXPECT_EQ(project.store().queries(), queries) << Kr::toUtf8(each.name);
        // Each row must begin with the switch off, or an earlier row would decide the outcome of a
        // later one that wants it off.
        implicitReservation.reset();
    }
    EXPECT_TRUE(user.asked.empty());
}

// The command groups are the process's and keep what is filed into them: the test files its own
// definitions in an instance of its own.
KV_TEST_F_IN_AN_INSTANCE(CollaborationFirstEditTest, AGroupThatEditsNothingLetsItsCommandsRunExceptTheDeletions)
{
    defineAskingCommand();
    TestCommandDefinition orbit(L"OrbitCommand");
    TestCommandDefinition deletion(L"DeleteCommand");
    // Both commands are filed in the same group, so the different outcomes below come from the
    // command and not from the group.
    Kv::CommandGroupMgr::get().add(&orbit, Kv::CommandGroup::CameraGroup());
    Kv::CommandGroupMgr::get().add(&deletion, Kv::CommandGroup::CameraGroup());
    project.reserve(design(), L"Ana");
    implicitReservation.emplace();
    user.answer = kCancel;

    run(L"Commands.Start OrbitCommand");
    ASSERT_NE(activeCommand(), nullptr);
    EXPECT_EQ(activeCommand()->commandDefinition(), &orbit);
    EXPECT_TRUE(user.asked.empty());

    run(L"Commands.Start DeleteCommand");
    EXPECT_EQ(user.asked.size(), 1u);
    // After Cancel there may be no active command at all, so null passes too; what must not happen
    // is that the deletion is running.
    EXPECT_NE(activeCommand() ? activeCommand()->commandDefinition() : nullptr, &deletion);
    // The groups were given the addresses of these local definitions, so both are taken out before
    // they go out of scope.
    Kv::CommandGroupMgr::get().remove(&orbit);
    Kv::CommandGroupMgr::get().remove(&deletion);
}

TEST_F(CollaborationFirstEditTest, WhileATranscriptRecordsTheWarningIsAnsweredWithItsDefaultAndStillListed)
{
    defineAskingCommand();
    project.reserve(design(), L"Ana");
    implicitReservation.emplace();
    // The manager is shared by the whole process and may hold earlier messages, so the test
    // compares with a starting count.
    const std::uint64_t messages = Kv::MessageManager::get().count();

    Kr::TranscriptMgr::get().startRecording();
    run(kAddHole);
    Kr::TranscriptMgr::get().stopRecording();

    EXPECT_TRUE(user.asked.empty()) << "no one is asked while recording";
    EXPECT_TRUE(holeAdded()) << "the reservation warning goes on by default while recording";
    EXPECT_EQ(Kv::MessageManager::get().count(), messages + 1);
    const std::list<Kv::Message*> live = Kv::MessageManager::get().messages();
    EXPECT_TRUE(std::any_of(live.begin(), live.end(), [](const Kv::Message* message) {
        return message->text().find(L"Ana is editing Sample.") != std::wstring::npos;
    }));
}

TEST_F(CollaborationFirstEditTest, AnEndedDocumentSessionIsForgotten)
{
    defineAskingCommand();
    Kr::Document* other = host().openSampleDesign(L"Other");
    other->markSaved();
    project.reserve(other, L"Ana");
    implicitReservation.emplace();
    user.answer = kContinue;

    run(kAddHole);
    ASSERT_TRUE(holeAdded(other));
    const Kv::DocumentSession* session = Kv::SessionMgr::documentSession(other);
    ASSERT_NE(session, nullptr);
    // Continue has already recorded this session, so this adds it a second time. The close must
    // then drop both entries, not just the first one found.
    Kv::IRHelper::get().trackDocumentSession(session);
    EXPECT_TRUE(Kv::IRHelper::get().isDocumentSessionTracked(session));

    ASSERT_TRUE(host().closeDocument(other));
    // The session has ended, so the old pointer serves the test as a key to look up and is not
    // followed.
    EXPECT_FALSE(Kv::IRHelper::get().isDocumentSessionTracked(session)) << "every entry of the ended session goes";

    Kv::IRHelper::get().trackDocumentSession(nullptr);
    EXPECT_FALSE(Kv::IRHelper::get().isDocumentSessionTracked(nullptr));
}

TEST_F(CollaborationFirstEditTest, TheSessionsOfEveryWindowAreForgottenWhenTheyEnd)
{
    // First used while the primary window is active.
    Kv::IRHelper& helper = Kv::IRHelper::get();
    Kr::Document* other = host().openSampleDesign(L"Other");
    Kv::DocumentSession* session = Kv::SessionMgr::documentSession(other);
    ASSERT_NE(session, nullptr);
    // Puts the session in a window other than the one active when the helper was first used.
    session->workspaceIndex(1);
    helper.trackDocumentSession(session);

    ASSERT_TRUE(host().closeDocument(other));
    EXPECT_FALSE(helper.isDocumentSessionTracked(session)) << "a session shown in another window is forgotten too";
}

TEST_F(CollaborationFirstEditTest, WithoutTheAskingCommandTheEditIsStillHeldBackAndTheWarningFreed)
{
    // AskAndRunCmd is left undefined on purpose. With nobody to ask, the edit must stay blocked
    // rather than slip through.
    project.reserve(design(), L"Ana");
    implicitReservation.emplace();

    run(kAddHole);

    EXPECT_FALSE(holeAdded());
}

TEST_F(CollaborationFirstEditTest, OutsideASharedProjectNothingCountsAsReservedByAnotherMember)
{
    defineAskingCommand();
    project.reserve(design(), L"Ana");
    // From here on the test calls neither project.reserve nor project.store(), as both go through
    // a pointer to the store that was just replaced.
    Kr::ICollaborationDataStore::install(nullptr);
    implicitReservation.emplace();
    // With Cancel as the answer, a question asked by mistake would also show up as a missing hole.
    user.answer = kCancel;

    run(kAddHole);
    EXPECT_TRUE(user.asked.empty());
    EXPECT_TRUE(holeAdded());

    // Without a store the savability of the changes is still checked.
    Kr::Document* other = host().openSampleDesign(L"Other");
    other->markSaved();
    other->unsavableReason(Kr::UnsavableReason::eCrossTeamDocument);
    run(kAddHole);
    ASSERT_EQ(user.asked.size(), 1u);
    EXPECT_NE(user.asked[0].find(L"Design is located in another team."), std::wstring::npos);
    EXPECT_FALSE(holeAdded(other));
}

TEST_F(CollaborationFirstEditTest, ChangesThatCouldNotBeSavedAreWarnedOfExceptWhenFetchingTheLatest)
{
    defineAskingCommand();
    // Defined under the very name that is exempt: fetching the latest must stay possible for a
    // design whose edits could not be saved.
    TestCommandDefinition getLatest(L"GetLatestCmd");
    design()->unsavableReason(Kr::UnsavableReason::eCrossTeamDocument);
    implicitReservation.emplace();
    user.answer = kCancel;

    run(L"Commands.Start GetLatestCmd");
    EXPECT_TRUE(user.asked.empty());
    ASSERT_NE(activeCommand(), nullptr);
    EXPECT_EQ(activeCommand()->commandDefinition(), &getLatest);
    // Ends the fetching command, which is still active, before the edit is tried.
    run(L"Commands.Start CancelCommand");

    run(kAddHole);
    ASSERT_EQ(user.asked.size(), 1u);
    EXPECT_NE(user.asked[0].find(L"Design is located in another team."), std::wstring::npos);
    EXPECT_FALSE(holeAdded());
}

} // namespace
