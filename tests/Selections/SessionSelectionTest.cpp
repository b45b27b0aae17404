#include "SelectionFixture.h"

#include "CommandFramework/Commands/CommandBase.h"
#include "CommandFramework/Commands/CommandContext.h"
#include "CommandFramework/Definitions/CommandDefinition.h"
#include "CommandFramework/Manager/CommandMgr.h"
#include "Common/Info/Info.h"
#include "Selections/AdornerMgr.h"
#include "Selections/CommandSelectionFilter.h"
#include "Selections/SelectionState.h"
#include "Sessions/AssetSession.h"
#include "Sessions/SessionMgr.h"
#include "Sessions/SessionMgrGlobal.h"

#include "Foundation/Status.h"
#include "Foundation/Tasks/Application.h"
#include "Foundation/TextConversion.h"
#include "Model/Selections/SelectionFilterEvents.h"
#include "Model/Selections/SelectionMorpher.h"

#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>

namespace {

/// Turns any selection into one chosen form.
class TestMorpher : public Kr::ISelectionMorpher {
public:
    Kr::StrongRef<Kr::Selection> form;

    bool canMorph(const Kr::SelectionFilter*, const Kr::StrongRef<Kr::Selection>&,
                  Kr::StrongRef<Kr::Selection>& morphed) override
    {
        morphed = form;
        return bool(form);
    }

protected:
    Kr::StrongRef<Kr::Selection> onMorph(const Kr::StrongRef<Kr::Selection>&, Kr::Status&) override { return form; }
};

/// A morpher that throws once as it undoes its change of a selection, after its act if it has one,
/// and counts the morphers alive.
class ThrowingMorpher final : public TestMorpher {
public:
    explicit ThrowingMorpher(int& alive)
        : m_alive(alive)
    {
        ++m_alive;
    }
    ~ThrowingMorpher() override { --m_alive; }

    bool throws = true;
    std::function<void()> undoing;

protected:
    void onDeMorph(const Kr::StrongRef<Kr::Selection>&, Kr::Status&) override
    {
        if (const auto act = std::exchange(undoing, nullptr))
            act();
        if (std::exchange(throws, false))
            throw std::runtime_error("undone");
    }

private:
    int& m_alive;
};

/// A command that stays on the stack, refuses one selection and morphs with the test's morpher.
class StayingCommand : public Kv::CommandBase {
public:
    StayingCommand(Kv::CommandDefinition* definition, const Kv::CommandContext* context)
        : CommandBase(definition, context)
    {
        commandCategory(eInteractiveCategory);
    }
    Kr::UniqueString* factoryId() const override { return Kr::UniqueString::find("StayingCommand"); }
    ECommandType commandType() const override { return eOrdinary; }

    Kr::StrongRef<Kr::Selection> refused;
    using CommandBase::selectionMorpher;

protected:
    Kr::StrongRef<Kr::Selection> onFilterSelection(Kr::Selection* selection, const Kr::SelectionFilterContext*) override
    {
        return selection == refused.get() ? Kr::StrongRef<Kr::Selection>() : Kr::StrongRef<Kr::Selection>(selection);
    }
};

class StayingDefinition final : public Kv::CommandDefinition {
public:
    StayingDefinition()
        : Kv::CommandDefinition(info(), true)
    {
    }
    StayingCommand* made = nullptr;

protected:
    Kv::CommandBase* onCreateCommand(Kv::CommandContext* context) override
    {
        made = new StayingCommand(this, context);
        return made;
    }

private:
    static Kv::Info* info()
    {
        auto* info = new Kv::Info(L"StayingCommand", L"Staying", static_cast<Kr::ImageSetResource*>(nullptr));
        info->markAsNeedingDeletion(true);
        return info;
    }
};

/// Vetoes every secondary filtering query while it lives.
struct Veto : Kr::SelectionFilterEventSite {
    Veto() { Kr::SelectionFilterEventSource::get().subscribe(this); }
    ~Veto() override { Kr::SelectionFilterEventSource::get().unsubscribe(this); }
    void selectionFilterEvent(Kr::SelectionFilterEvent* event) override
    {
        if (auto* query = dynamic_cast<Kr::SecondaryFilteringQueryEvent*>(event))
            query->permitted(false);
    }
};

/// An open document whose asset session is the active one, with a command that stays running.
class SessionSelectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!Kv::SessionMgr::get(-1, true))
            m_registry.emplace();
        document = Kr::DocumentMgr::get().createDocument(L"Bracket");
        asset = document->createAsset(L"Bracket Design", "TalvexAssetType");
        session = Kv::SessionMgr::assetSession(asset);
        ASSERT_NE(session, nullptr);
        Kv::SessionMgr::get(0, true)->currentAssetSession(session);
        Kv::SessionMgr::get(0, true)->activate();
        session->commandManager()->begin();
    }
    void TearDown() override
    {
        Kr::DocumentMgr::get().closeAll();
        // Let the work the run queued finish, as the host's loop would.
        Kr::Application::get()->runUntilIdle();
    }

    StayingCommand* start()
    {
        Kv::CommandContext context(Kv::CommandContext::eNoAccessPoint);
        context.executeImmediately(true);
        const auto status = session->commandManager()->executeCommand(&definition, context);
        EXPECT_TRUE(status.isOk()) << Kr::toUtf8(status.toString());
        return definition.made;
    }
    Kr::StrongRef<Kr::Selection> newPick()
    {
        return Kr::StrongRef<Kr::LogicalSelection>(Kr::LogicalSelection::make(
            Kr::ObjectPath::make(asset->createEntity(Kr::EntityMetaType::find("Face")).get())));
    }

    Kr::Document* document = nullptr;
    Kr::Asset* asset = nullptr;
    Kv::AssetSession* session = nullptr;
    StayingDefinition definition;

private:
    std::optional<Kv::SessionRegistry> m_registry;
};

} // namespace

TEST_F(SessionSelectionTest, TheActiveSessionsManagersAreFoundFromAnywhere)
{
    Kv::SelectionMgr* selections = session->selectionManager();
    ASSERT_NE(selections, nullptr);
    EXPECT_EQ(Kv::SelectionMgr::activeSessionSelectionMgr(), selections);
    EXPECT_EQ(Kv::SelectionMgr::activeSessionSelectionSet(), selections->selectionSet());
    EXPECT_EQ(Kv::SelectionMgr::activeSessionHighlightSet(), selections->highlightSet());
    EXPECT_EQ(Kv::AdornerMgr::getSessionAdornerManager(), session->adornerManager());
    EXPECT_EQ(selections->assetSession(), session);
}

TEST_F(SessionSelectionTest, TheRunningCommandHasTheLastWordOnWhatItsStatePasses)
{
    const auto kept = newPick();
    const auto refused = newPick();
    Kv::SelectionState* base = session->selectionManager()->selectionState();
    EXPECT_EQ(base->effectiveFilter()->filter(refused), refused);

    StayingCommand* command = start();
    ASSERT_NE(command, nullptr);
    command->refused = refused;
    Kv::SelectionState* state = session->selectionManager()->selectionState();
    ASSERT_NE(state, base);
    EXPECT_EQ(state, command->selectionState());

    // The command filter of a fresh state passes nothing until the command pushes filters.
    EXPECT_FALSE(state->effectiveFilter()->filter(kept));
    auto accept = FunctionFilter::acceptAll();
    command->selectionState()->pushNormalPriorityFilter(&accept);
    EXPECT_EQ(state->effectiveFilter()->filter(kept), kept);
    EXPECT_FALSE(state->effectiveFilter()->filter(refused));
    EXPECT_FALSE(base->effectiveFilter()->filter(refused));
}

TEST_F(SessionSelectionTest, AFilterThatRefusesTheSelectionMayAcceptItsMorphedFormUnlessAListenerVetoes)
{
    const auto face = newPick();
    const auto body = newPick();
    StayingCommand* command = start();
    ASSERT_NE(command, nullptr);
    auto* morpher = new TestMorpher;
    morpher->form = body;
    command->selectionMorpher(morpher);

    auto onlyBody = FunctionFilter::only({body});
    Kv::CommandSelectionFilter filter;
    filter.pushNormalPrioritySelectionFilter(&onlyBody);
    EXPECT_EQ(filter.filter(face), body);
    EXPECT_EQ(face->morphedSelection(), body);
    {
        Veto veto;
        EXPECT_FALSE(filter.filter(face));
    }
}

// Two faces of the session's selection carry the morphs of the command's morpher, which throws as it
// undoes its change of the first. Replaced by another, it goes, every face forgets its morph, the
// newcomer is the command's, and the throw comes out of the replacement; the command that ends with
// it frees it, and every face forgets its morph too, nothing coming out of the command's destruction.
TEST_F(SessionSelectionTest, AMorpherThatThrowsAsItUndoesItsChangeStillGoesAndEveryMorphIsForgotten)
{
    for (const bool replaced : {true, false}) {
        SCOPED_TRACE(replaced ? "replaced" : "ended with its command");
        StayingCommand* command = start();
        ASSERT_NE(command, nullptr);
        int morphers = 0;
        auto* morpher = new ThrowingMorpher(morphers);
        morpher->form = newPick();
        command->selectionMorpher(morpher);
        const Kr::StrongRef<Kr::Selection> faces[] = {newPick(), newPick()};
        for (const auto& face : faces) {
            Kr::Status status;
            ASSERT_TRUE(morpher->morph(face, status));
            session->selectionManager()->selectionSet()->add(face);
        }

        if (replaced) {
            auto* next = new ThrowingMorpher(morphers);
            next->throws = false;
            EXPECT_THROW(command->selectionMorpher(next), std::runtime_error);
            EXPECT_EQ(command->selectionMorpher(), next) << "the newcomer is the command's";
            EXPECT_EQ(morphers, 1) << "the morpher replaced went";
        } else {
            command->destroy(Kv::CommandBase::eCancelled);
            Kr::Application::get()->runUntilIdle();
            EXPECT_EQ(morphers, 0) << "the morpher went with its command";
        }
        for (const auto& face : faces)
            EXPECT_FALSE(face->morphedSelection()) << "the morph was forgotten";
        if (replaced) {
            command->destroy(Kv::CommandBase::eCancelled);
            Kr::Application::get()->runUntilIdle();
            EXPECT_EQ(morphers, 0);
        }
    }
}

// The command's morpher destroys its command as it undoes its change of a face, while a newcomer is
// handed over in its place: the handing over runs out over the command, which then goes with the
// newcomer, and the face forgets its morph.
TEST_F(SessionSelectionTest, AMorpherThatDestroysItsCommandAsItGivesWayLeavesTheNewcomerToGoWithTheCommand)
{
    StayingCommand* command = start();
    ASSERT_NE(command, nullptr);
    int morphers = 0;
    auto* morpher = new ThrowingMorpher(morphers);
    morpher->throws = false;
    morpher->form = newPick();
    morpher->undoing = [command] { command->destroy(Kv::CommandBase::eCancelled); };
    command->selectionMorpher(morpher);
    const auto face = newPick();
    Kr::Status status;
    ASSERT_TRUE(morpher->morph(face, status));
    session->selectionManager()->selectionSet()->add(face);

    auto* next = new ThrowingMorpher(morphers);
    next->throws = false;
    command->selectionMorpher(next);
    Kr::Application::get()->runUntilIdle();
    EXPECT_EQ(session->commandManager()->activeCommand(), nullptr) << "the command went";
    EXPECT_EQ(morphers, 0) << "the newcomer went with it";
    EXPECT_FALSE(face->morphedSelection());
}
