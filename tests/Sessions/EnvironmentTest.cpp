#include "CountedRefreshes.h"
#include "SessionFixture.h"

#include "CommandFramework/Definitions/CommandDefinition.h"
#include "CommandFramework/Definitions/CommandDefinitionMgr.h"
#include "Common/Info/Info.h"
#include "Common/Resources/Resources.h"
#include "Sessions/Environments/EnvironmentDefinition.h"
#include "Sessions/Environments/EnvironmentDefinitionFacade.h"
#include "Sessions/Environments/EnvironmentEvents.h"
#include "Sessions/Environments/EnvironmentState.h"
#include "Sessions/SessionCommands.h"
#include "Support/Workspace.h"

#include <algorithm>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

/// Descriptors outlive the definitions that point to them.
Kv::Info* infoFor(const std::wstring& id)
{
    static std::deque<Kv::Info> infos;
    return &infos.emplace_back(id, id + L" name", static_cast<Kr::ImageSetResource*>(nullptr));
}

using KvTest::Workspace;

class Command final : public Kv::CommandDefinition {
public:
    explicit Command(const std::wstring& id)
        : Kv::CommandDefinition(infoFor(id), true)
    {
    }
    ~Command() override = default;

protected:
    Kv::CommandBase* onCreateCommand(Kv::CommandContext*) override { return nullptr; }
};

struct Listener : Kv::EnvironmentEventSite {
    Listener() { Kv::EnvironmentEventSource::get().subscribe(this); }
    ~Listener() override { Kv::EnvironmentEventSource::get().unsubscribe(this); }
    std::vector<std::string> heard;
    void environmentActivate(Kv::EnvironmentStateEvent* event) override
    {
        heard.push_back("activate " + std::to_string(event->timing()));
    }
    void environmentDeactivate(Kv::EnvironmentStateEvent* event) override
    {
        heard.push_back("deactivate " + std::to_string(event->timing()));
    }
    void environmentRegister(Kv::EnvironmentEvent*) override { heard.push_back("register"); }
    void environmentUnregister(Kv::EnvironmentEvent*) override { heard.push_back("unregister"); }
};

} // namespace

TEST_F(SessionTest, AnEnvironmentIsNamedByItsDescriptorAndAnIdRegistersOnce)
{
    Listener listener;
    Workspace design(L"DesignEnvironment");
    Workspace twin(L"DesignEnvironment");
    auto& registry = *Kv::EnvironmentDefinitionMgr::get();

    EXPECT_EQ(design.id(), L"DesignEnvironment");
    // A workspace without an icon of its own shows the unknown-workspace icon.
    EXPECT_EQ(design.info()->icon(), Kv::Resources::UnKnownEnvironment());
    EXPECT_EQ(design.facade()->environmentName(), QString("DesignEnvironment name"));
    EXPECT_EQ(registry.findEnvironmentDefinitionById(L"DesignEnvironment"), &design);
    EXPECT_FALSE(registry.findEnvironmentDefinition(&twin));
    EXPECT_EQ(listener.heard, std::vector<std::string>{"register"});
}

TEST_F(SessionTest, ActivatingAStateBlocksWhatTheEnvironmentListsAndDeactivatingLiftsIt)
{
    Command listed(L"ListedCommand");
    Command blockedBefore(L"BlockedBeforeCommand");
    Command other(L"OtherCommand");
    Workspace workspace(L"SheetEnvironment");
    workspace.addDefinition(L"ListedCommand");
    workspace.addDefinition(L"BlockedBeforeCommand");
    blockedBefore.block();
    blockedBefore.block();
    auto* session = activate(open(L"Sheet"));
    Listener listener;

    session->activateEnvironment(&workspace);
    auto* state = session->activeEnvironmentState();
    ASSERT_NE(state, nullptr);
    EXPECT_TRUE(state->isActive());
    EXPECT_TRUE(listed.isBlocked());
    // An already blocked definition loses one block instead of gaining another.
    EXPECT_EQ(blockedBefore.blockCount(), 1);
    EXPECT_FALSE(other.isBlocked());
    EXPECT_TRUE(workspace.facade()->isActive());
    EXPECT_EQ(session->activeEnvironment(), &workspace);

    state->deactivate();
    EXPECT_FALSE(listed.isBlocked());
    EXPECT_EQ(blockedBefore.blockCount(), 0);
    EXPECT_FALSE(workspace.facade()->isActive());
    EXPECT_EQ(listener.heard, (std::vector<std::string>{"activate 1", "activate 2", "deactivate 1", "deactivate 2"}));
}

TEST_F(SessionTest, SwitchingEnvironmentsMovesTheNewStateToTheFrontAndRemembersWhereItCameFrom)
{
    Workspace first(L"FirstEnvironment");
    Workspace second(L"SecondEnvironment");
    auto* session = activate(open(L"Switched"));

    session->activateEnvironment(&first);
    auto* firstState = session->activeEnvironmentState();
    session->activateEnvironment(&second);
    auto* secondState = session->activeEnvironmentState();

    EXPECT_EQ(session->environmentStates(), (std::vector<Kv::EnvironmentState*>{secondState, firstState}));
    EXPECT_EQ(secondState->previousState(), firstState);
    EXPECT_FALSE(firstState->isActive());
    EXPECT_TRUE(secondState->isActive());

    // Choosing the front environment again keeps the order; selecting only leaves it as it is.
    session->activateEnvironment(&second, true);
    EXPECT_EQ(session->environmentStates().front(), secondState);
    EXPECT_TRUE(secondState->isActive());
}

// A listener of the environment left as another is chosen, or of the one entered, may close the
// session's document: the switch stops there, and no environment of the closed session is entered.
// Each workspace's own hooks come in pairs: one whose entering stopped before its own hook heard it
// hears no leaving either.
TEST_F(SessionTest, ADocumentClosedAsItsEnvironmentIsLeftOrEnteredStopsTheSwitch)
{
    Workspace first(L"FirstEnvironment");
    Workspace second(L"SecondEnvironment");
    std::map<const Workspace*, std::vector<std::string>> hooks;
    for (Workspace* each : {&first, &second})
        each->onSwitched = [&hooks, each](bool entered) { hooks[each].push_back(entered ? "entered" : "left"); };
    for (const bool leaving : {true, false}) {
        SCOPED_TRACE(leaving ? "as the first is left" : "as the second is entered");
        hooks.clear();
        Kr::Document* document = open(L"Switched");
        auto* session = activate(document);
        session->activateEnvironment(&first);
        struct Closer : Kv::EnvironmentEventSite {
            Closer(Kr::Document* document, bool leaving)
                : document(document)
                , leaving(leaving)
            {
                Kv::EnvironmentEventSource::get().subscribe(this);
            }
            ~Closer() override { Kv::EnvironmentEventSource::get().unsubscribe(this); }
            void environmentDeactivate(Kv::EnvironmentStateEvent*) override
            {
                if (leaving)
                    close();
            }
            void environmentActivate(Kv::EnvironmentStateEvent*) override
            {
                entered += closed ? 1 : 0;
                if (!leaving)
                    close();
            }
            void close()
            {
                if (!std::exchange(closed, true))
                    Kr::DocumentMgr::get().closeDocument(document);
            }
            Kr::Document* document;
            bool leaving;
            bool closed = false;
            int entered = 0;
        } closer(document, leaving);

        session->activateEnvironment(&second);

        EXPECT_TRUE(closer.closed);
        EXPECT_FALSE(Kr::DocumentMgr::get().isValid(document));
        EXPECT_FALSE(Kv::SessionMgr::assetSessionExists(session));
        if (leaving) {
            EXPECT_EQ(closer.entered, 0) << "no environment of the closed session is entered";
        }
        EXPECT_EQ(hooks[&first], (std::vector<std::string>{"entered", "left"}));
        EXPECT_EQ(hooks[&second], std::vector<std::string>{}) << "its own hooks are not in pairs";
    }
    first.onSwitched = nullptr;
    second.onSwitched = nullptr;
}

// A switch first names the chosen environment to the user interface, which may close the session's
// document there: whether the session had no environment yet, had that one or had another, no
// environment of the closed session is entered.
TEST_F(SessionTest, ADocumentClosedAsItsEnvironmentIsNamedEntersNoEnvironment)
{
    Workspace first(L"NamedFirstEnvironment");
    Workspace second(L"NamedSecondEnvironment");
    struct Case {
        const char* name;
        Workspace* before;
    };
    for (const Case& road :
         {Case{"with no environment yet", nullptr}, Case{"with that one", &second}, Case{"with another one", &first}}) {
        SCOPED_TRACE(road.name);
        Kr::Document* document = open(L"Named");
        auto* session = activate(document);
        if (road.before)
            session->activateEnvironment(road.before);
        Listener listener;
        int key = 0;
        session->environmentIdNotification()->subscribe(&key, [document](const std::wstring&) {
            if (Kr::DocumentMgr::get().isValid(document))
                Kr::DocumentMgr::get().closeDocument(document);
        });

        session->activateEnvironment(&second);

        EXPECT_FALSE(Kr::DocumentMgr::get().isValid(document));
        EXPECT_FALSE(Kv::SessionMgr::assetSessionExists(session));
        EXPECT_EQ(std::count(listener.heard.begin(), listener.heard.end(), "activate 1"), 0)
            << "no environment of the closed session is entered";
        EXPECT_FALSE(second.facade()->isActive());
    }
}

// A listener of an environment's activation may close the session's document: the session's end
// leaves the environment again, and nothing that it blocks stays blocked once the session went.
TEST_F(SessionTest, AnEnvironmentEnteredByASessionThatAListenerClosedBlocksNothingAfterwards)
{
    Command listed(L"ListedCommand");
    Workspace workspace(L"ClosedEnvironment");
    workspace.addDefinition(L"ListedCommand");
    Kr::Document* document = open(L"Closed");
    auto* session = activate(document);
    struct Closer : Kv::EnvironmentEventSite {
        explicit Closer(Kr::Document* document)
            : document(document)
        {
            Kv::EnvironmentEventSource::get().subscribe(this);
        }
        ~Closer() override { Kv::EnvironmentEventSource::get().unsubscribe(this); }
        void environmentActivate(Kv::EnvironmentStateEvent*) override
        {
            if (!std::exchange(closed, true))
                Kr::DocumentMgr::get().closeDocument(document);
        }
        Kr::Document* document;
        bool closed = false;
    } closer(document);

    session->activateEnvironment(&workspace);

    EXPECT_TRUE(closer.closed);
    EXPECT_FALSE(Kv::SessionMgr::assetSessionExists(session));
    EXPECT_FALSE(listed.isBlocked()) << "no session is left in the environment";
    EXPECT_FALSE(workspace.facade()->isActive());
}

// A workspace's own activation, and then the user interface that hears through its face that it
// became active, may close the session's document: the session's end leaves the workspace again,
// which stays inactive, blocks nothing, and is not told entered afterwards.
TEST_F(SessionTest, ADocumentClosedAsItsWorkspaceIsEnteredLeavesTheWorkspaceInactive)
{
    Command listed(L"HookedCommand");
    for (const bool byFace : {false, true}) {
        SCOPED_TRACE(byFace ? "by its face" : "by its own activation");
        Workspace workspace(L"HookedEnvironment");
        workspace.addDefinition(L"HookedCommand");
        Kr::Document* document = open(L"Hooked");
        auto* session = activate(document);
        const auto close = [document] {
            if (Kr::DocumentMgr::get().isValid(document))
                Kr::DocumentMgr::get().closeDocument(document);
        };
        if (byFace)
            QObject::connect(workspace.facade(), &Kv::EnvironmentDefinitionFacade::activeChanged, [close](bool active) {
                if (active)
                    close();
            });
        else
            workspace.onSwitched = [close](bool entered) {
                if (entered)
                    close();
            };
        Listener listener;

        session->activateEnvironment(&workspace);

        EXPECT_FALSE(Kv::SessionMgr::assetSessionExists(session));
        EXPECT_EQ(listener.heard, (std::vector<std::string>{"activate 1", "deactivate 1", "deactivate 2"}));
        EXPECT_FALSE(listed.isBlocked());
        EXPECT_FALSE(workspace.facade()->isActive());
    }
}

// A client may enter, leave, suspend or resume a session's environment through its state, which
// the session owns. A listener of the environment may close the session's document there: the
// state goes with its session once the telling has returned.
TEST_F(SessionTest, ADocumentClosedAsItsStateIsToldDirectlyFreesTheStateOnlyAfterwards)
{
    enum class Step { Enter, Leave, Suspend, Resume };
    Workspace workspace(L"DirectEnvironment");
    for (const Step step : {Step::Enter, Step::Leave, Step::Suspend, Step::Resume}) {
        SCOPED_TRACE(static_cast<int>(step));
        Kr::Document* document = open(L"Direct");
        auto* session = activate(document);
        session->activateEnvironment(&workspace, step == Step::Enter);
        Kv::EnvironmentState* state = session->activeEnvironmentState();
        ASSERT_NE(state, nullptr);
        if (step == Step::Resume)
            state->suspend();
        struct Closer : Kv::EnvironmentEventSite {
            explicit Closer(Kr::Document* document)
                : document(document)
            {
                Kv::EnvironmentEventSource::get().subscribe(this);
            }
            ~Closer() override { Kv::EnvironmentEventSource::get().unsubscribe(this); }
            void environmentActivate(Kv::EnvironmentStateEvent*) override { close(); }
            void environmentDeactivate(Kv::EnvironmentStateEvent*) override { close(); }
            void close()
            {
                if (!std::exchange(closed, true))
                    Kr::DocumentMgr::get().closeDocument(document);
            }
            Kr::Document* document;
            bool closed = false;
        } closer(document);

        switch (step) {
        case Step::Enter: state->activate(); break;
        case Step::Leave: state->deactivate(); break;
        case Step::Suspend: state->suspend(); break;
        case Step::Resume: state->resume(); break;
        }

        EXPECT_TRUE(closer.closed);
        EXPECT_FALSE(Kv::SessionMgr::assetSessionExists(session));
        EXPECT_FALSE(workspace.facade()->isActive());
    }
}

// The client that owns a workspace may delete it from a listener of the workspace's own entering
// or leaving, suspension or resumption, from a slot of its face or from one of the workspace's own
// hooks: it leaves the registry and its states at once, tells nothing more, and what was running on
// it runs out over live memory.
// Deleted once it blocked what it lists, as it is entered or left, it still lifts those blocks, at
// once and once, which nobody could lift afterwards, and what the commands show is brought up to
// date; a block that someone else put on one of them stays.
TEST_F(SessionTest, AWorkspaceDeletedByAListenerOfItsOwnSwitchTellsNothingMore)
{
    enum class By { Event, Face, Hook, Update };
    struct Case {
        const char* what;
        bool leaving;
        By by;
        Kr::Event::ETiming when;
        /// Whether it went before it blocked what it lists.
        bool blockedNothing = false;
        /// Left by a suspension, entered by a resumption.
        bool suspension = false;
    };
    for (const Case& c : {Case{"as it is entered", false, By::Event, Kr::Event::Before, true},
                          Case{"once it was entered", false, By::Event, Kr::Event::After},
                          Case{"as its face shows it entered", false, By::Face, Kr::Event::Default},
                          Case{"by its own hook as it is entered", false, By::Hook, Kr::Event::Default},
                          Case{"by its own update as it is entered", false, By::Update, Kr::Event::Default, true},
                          Case{"once it was resumed", false, By::Event, Kr::Event::After, false, true},
                          Case{"as it is left", true, By::Event, Kr::Event::Before},
                          Case{"once it was left", true, By::Event, Kr::Event::After},
                          Case{"as its face shows it left", true, By::Face, Kr::Event::Default},
                          Case{"by its own hook as it is left", true, By::Hook, Kr::Event::Default},
                          Case{"by its own update as it is left", true, By::Update, Kr::Event::Default},
                          Case{"as it is suspended", true, By::Event, Kr::Event::Before, false, true}}) {
        SCOPED_TRACE(c.what);
        auto* session = activate(open(L"Owner"));
        Command listed(L"ListedCommand");
        auto owned = std::make_unique<Workspace>(L"DeletedEnvironment");
        owned->addDefinition(L"ListedCommand");
        session->activateEnvironment(owned.get());
        Kv::EnvironmentState* state = session->activeEnvironmentState();
        // Left first, to be entered again and deleted on the way in.
        if (!c.leaving && c.suspension)
            state->suspend();
        else if (!c.leaving)
            state->deactivate();
        // Someone else's block, put on once the workspace blocked the command: a leaving takes the
        // workspace's away, and leaves this one.
        if (c.leaving)
            listed.block();
        struct Deleter : Kv::EnvironmentEventSite {
            Deleter(std::unique_ptr<Workspace>& owned, const Case& c, Kv::EnvironmentState* state,
                    const Command& listed)
                : owned(owned)
                , c(c)
                , state(state)
                , listed(listed)
            {
                Kv::EnvironmentEventSource::get().subscribe(this);
            }
            ~Deleter() override { Kv::EnvironmentEventSource::get().unsubscribe(this); }
            void environmentActivate(Kv::EnvironmentStateEvent* event) override { heard(event, false); }
            void environmentDeactivate(Kv::EnvironmentStateEvent* event) override { heard(event, true); }
            void heard(Kv::EnvironmentStateEvent* event, bool leaving)
            {
                if (!owned) {
                    ++afterwards;
                    return;
                }
                if (c.by == By::Event && leaving == c.leaving && event->timing() == c.when)
                    remove();
            }
            void remove()
            {
                owned.reset();
                // At once, while the switch is still under way.
                leftRegistry =
                    !Kv::EnvironmentDefinitionMgr::get()->findEnvironmentDefinitionById(L"DeletedEnvironment");
                leftState = !state->environmentDefinition();
                blocksAtOnce = listed.blockCount();
            }
            std::unique_ptr<Workspace>& owned;
            const Case& c;
            Kv::EnvironmentState* state;
            const Command& listed;
            int afterwards = 0;
            bool leftRegistry = false;
            bool leftState = false;
            int blocksAtOnce = -1;
        } deleter(owned, c, state, listed);
        QObject::connect(owned->facade(), &Kv::EnvironmentDefinitionFacade::activeChanged, [&](bool active) {
            if (!owned)
                ++deleter.afterwards;
            else if (c.by == By::Face && active != c.leaving)
                deleter.remove();
        });
        owned->onSwitched = [&](bool entered) {
            if (!owned)
                ++deleter.afterwards;
            else if (c.by == By::Hook && entered != c.leaving)
                deleter.remove();
        };
        owned->onUpdatingStatus = [&] {
            if (!owned)
                ++deleter.afterwards;
            else if (c.by == By::Update)
                deleter.remove();
        };

        std::map<std::string, int> refreshes;
        const Kv::HookInstallation<CountedRefreshes, Kv::SessionCommands> counting(refreshes);
        if (c.leaving)
            c.suspension ? state->suspend() : state->deactivate();
        else
            c.suspension ? state->resume() : state->activate();

        EXPECT_EQ(owned, nullptr);
        EXPECT_EQ(deleter.afterwards, 0) << "a workspace that went tells nothing more";
        EXPECT_TRUE(deleter.leftRegistry) << "it leaves the registry as it is deleted";
        EXPECT_TRUE(deleter.leftState) << "and its states";
        EXPECT_EQ(Kv::EnvironmentDefinitionMgr::get()->findEnvironmentDefinitionById(L"DeletedEnvironment"), nullptr);
        EXPECT_EQ(state->environmentDefinition(), nullptr);
        EXPECT_EQ(session->activeEnvironment(), nullptr);
        EXPECT_EQ(listed.blockCount(), c.leaving ? 1 : 0)
            << "the workspace that went left its block, or took another's";
        EXPECT_EQ(deleter.blocksAtOnce, listed.blockCount()) << "it lifts its blocks as it is deleted";
        // What the interface shows of the commands it governed is brought up to date once it lifted
        // its blocks.
        EXPECT_EQ(refreshes["Kv::EnvironmentDefinition::deactivate"], c.blockedNothing ? 0 : 1);
    }
}

// An environment that its owner removes while its blocks stand, with a session in it shown (by a
// delete, or as the member or local it is), or as that session names the environment it goes to,
// lifts them: the next environment entered that lists the same command blocks it, and lifts that
// block as it is left. One removed once the session left it, while another session is shown in an
// environment that lists the same command, leaves that environment's block alone.
TEST_F(SessionTest, AnEnvironmentRemovedWhileItsBlocksStandLiftsThemForTheNextOne)
{
    enum class Removed { WhileASessionIsInIt, AsTheSessionNamesTheNextOne, OnceTheSessionLeftIt };
    const struct {
        const char* name;
        Removed removed;
        bool deleted;
    } roads[] = {
        {"while a session is in it", Removed::WhileASessionIsInIt, true},
        {"while a session is in it, as a member or local", Removed::WhileASessionIsInIt, false},
        {"as the session names the next one", Removed::AsTheSessionNamesTheNextOne, true},
        {"once the session left it, with another shown in the next one", Removed::OnceTheSessionLeftIt, true},
    };
    for (const auto& [name, removed, deleted] : roads) {
        SCOPED_TRACE(name);
        Command listed(L"ListedByBothCommand");
        std::unique_ptr<Workspace> owned;
        std::optional<Workspace> held;
        Workspace* const removing = deleted ? (owned = std::make_unique<Workspace>(L"RemovedEnvironment")).get()
                                            : &held.emplace(L"RemovedEnvironment");
        const auto remove = [&owned, &held] {
            owned.reset();
            held.reset();
        };
        removing->addDefinition(L"ListedByBothCommand");
        Workspace next(L"NextEnvironment");
        next.addDefinition(L"ListedByBothCommand");
        auto* session = activate(open(L"InTheRemoved"));
        session->activateEnvironment(removing);
        ASSERT_EQ(listed.blockCount(), 1);
        if (removed == Removed::WhileASessionIsInIt) {
            remove();
            EXPECT_FALSE(listed.isBlocked()) << "the environment removed left its block";
        }
        if (removed == Removed::OnceTheSessionLeftIt)
            session = activate(open(L"ShownInTheNext"));
        int key = 0;
        if (removed == Removed::AsTheSessionNamesTheNextOne)
            session->environmentIdNotification()->subscribe(&key, [&remove](const std::wstring&) { remove(); });

        session->activateEnvironment(&next);
        if (removed == Removed::OnceTheSessionLeftIt)
            remove();

        session->environmentIdNotification()->unsubscribe(&key);
        EXPECT_EQ(Kv::EnvironmentDefinitionMgr::get()->findEnvironmentDefinitionById(L"RemovedEnvironment"), nullptr);
        EXPECT_EQ(session->activeEnvironment(), &next);
        EXPECT_EQ(listed.blockCount(), 1) << "the environment entered does not block what it lists";
        session->activeEnvironmentState()->deactivate();
        EXPECT_EQ(listed.blockCount(), 0);
    }
}

// An environment's blocks are lifted once for each time they were put on: a state suspended and
// then left lifts nothing more as it is left, and of two sessions in the same environment, in two
// windows, the second that enters it blocks nothing again and the first that leaves it lifts nothing
// while the other is still in it, though it shows the environment left, the latest call. A block that
// a client put on a command it lists, once the environment blocked it or meanwhile, stays.
TEST_F(SessionTest, AnEnvironmentLiftsItsBlocksOnceWhateverLeavesItAndWhenever)
{
    enum class Road { SuspendedThenLeft, TwoWindows };
    const struct {
        const char* name;
        Road road;
        /// Whether the client's block is put on before the first leaving, else after it.
        bool clientFirst;
    } roads[] = {
        {"suspended, then left, a client's block put on while it blocked", Road::SuspendedThenLeft, true},
        {"suspended, then left, a client's block put on while suspended", Road::SuspendedThenLeft, false},
        {"shown in two windows, a client's block put on while both were in it", Road::TwoWindows, true},
        {"shown in two windows, a client's block put on once one left it", Road::TwoWindows, false},
    };
    for (const auto& [name, road, clientFirst] : roads) {
        SCOPED_TRACE(name);
        Command listed(L"ListedCommand");
        Workspace workspace(L"SharedEnvironment");
        workspace.addDefinition(L"ListedCommand");
        const auto shown = openAAndBShownCNot();
        // The primary window, active, shows A in the workspace.
        primary()->activate();
        shown.a->activateEnvironment(&workspace);
        ASSERT_EQ(listed.blockCount(), 1);
        Kv::EnvironmentState* first = shown.a->activeEnvironmentState();
        Kv::EnvironmentState* second = nullptr;
        if (road == Road::TwoWindows) {
            // B, shown in the other window, enters it too.
            shown.b->activateEnvironment(&workspace);
            second = shown.b->activeEnvironmentState();
            ASSERT_TRUE(second->isActive());
            EXPECT_EQ(listed.blockCount(), 1) << "the second session in it lifted the block, or blocked again";
        }
        if (clientFirst)
            listed.block();

        if (road == Road::SuspendedThenLeft)
            first->suspend();
        else
            first->deactivate();
        if (!clientFirst)
            listed.block();
        EXPECT_EQ(listed.blockCount(), road == Road::TwoWindows ? 2 : 1)
            << "the first leaving lifted the block of a session still in it, or a client's";
        EXPECT_FALSE(workspace.facade()->isActive()) << "the face counts the states in it, not the latest leaving";
        if (road == Road::SuspendedThenLeft)
            first->deactivate();
        else
            second->deactivate();

        EXPECT_FALSE(first->isActive());
        EXPECT_EQ(listed.blockCount(), 1) << "the workspace left its block, or took the client's";
        listed.unblock();
    }
}

// A state suspended and left, then resumed, which enters its environment, and entered: it is in the
// environment once, whose blocks stand while it is active, and are lifted as it is left.
TEST_F(SessionTest, AStateResumedOnceLeftAndThenEnteredBlocksOnce)
{
    Command listed(L"ListedCommand");
    Workspace workspace(L"ResumedOnceLeft");
    workspace.addDefinition(L"ListedCommand");
    auto* session = activate(open(L"ResumedOnceLeft"));
    session->activateEnvironment(&workspace);
    Kv::EnvironmentState* state = session->activeEnvironmentState();
    state->suspend();
    state->deactivate();
    ASSERT_EQ(listed.blockCount(), 0);

    state->resume();
    state->activate();
    EXPECT_TRUE(state->isActive());
    EXPECT_EQ(listed.blockCount(), 1) << "entered again, the environment lifted its own block";
    state->deactivate();
    EXPECT_EQ(listed.blockCount(), 0) << "left, the environment left its block";
}

// A state that a client made, destroyed while it is in its environment, lifts the blocks it put on
// and shows the environment left: the next state that enters the environment blocks what it lists again, and lifts that
// as it leaves.
TEST_F(SessionTest, AStateDestroyedWhileInItsEnvironmentLiftsItsBlocks)
{
    Command listed(L"ListedCommand");
    Workspace workspace(L"EnteredByAClientsState");
    workspace.addDefinition(L"ListedCommand");
    auto* session = activate(open(L"ClientsState"));
    Kv::EnvironmentState* state = Kv::EnvironmentState::make(session, &workspace);
    state->activate();
    ASSERT_EQ(listed.blockCount(), 1);

    std::map<std::string, int> refreshes;
    {
        const Kv::HookInstallation<CountedRefreshes, Kv::SessionCommands> counting(refreshes);
        state->destroy();
    }
    EXPECT_EQ(listed.blockCount(), 0) << "the state that went left its block";
    EXPECT_FALSE(workspace.facade()->isActive()) << "the environment is shown entered by the state that went";
    // What the interface shows of the commands it blocked is brought up to date, as a leaving does.
    EXPECT_EQ(refreshes["Kv::EnvironmentDefinition::deactivate"], 1);

    session->activateEnvironment(&workspace);
    EXPECT_EQ(listed.blockCount(), 1);
    session->activeEnvironmentState()->deactivate();
    EXPECT_EQ(listed.blockCount(), 0);
}

// A listener of the environment shown left, as the last state in it is destroyed, may remove the
// environment: it leaves the registry at once and goes once the state's goodbye has returned.
TEST_F(SessionTest, AnEnvironmentRemovedAsTheStateDestroyedInItShowsItLeftGoesOnceTheGoodbyeReturns)
{
    Command listed(L"ListedCommand");
    auto owned = std::make_unique<Workspace>(L"RemovedAsShownLeft");
    owned->addDefinition(L"ListedCommand");
    auto* session = activate(open(L"ClientsStateShownLeft"));
    Kv::EnvironmentState* state = Kv::EnvironmentState::make(session, owned.get());
    state->activate();
    ASSERT_EQ(listed.blockCount(), 1);
    bool leftRegistry = false;
    QObject::connect(owned->facade(), &Kv::EnvironmentDefinitionFacade::activeChanged, [&](bool active) {
        if (active || !owned)
            return;
        owned.reset();
        leftRegistry = !Kv::EnvironmentDefinitionMgr::get()->findEnvironmentDefinitionById(L"RemovedAsShownLeft");
    });
    state->destroy();
    EXPECT_EQ(owned, nullptr) << "the environment was not shown left";
    EXPECT_TRUE(leftRegistry);
    EXPECT_EQ(listed.blockCount(), 0);
}

namespace {

/// A client's state that notes its goodbye and each of its own hooks heard after it.
class NotesItsGoodbye final : public Kv::EnvironmentState {
public:
    NotesItsGoodbye(Kv::AssetSession* session, Kv::EnvironmentDefinition* definition, int& goodbyes, int& heardAfter)
        : Kv::EnvironmentState(session, definition)
        , m_goodbyes(goodbyes)
        , m_heardAfter(heardAfter)
    {
    }
    ~NotesItsGoodbye() override = default;

protected:
    void onActivate() override { heard(); }
    void onDeactivate() override { heard(); }
    void onSuspend() override { heard(); }
    void onResume() override { heard(); }

private:
    void onTerminate() override { ++m_goodbyes; }
    void heard()
    {
        if (m_goodbyes)
            ++m_heardAfter;
    }

    int& m_goodbyes;
    int& m_heardAfter;
};

/// Three workspaces, each listing a command of its own.
struct ThreeWorkspaces {
    ThreeWorkspaces()
    {
        first.addDefinition(L"FirstListedCommand");
        second.addDefinition(L"SecondListedCommand");
        third.addDefinition(L"ThirdListedCommand");
    }
    Command listedFirst{L"FirstListedCommand"};
    Command listedSecond{L"SecondListedCommand"};
    Command listedThird{L"ThirdListedCommand"};
    Workspace first{L"FirstEnvironment"};
    Workspace second{L"SecondEnvironment"};
    Workspace third{L"ThirdEnvironment"};
};

/// A workspace named ID, listing a command of its own, which SESSION enters through its state.
struct EnteredWorkspace {
    EnteredWorkspace(Kv::AssetSession* session, const std::wstring& id)
        : listed(id + L"Command")
        , workspace(id)
    {
        workspace.addDefinition(id + L"Command");
        session->activateEnvironment(&workspace);
        state = session->activeEnvironmentState();
    }
    Command listed;
    Workspace workspace;
    Kv::EnvironmentState* state = nullptr;
};

/// Runs CHECK with each of ROWS, under its name, in a workspace of its own named NAME and the row's
/// number, which SESSION enters first.
template <class Row, std::size_t count, class Check>
void eachInAWorkspaceOfItsOwn(Kv::AssetSession* session, const std::wstring& name, const Row (&rows)[count],
                              const Check& check)
{
    int index = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EnteredWorkspace staged(session, name + std::to_wstring(++index));
        ASSERT_EQ(staged.state->environmentDefinition(), &staged.workspace);
        check(row, staged.listed, staged.workspace, staged.state);
    }
}

/// What STEP throws, as its text; empty where it throws nothing.
std::string passedOn(const std::function<void()>& step)
{
    try {
        step();
    } catch (const std::runtime_error& thrown) {
        return thrown.what();
    }
    return {};
}

/// Hands each entering and leaving of an environment that is told to the function given.
struct Switched final : Kv::EnvironmentEventSite {
    explicit Switched(std::function<void(Kv::EnvironmentStateEvent*, bool entered)> heard)
        : heard(std::move(heard))
    {
        Kv::EnvironmentEventSource::get().subscribe(this);
    }
    ~Switched() override { Kv::EnvironmentEventSource::get().unsubscribe(this); }
    void environmentActivate(Kv::EnvironmentStateEvent* event) override { heard(event, true); }
    void environmentDeactivate(Kv::EnvironmentStateEvent* event) override { heard(event, false); }
    std::function<void(Kv::EnvironmentStateEvent*, bool entered)> heard;
};

} // namespace

// A state that a client made, destroyed as it enters or leaves its environment (by a listener of
// the switch, before or after it, or by the environment's own hook), is kept until the switch has
// returned: it lifts its blocks at once, or has put on none, and hears none of its own hooks after
// its goodbye. An entering stops there; a leaving runs out, and its listeners hear that it was left.
// Switched again by whoever destroyed it, the state tells nothing, and a state that names it
// meanwhile names nothing once it is freed. The next state that enters the environment blocks what
// it lists.
TEST_F(SessionTest, AClientsStateDestroyedAsItEntersOrLeavesItsEnvironmentGoesOnceTheSwitchReturns)
{
    enum class Switch { Entered, Left, Resumed, Suspended, SuspendedOutsideIt };
    enum class By { ListenerBefore, Hook, ListenerAfter };
    const std::pair<const char*, Switch> switches[] = {{"entered", Switch::Entered},
                                                       {"left", Switch::Left},
                                                       {"resumed", Switch::Resumed},
                                                       {"suspended", Switch::Suspended},
                                                       {"suspended while not in it", Switch::SuspendedOutsideIt}};
    const std::pair<const char*, By> bys[] = {{"by a listener before", By::ListenerBefore},
                                              {"by its hook", By::Hook},
                                              {"by a listener after", By::ListenerAfter}};
    for (const auto& [switchName, road] : switches)
        for (const auto& [byName, by] : bys) {
            SCOPED_TRACE(std::string(switchName) + ", " + byName);
            Command listed(L"ListedCommand");
            Workspace workspace(L"SwitchedByAClientsState");
            workspace.addDefinition(L"ListedCommand");
            auto* session = activate(open(L"ClientsSwitchedState"));
            int goodbyes = 0;
            int heardAfter = 0;
            Kv::EnvironmentState* state = new NotesItsGoodbye(session, &workspace, goodbyes, heardAfter);
            const bool entering = road == Switch::Entered || road == Switch::Resumed;
            if (road != Switch::Entered && road != Switch::SuspendedOutsideIt)
                state->activate();
            if (road == Switch::Resumed)
                state->suspend();
            int blocksAtOnce = -1;
            int toldAfter = 0;
            Kv::EnvironmentState* const naming = Kv::EnvironmentState::make(session, nullptr);
            const auto destroy = [&] {
                if (!state)
                    return;
                Kv::EnvironmentState* const going = std::exchange(state, nullptr);
                going->destroy();
                blocksAtOnce = listed.blockCount();
                going->activate();
                going->deactivate();
                going->suspend();
                going->resume();
                naming->previousState(going);
                naming->returnState(going);
            };
            const Switched switched([&](Kv::EnvironmentStateEvent* event, bool entered) {
                if (goodbyes)
                    ++toldAfter;
                else if (entered == entering
                         && ((by == By::ListenerBefore && event->timing() == Kr::Event::Before)
                             || (by == By::ListenerAfter && event->timing() == Kr::Event::After)))
                    destroy();
            });
            workspace.onSwitched = [&](bool entered) {
                if (by == By::Hook && entered == entering)
                    destroy();
            };

            Kv::EnvironmentState* const switching = state;
            switch (road) {
            case Switch::Entered: switching->activate(); break;
            case Switch::Left: switching->deactivate(); break;
            case Switch::Resumed: switching->resume(); break;
            case Switch::Suspended:
            case Switch::SuspendedOutsideIt: switching->suspend(); break;
            }
            workspace.onSwitched = nullptr;

            ASSERT_EQ(state, nullptr) << "the road was not reached";
            EXPECT_EQ(goodbyes, 1);
            EXPECT_EQ(heardAfter, 0) << "the state heard its own hooks after its goodbye";
            EXPECT_EQ(toldAfter, !entering && by != By::ListenerAfter ? 1 : 0)
                << "the state that went was switched on, or again";
            EXPECT_EQ(blocksAtOnce, 0) << "the state that went left its block till it was freed";
            EXPECT_EQ(naming->previousState(), nullptr) << "a state still names the state that went";
            EXPECT_EQ(naming->returnState(), nullptr) << "a state still returns to the state that went";
            naming->destroy();
            EXPECT_EQ(listed.blockCount(), 0) << "the state that went left its block";
            EXPECT_FALSE(workspace.facade()->isActive()) << "the environment is shown entered by the state that went";
            session->activateEnvironment(&workspace);
            EXPECT_EQ(listed.blockCount(), 1) << "the environment still counts the state that went as in it";
            session->activeEnvironmentState()->deactivate();
            EXPECT_EQ(listed.blockCount(), 0);
        }
}

// A state that its session owns, which a client reaches through the session, destroyed by that
// client while the session is in its environment or once it left it, or by a listener of its
// environment's naming, entering or leaving as the session switches, leaves the session's states at
// once: the session reads nothing of it, goes on in the environment it is in, and makes a fresh state
// for that environment when it enters it again. Destroyed as the environment is named, it stops the
// switch there; a state entered that a listener of the leaving before it destroys leaves the session
// in the environment it left, entered again, as a removed one does, unless the one left went too.
// A listener of the leaving that destroys the state left and switches to a third environment has
// overtaken the switch, which stops there: the session is in the third alone; one that enters the
// environment left again has the session in a fresh state of it, and the environment shown entered.
// A listener of the environment shown left as the state goes, which asks the session for the
// environment's state, gets a fresh one, not the state going.
TEST_F(SessionTest, AStateItsSessionOwnsDestroyedByAClientLeavesTheSessionsStates)
{
    enum class By {
        AClientWhileIn,
        AClientWhileInAskedAgainAsItIsShownLeft,
        AClientOnceLeft,
        AListenerOfItsNaming,
        AListenerOfItsEntering,
        AListenerOfItsLeaving,
        AListenerOfTheOneLeft,
        AListenerOfItsLeavingWithTheOneEntered,
        AListenerOfItsLeavingThatSwitchesToAThird,
        AListenerOfItsLeavingThatEntersItAgain
    };
    const struct {
        const char* name;
        By by;
        /// Whether the session is in the first environment, the second or the third, afterwards.
        bool inFirst;
        bool inSecond;
        bool inThird;
        /// How often the second was left.
        int secondLeft;
    } roads[] = {
        {"by a client, while the session is in its environment", By::AClientWhileIn, false, false, false, 0},
        {"by a client, while the session is in its environment, which a listener of it shown left asks for",
         By::AClientWhileInAskedAgainAsItIsShownLeft, false, false, false, 0},
        {"by a client, once the session left its environment", By::AClientOnceLeft, false, true, false, 0},
        {"by a listener of its environment's naming, as the session enters it", By::AListenerOfItsNaming, false, true,
         false, 0},
        {"by a listener of its entering", By::AListenerOfItsEntering, false, false, false, 1},
        {"by a listener of its leaving, as the session enters another", By::AListenerOfItsLeaving, false, true, false,
         0},
        {"the state entered, by a listener of the leaving of the one before", By::AListenerOfTheOneLeft, true, false,
         false, 0},
        {"by a listener of its leaving, with the state entered", By::AListenerOfItsLeavingWithTheOneEntered, false,
         false, false, 0},
        {"by a listener of its leaving, which then switches the session to a third environment",
         By::AListenerOfItsLeavingThatSwitchesToAThird, false, false, true, 0},
        {"by a listener of its leaving, which then enters its environment again",
         By::AListenerOfItsLeavingThatEntersItAgain, true, false, false, 0},
    };
    for (const auto& [name, by, inFirst, inSecond, inThird, secondLeft] : roads) {
        SCOPED_TRACE(name);
        ThreeWorkspaces staged;
        auto& [listedFirst, listedSecond, listedThird, first, second, third] = staged;
        auto* session = activate(open(L"OwnsTheStateDestroyed"));
        Kv::EnvironmentState* destroyed = nullptr; // compared only, once it is freed
        const auto destroy = [&](Kv::EnvironmentState* state) {
            if (destroyed)
                return;
            destroyed = state;
            state->destroy();
        };
        int leftSecond = 0;
        const Switched switched([&, by = by](Kv::EnvironmentStateEvent* event, bool entered) {
            if (event->timing() != Kr::Event::Before)
                return;
            if (event->state()->environmentDefinition() == &second && !entered)
                ++leftSecond;
            if (event->state()->environmentDefinition() != &first)
                return;
            if (by == By::AListenerOfItsEntering && entered)
                destroy(event->state());
            else if (by == By::AListenerOfItsLeaving && !entered)
                destroy(event->state());
            else if (by == By::AListenerOfTheOneLeft && !entered)
                destroy(session->environmentState(&second));
            else if (by == By::AListenerOfItsLeavingWithTheOneEntered && !entered && !destroyed) {
                session->environmentState(&second)->destroy();
                destroy(event->state());
            } else if (by == By::AListenerOfItsLeavingThatSwitchesToAThird && !entered && !destroyed) {
                destroy(event->state());
                session->activateEnvironment(&third);
            } else if (by == By::AListenerOfItsLeavingThatEntersItAgain && !entered && !destroyed) {
                destroy(event->state());
                session->activateEnvironment(&first);
            }
        });
        // Whether the state the session handed out, asked once as the environment is shown left, was
        // the one going.
        std::optional<bool> handedTheOneGoing;
        QObject::connect(first.facade(), &Kv::EnvironmentDefinitionFacade::activeChanged, [&, by = by](bool active) {
            if (by == By::AClientWhileInAskedAgainAsItIsShownLeft && !active && !handedTheOneGoing)
                handedTheOneGoing = session->environmentState(&first)->destroyed();
        });

        int naming = 0;
        session->environmentIdNotification()->subscribe(&naming, [&, by = by](const std::wstring& id) {
            if (by == By::AListenerOfItsNaming && id == first.id())
                destroy(session->environmentState(&first));
        });

        switch (by) {
        case By::AClientWhileIn:
        case By::AClientWhileInAskedAgainAsItIsShownLeft:
            session->activateEnvironment(&first);
            destroy(session->activeEnvironmentState());
            break;
        case By::AClientOnceLeft:
            session->activateEnvironment(&first);
            session->activateEnvironment(&second);
            destroy(session->environmentState(&first));
            break;
        case By::AListenerOfItsNaming:
        case By::AListenerOfItsEntering:
            session->activateEnvironment(&second);
            session->activateEnvironment(&first);
            break;
        case By::AListenerOfItsLeaving:
        case By::AListenerOfTheOneLeft:
        case By::AListenerOfItsLeavingWithTheOneEntered:
        case By::AListenerOfItsLeavingThatSwitchesToAThird:
        case By::AListenerOfItsLeavingThatEntersItAgain:
            session->activateEnvironment(&first);
            session->activateEnvironment(&second);
            break;
        }
        session->environmentIdNotification()->unsubscribe(&naming);
        ASSERT_NE(destroyed, nullptr) << "the road was not reached";

        const auto& states = session->environmentStates();
        EXPECT_EQ(std::count(states.begin(), states.end(), destroyed), 0) << "the session keeps the state that went";
        EXPECT_EQ(std::count_if(states.begin(), states.end(), [](auto* each) { return each->isActive(); }),
                  inFirst || inSecond || inThird ? 1 : 0);
        EXPECT_EQ(listedFirst.blockCount(), inFirst ? 1 : 0);
        EXPECT_EQ(listedSecond.blockCount(), inSecond ? 1 : 0);
        EXPECT_EQ(listedThird.blockCount(), inThird ? 1 : 0);
        EXPECT_EQ(first.facade()->isActive(), inFirst);
        EXPECT_EQ(second.facade()->isActive(), inSecond);
        EXPECT_EQ(third.facade()->isActive(), inThird);
        EXPECT_EQ(leftSecond, secondLeft) << "the session left the environment it is in for a state that went";
        if (by == By::AClientWhileInAskedAgainAsItIsShownLeft) {
            EXPECT_EQ(handedTheOneGoing, false) << "the session handed out the state going, or was not asked";
        }
        // Entered again, each environment blocks what it lists, once, and lifts that as it is left.
        for (Workspace* entered : {&first, &second, &first}) {
            session->activateEnvironment(entered);
            EXPECT_EQ(listedFirst.blockCount(), entered == &first ? 1 : 0);
            EXPECT_EQ(listedSecond.blockCount(), entered == &second ? 1 : 0);
            EXPECT_EQ(listedThird.blockCount(), 0);
        }
        session->activeEnvironmentState()->deactivate();
        EXPECT_EQ(listedFirst.blockCount(), 0);
    }
}

namespace {

/// A listener of a session's end that has the session enter the environment given, once.
struct EntersAsItsSessionEnds final : Kv::SessionEventSite {
    EntersAsItsSessionEnds() { Kv::SessionEventSource::get().subscribe(this, true); }
    ~EntersAsItsSessionEnds() override { Kv::SessionEventSource::get().unsubscribe(this, true); }
    void sessionEndForAsset(Kv::AssetSessionEvent* event) override
    {
        if (entered)
            event->assetSession()->activateEnvironment(std::exchange(entered, nullptr));
    }
    Kv::EnvironmentDefinition* entered = nullptr;
};

} // namespace

// As its session ends, a state of the session that a listener of the leaving of the state in front
// destroys goes once: the session's end reads nothing of it afterwards, nor does the session as it
// goes where a listener of its end entered its environment again, which the session leaves as it goes;
// and so does the state left, destroyed there. A state that a client made for the session outlives
// it, and reads nothing of it as it goes.
TEST_F(SessionTest, AStateThatAListenerDestroysAsItsSessionEndsGoesOnceAndAClientsOutlivesIt)
{
    const struct {
        const char* name;
        /// Whether a listener of the end enters the environment left again, which the session then
        /// leaves as it goes.
        bool enteredAgain;
        /// Whether the listener of that leaving destroys the state left, or the other state.
        bool theOneLeft;
    } roads[] = {
        {"another, as the session ends", false, false},
        {"another, as the session goes, entered again by a listener of its end", true, false},
        {"the one left, as the session goes, entered again by a listener of its end", true, true},
    };
    for (const auto& [name, enteredAgain, theOneLeft] : roads) {
        SCOPED_TRACE(name);
        Workspace first(L"FirstEnvironment");
        Workspace second(L"SecondEnvironment");
        Kr::Document* closing = open(L"EndsWithAStateDestroyed");
        auto* session = activate(closing);
        session->activateEnvironment(&second);
        session->activateEnvironment(&first);
        Kv::EnvironmentState* other = session->environmentState(&second);
        Kv::EnvironmentState* clients = Kv::EnvironmentState::make(session, &second);
        int leavings = 0;
        bool destroyed = false;
        const Switched switched([&, lastLeaving = enteredAgain ? 2 : 1,
                                 theOneLeft = theOneLeft](Kv::EnvironmentStateEvent* event, bool entered) {
            if (!entered && event->timing() == Kr::Event::Before && event->state()->environmentDefinition() == &first
                && ++leavings == lastLeaving) {
                (theOneLeft ? event->state() : other)->destroy();
                destroyed = true;
            }
        });
        EntersAsItsSessionEnds ends;
        if (enteredAgain)
            ends.entered = &first;
        Kr::DocumentMgr::get().closeDocument(closing);
        EXPECT_TRUE(destroyed) << "the road was not reached";
        EXPECT_FALSE(first.facade()->isActive()) << "the session went in its environment";
        clients->destroy();
    }
}

// A session whose document closes leaves its workspace as it ends, and again as it goes where a
// listener of its end entered it again. Where the workspace's own update refuses every leaving, or a
// listener of the leaving as the session goes throws, or a slot of the workspace's face throws as
// the state's going shows it left, the document closes all the same: the session goes, what the
// workspace lists is blocked no more and the workspace is shown left. What the end threw comes out
// of the close; what is thrown as the session goes has nobody to go to.
TEST_F(SessionTest, ASessionWhoseWorkspaceRefusesToBeLeftGoesWithItsDocument)
{
    const struct {
        const char* name;
        bool updateRefuses;
        bool enteredAgain;
        bool faceThrows;
        const char* passedOn;
    } rows[] = {
        {"its own update refusing every leaving", true, false, false, "the workspace's own update"},
        {"a listener of the leaving throwing as the session goes", false, true, false, ""},
        {"its own update refusing every leaving, its face throwing as the state goes", true, false, true,
         "the workspace's own update"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Command listed(L"RefusesToBeLeftCommand");
        Workspace workspace(L"RefusesToBeLeft");
        workspace.addDefinition(L"RefusesToBeLeftCommand");
        Kr::Document* document = open(L"RefusesToBeLeft");
        auto* session = activate(document);
        session->activateEnvironment(&workspace);
        ASSERT_EQ(listed.blockCount(), 1);
        workspace.onUpdatingStatus = [&row] {
            if (row.updateRefuses)
                throw std::runtime_error("the workspace's own update");
        };
        int leavings = 0;
        const Switched switched([&](Kv::EnvironmentStateEvent* event, bool entered) {
            if (!entered && event->timing() == Kr::Event::Before && ++leavings == 2 && !row.updateRefuses)
                throw std::runtime_error("the listener's, as the session goes");
        });
        EntersAsItsSessionEnds ends;
        if (row.enteredAgain)
            ends.entered = &workspace;
        QObject::connect(workspace.facade(), &Kv::EnvironmentDefinitionFacade::activeChanged, [&row](bool active) {
            if (row.faceThrows && !active)
                throw std::runtime_error("a slot of the face, as the state goes");
        });

        EXPECT_EQ(passedOn([&] { Kr::DocumentMgr::get().closeDocument(document); }), row.passedOn);
        EXPECT_FALSE(Kr::DocumentMgr::get().isValid(document));
        EXPECT_FALSE(Kv::SessionMgr::assetSessionExists(session)) << "the session went with its document";
        EXPECT_EQ(listed.blockCount(), 0) << "the workspace left blocks standing";
        EXPECT_FALSE(workspace.facade()->isActive()) << "the workspace is shown entered";
        workspace.onUpdatingStatus = {};
    }
}

// An environment removed while a client's state is in it lifts its blocks once: a listener of its
// leaving the registry that destroys that state lifts nothing again, and a block that a client put
// on one of the commands it lists stays.
TEST_F(SessionTest, AStateDestroyedAsItsEnvironmentLeavesTheRegistryLiftsNothingAgain)
{
    for (const bool deleted : {true, false}) {
        SCOPED_TRACE(deleted ? "deleted by its owner" : "destroyed as the member or local it is");
        Command listed(L"ListedCommand");
        std::unique_ptr<Workspace> owned;
        std::optional<Workspace> held;
        Workspace* const removing = deleted ? (owned = std::make_unique<Workspace>(L"RemovedWithAStateInIt")).get()
                                            : &held.emplace(L"RemovedWithAStateInIt");
        removing->addDefinition(L"ListedCommand");
        auto* session = activate(open(L"ClientsStateInTheRemoved"));
        Kv::EnvironmentState* state = Kv::EnvironmentState::make(session, removing);
        state->activate();
        ASSERT_EQ(listed.blockCount(), 1);
        listed.block();
        struct Unregistered : Kv::EnvironmentEventSite {
            explicit Unregistered(Kv::EnvironmentState*& state)
                : state(state)
            {
                Kv::EnvironmentEventSource::get().subscribe(this);
            }
            ~Unregistered() override { Kv::EnvironmentEventSource::get().unsubscribe(this); }
            void environmentUnregister(Kv::EnvironmentEvent*) override
            {
                if (state)
                    std::exchange(state, nullptr)->destroy();
            }
            Kv::EnvironmentState*& state;
        } unregistered(state);

        owned.reset();
        held.reset();

        ASSERT_EQ(state, nullptr) << "the road was not reached";
        EXPECT_EQ(listed.blockCount(), 1) << "the environment's blocks were lifted twice, taking the client's";
        listed.unblock();
    }
}

// A listener that throws as a workspace comes into the registry keeps no later listener from
// hearing it, and the throw goes on out of the workspace's making: the workspace, made no further,
// leaves the registry again, which every listener that heard it come hears, and another made later
// under the same id registers.
TEST_F(SessionTest, AWorkspaceThatAListenerThrowsAsItComesIsMadeNoFurtherAndLeavesTheRegistry)
{
    struct Registered : Listener {
        void environmentRegister(Kv::EnvironmentEvent* event) override
        {
            Listener::environmentRegister(event);
            if (std::exchange(throws, false))
                throw std::runtime_error("a listener of its coming");
        }
        bool throws = true;
    } throwing;
    Listener later;

    EXPECT_EQ(passedOn([] { const Workspace made(L"ComesWithAThrow"); }), "a listener of its coming");

    EXPECT_EQ(later.heard, (std::vector<std::string>{"register", "unregister"}));
    EXPECT_EQ(throwing.heard, (std::vector<std::string>{"register", "unregister"}));
    EXPECT_EQ(Kv::EnvironmentDefinitionMgr::get()->findEnvironmentDefinitionById(L"ComesWithAThrow"), nullptr);
    const Workspace again(L"ComesWithAThrow");
    EXPECT_EQ(Kv::EnvironmentDefinitionMgr::get()->findEnvironmentDefinitionById(L"ComesWithAThrow"), &again);
}

// A listener that throws as a workspace leaves the registry keeps no later listener from hearing
// it, and the workspace goes all the same, deleted by its owner, destroyed as the local it is or
// deleted by a listener of its entering: the registry finds it no more, a client's state names it
// no more and what it listed is blocked no more. What is thrown has nobody to go to.
TEST_F(SessionTest, AWorkspaceThatAListenerThrowsAsItLeavesTheRegistryGoesAllTheSame)
{
    enum class By { Owner, Scope, ListenerOfItsEntering };
    const struct {
        const char* name;
        By by;
    } rows[] = {
        {"deleted by its owner", By::Owner},
        {"destroyed as the local it is", By::Scope},
        {"deleted by a listener of its entering", By::ListenerOfItsEntering},
    };
    struct Unregistered : Kv::EnvironmentEventSite {
        explicit Unregistered(bool throws)
            : throws(throws)
        {
            Kv::EnvironmentEventSource::get().subscribe(this);
        }
        ~Unregistered() override { Kv::EnvironmentEventSource::get().unsubscribe(this); }
        void environmentUnregister(Kv::EnvironmentEvent*) override
        {
            ++heard;
            if (throws)
                throw std::runtime_error("a listener of its leaving the registry");
        }
        const bool throws;
        int heard = 0;
    };
    auto* session = activate(open(L"LeavesWithAThrow"));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Command listed(L"LeavesWithAThrowCommand");
        std::unique_ptr<Workspace> owned;
        std::optional<Workspace> held;
        Workspace* const removing = row.by == By::Scope
                                      ? &held.emplace(L"LeavesWithAThrow")
                                      : (owned = std::make_unique<Workspace>(L"LeavesWithAThrow")).get();
        removing->addDefinition(L"LeavesWithAThrowCommand");
        Kv::EnvironmentState* state = Kv::EnvironmentState::make(session, removing);
        Unregistered throwing(true);
        Unregistered later(false);
        const Switched deleting([&](Kv::EnvironmentStateEvent*, bool entered) {
            if (entered && row.by == By::ListenerOfItsEntering)
                owned.reset();
        });

        state->activate();
        owned.reset();
        held.reset();

        EXPECT_EQ(throwing.heard, 1) << "the road was not reached";
        EXPECT_EQ(later.heard, 1) << "a later listener did not hear the workspace leave the registry";
        EXPECT_EQ(Kv::EnvironmentDefinitionMgr::get()->findEnvironmentDefinitionById(L"LeavesWithAThrow"), nullptr);
        EXPECT_EQ(state->environmentDefinition(), nullptr);
        EXPECT_EQ(listed.blockCount(), 0);
        state->destroy();
    }
}

// A listener of a workspace's leaving may ask to enter it again. Entered again while its blocks
// are still in place, the blocking pass would take one of each away, and the rest of the leaving
// would leave the state active over commands nobody blocks; so the leaving runs out first: the
// workspace is left, blocks nothing, and one state of the session is active. A listener that
// switches to a third workspace instead overtakes the switch under way, which stops there. One that
// has a client's state of it enter it leaves it shown entered by that state, whose blocks stand,
// unless that state went as it entered it, or once it entered it within that leaving.
TEST_F(SessionTest, AWorkspaceEnteredAgainAsItIsLeftEndsLeftAndASwitchOvertakenStops)
{
    enum class By { Before, Face, Hook, After };
    enum class Asks { State, Session, Third, Client, ClientThatGoes, ClientThatGoesOnceIn };
    struct Case {
        const char* what;
        By by;
        Asks asks;
        /// Left by a switch to the second workspace, else by itself.
        bool switching;
    };
    for (const Case& c : {Case{"its state, as it is left", By::Before, Asks::State, false},
                          Case{"its state, as its face shows it left", By::Face, Asks::State, false},
                          Case{"its state, by its own hook", By::Hook, Asks::State, false},
                          Case{"its state, once it was left", By::After, Asks::State, false},
                          Case{"the session, as it is left for another", By::Before, Asks::Session, true},
                          Case{"the session, once it was left for another", By::After, Asks::Session, true},
                          Case{"a third workspace, as it is left for another", By::Before, Asks::Third, true},
                          Case{"a third workspace, once it was left for another", By::After, Asks::Third, true},
                          Case{"a client's state of it, as it is left for another", By::Before, Asks::Client, true},
                          Case{"a client's state of it that goes as it enters, as it is left for another", By::Before,
                               Asks::ClientThatGoes, true},
                          Case{"a client's state of it that goes once it entered, as it is left for another",
                               By::Before, Asks::ClientThatGoesOnceIn, true}}) {
        SCOPED_TRACE(c.what);
        auto* session = activate(open(L"ReEntered"));
        ThreeWorkspaces staged;
        auto& [listedFirst, listedSecond, listedThird, first, second, third] = staged;
        session->activateEnvironment(&first);
        Kv::EnvironmentState* state = session->activeEnvironmentState();
        ASSERT_TRUE(listedFirst.isBlocked());

        int asked = 0;
        Kv::EnvironmentState* clients = nullptr;
        const auto enterAgain = [&] {
            if (asked++)
                return;
            if (c.asks == Asks::State) {
                state->activate();
            } else if (c.asks == Asks::Client || c.asks == Asks::ClientThatGoes) {
                (clients = Kv::EnvironmentState::make(session, &first))->activate();
            } else if (c.asks == Asks::ClientThatGoesOnceIn) {
                Kv::EnvironmentState* const goes = Kv::EnvironmentState::make(session, &first);
                goes->activate();
                ASSERT_TRUE(first.facade()->isActive()) << "the client's state did not enter";
                goes->destroy();
            } else {
                session->activateEnvironment(c.asks == Asks::Session ? &first : &third);
            }
        };
        struct Leaving : Kv::EnvironmentEventSite {
            explicit Leaving(std::function<void(Kr::Event::ETiming)> heard)
                : heard(std::move(heard))
            {
                Kv::EnvironmentEventSource::get().subscribe(this);
            }
            ~Leaving() override { Kv::EnvironmentEventSource::get().unsubscribe(this); }
            void environmentDeactivate(Kv::EnvironmentStateEvent* event) override { heard(event->timing()); }
            std::function<void(Kr::Event::ETiming)> heard;
        } leaving([&](Kr::Event::ETiming timing) {
            if ((c.by == By::Before && timing == Kr::Event::Before)
                || (c.by == By::After && timing == Kr::Event::After))
                enterAgain();
        });
        QObject::connect(first.facade(), &Kv::EnvironmentDefinitionFacade::activeChanged, [&](bool active) {
            if (c.by == By::Face && !active)
                enterAgain();
        });
        first.onSwitched = [&](bool entered) {
            if (c.by == By::Hook && !entered)
                enterAgain();
            if (c.asks == Asks::ClientThatGoes && entered && clients)
                std::exchange(clients, nullptr)->destroy();
        };

        if (c.switching)
            session->activateEnvironment(&second);
        else
            state->deactivate();

        EXPECT_EQ(asked, 1);
        EXPECT_FALSE(state->isActive()) << "the workspace left is not entered again";
        EXPECT_EQ(clients != nullptr, c.asks == Asks::Client) << "the client's state did not go as it entered";
        EXPECT_EQ(first.facade()->isActive(), clients != nullptr) << "the face disagrees with the states in it";
        EXPECT_EQ(listedFirst.isBlocked(), clients != nullptr);
        if (clients)
            clients->destroy();
        const auto active = std::count_if(session->environmentStates().begin(), session->environmentStates().end(),
                                          [](const Kv::EnvironmentState* each) { return each->isActive(); });
        if (!c.switching) {
            EXPECT_EQ(active, 0);
            continue;
        }
        Workspace& entered = c.asks == Asks::Third ? third : second;
        EXPECT_EQ(active, 1) << "one state of the session is active";
        EXPECT_EQ(session->activeEnvironment(), &entered);
        EXPECT_TRUE(session->activeEnvironmentState()->isActive());
        EXPECT_TRUE(entered.facade()->isActive());
        EXPECT_EQ(listedSecond.isBlocked(), &entered == &second);
        EXPECT_EQ(listedThird.isBlocked(), &entered == &third);
    }
}

// A throw out of a session's switch from one workspace to another, by a listener of the leaving,
// before or after it, by the workspace left's own hook or by a listener of the entering, passes on
// once the switch went as it would have without it: the session stands in the workspace named, its
// state alone active, what that workspace lists blocked once, and it alone shown entered. Where a
// listener of the leaving switched to a third workspace meanwhile, or destroyed the state named,
// the session stands in the third, or in the one left, entered again. Where both the leaving and
// the entering, or the entering again, throw, the leaving's throw passes on. A leaving that the
// workspace's own update refused leaves the session in the one it was in, entered still, and an
// entering it refused leaves the state named in front unentered, nothing of it blocked; one
// that closed the document leaves nothing blocked or shown entered; one that only puts the state
// named in front leaves it there unentered. Each workspace's own hooks come in pairs, and the
// next switch goes through.
TEST_F(SessionTest, AThrowOutOfASessionsSwitchPassesOnOnceTheSessionStandsInTheWorkspaceItSwitchedTo)
{
    enum class At {
        LeavingBefore,
        LeavingAfter,
        LeavingByItsHook,
        LeavingByItsUpdate,
        EnteringBefore,
        EnteringByItsUpdate,
        LeavingAndEntering
    };
    enum class Also {
        Nothing,
        SwitchesToTheThird,
        SwitchesToTheThirdWhichThrows,
        DestroysTheStateNamed,
        ClosesTheDocument
    };
    const struct {
        const char* name;
        /// The workspace the session stands in once the switch returned; none where the session went.
        Workspace ThreeWorkspaces::*standsIn;
        At at;
        Also also;
        const char* passedOn;
        bool selectOnly = false;
    } rows[] = {
        {"the leaving, before", &ThreeWorkspaces::second, At::LeavingBefore, Also::Nothing, "the leaving's"},
        {"the leaving, after", &ThreeWorkspaces::second, At::LeavingAfter, Also::Nothing, "the leaving's"},
        {"the leaving, by the workspace's own hook", &ThreeWorkspaces::second, At::LeavingByItsHook, Also::Nothing,
         "the workspace's own"},
        {"the leaving, by the workspace's own update", &ThreeWorkspaces::first, At::LeavingByItsUpdate, Also::Nothing,
         "the workspace's own update"},
        {"the entering, before", &ThreeWorkspaces::second, At::EnteringBefore, Also::Nothing, "the entering's"},
        {"the entering, by the workspace's own update", &ThreeWorkspaces::second, At::EnteringByItsUpdate,
         Also::Nothing, "the workspace's own update"},
        {"the leaving and the entering", &ThreeWorkspaces::second, At::LeavingAndEntering, Also::Nothing,
         "the leaving's"},
        {"the leaving, switching to a third", &ThreeWorkspaces::third, At::LeavingBefore, Also::SwitchesToTheThird,
         "the leaving's"},
        {"the leaving, switching to a third whose entering throws", &ThreeWorkspaces::third, At::LeavingBefore,
         Also::SwitchesToTheThirdWhichThrows, "the third's own"},
        {"the leaving, destroying the state named", &ThreeWorkspaces::first, At::LeavingBefore,
         Also::DestroysTheStateNamed, "the leaving's"},
        {"the leaving and the entering again, destroying the state named", &ThreeWorkspaces::first,
         At::LeavingAndEntering, Also::DestroysTheStateNamed, "the leaving's"},
        {"the leaving, closing the document", nullptr, At::LeavingBefore, Also::ClosesTheDocument, "the leaving's"},
        {"the entering, closing the document", nullptr, At::EnteringBefore, Also::ClosesTheDocument, "the entering's"},
        {"the leaving, the state named put in front alone", &ThreeWorkspaces::second, At::LeavingBefore, Also::Nothing,
         "the leaving's", true},
        {"the leaving, by the workspace's own hook, the state named put in front alone", &ThreeWorkspaces::second,
         At::LeavingByItsHook, Also::Nothing, "the workspace's own", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Kr::Document* document = open(L"SwitchPastAThrow");
        auto* session = activate(document);
        ThreeWorkspaces staged;
        auto& [listedFirst, listedSecond, listedThird, first, second, third] = staged;
        bool leavingArmed = row.at != At::EnteringBefore && row.at != At::EnteringByItsUpdate;
        // Armed once the session stands in the first.
        bool enteringArmed = false;
        const auto closes = [&] {
            if (row.also == Also::ClosesTheDocument)
                Kr::DocumentMgr::get().closeDocument(document);
        };
        Switched thrower([&](Kv::EnvironmentStateEvent* event, bool entered) {
            const bool before = event->timing() == Kr::Event::Before;
            if (entered && before && row.at != At::EnteringByItsUpdate && std::exchange(enteringArmed, false)) {
                closes();
                throw std::runtime_error("the entering's");
            }
            if (entered || before != (row.at != At::LeavingAfter) || row.at == At::LeavingByItsHook
                || row.at == At::LeavingByItsUpdate || !std::exchange(leavingArmed, false))
                return;
            if (row.also == Also::SwitchesToTheThird || row.also == Also::SwitchesToTheThirdWhichThrows)
                session->activateEnvironment(&third);
            if (row.also == Also::DestroysTheStateNamed)
                for (Kv::EnvironmentState* each : std::vector(session->environmentStates()))
                    if (each->environmentDefinition() == &second)
                        each->destroy();
            closes();
            throw std::runtime_error("the leaving's");
        });
        // Each workspace's own hooks, as it is entered and left: they come in pairs.
        std::map<const Workspace*, int> standing;
        bool thirdArmed = row.also == Also::SwitchesToTheThirdWhichThrows;
        for (Workspace* each : {&first, &second, &third})
            each->onSwitched = [&, each](bool entered) {
                standing[each] += entered ? 1 : -1;
                if (!entered && each == &first && row.at == At::LeavingByItsHook && std::exchange(leavingArmed, false))
                    throw std::runtime_error("the workspace's own");
                if (entered && each == &third && std::exchange(thirdArmed, false))
                    throw std::runtime_error("the third's own");
            };
        session->activateEnvironment(&first);
        Kv::EnvironmentState* const left = session->activeEnvironmentState();
        enteringArmed =
            row.at == At::EnteringBefore || row.at == At::EnteringByItsUpdate || row.at == At::LeavingAndEntering;
        first.onUpdatingStatus = [&] {
            if (row.at == At::LeavingByItsUpdate && std::exchange(leavingArmed, false))
                throw std::runtime_error("the workspace's own update");
        };
        second.onUpdatingStatus = [&] {
            if (row.at == At::EnteringByItsUpdate && std::exchange(enteringArmed, false))
                throw std::runtime_error("the workspace's own update");
        };

        EXPECT_EQ(passedOn([&] { session->activateEnvironment(&second, row.selectOnly); }), row.passedOn)
            << "the first throw passes on";
        if (!row.standsIn) {
            EXPECT_FALSE(Kv::SessionMgr::assetSessionExists(session)) << "the session went with its document";
            EXPECT_EQ(listedFirst.blockCount() + listedSecond.blockCount() + listedThird.blockCount(), 0);
            for (Workspace* each : {&first, &second, &third})
                EXPECT_FALSE(each->facade()->isActive());
            continue;
        }
        Workspace& standsIn = staged.*row.standsIn;
        // Put in front alone, the state named stands there unentered, as without a throw; so does one
        // whose entering the workspace's own update refused.
        Workspace* const entered = row.selectOnly || row.at == At::EnteringByItsUpdate ? nullptr : &standsIn;
        EXPECT_EQ(session->activeEnvironment(), &standsIn);
        EXPECT_EQ(session->activeEnvironmentState()->isActive(), entered != nullptr)
            << "the session stands in a workspace";
        EXPECT_EQ(left->isActive(), entered == &first);
        const auto active = std::count_if(session->environmentStates().begin(), session->environmentStates().end(),
                                          [](const Kv::EnvironmentState* each) { return each->isActive(); });
        EXPECT_EQ(active, entered ? 1 : 0) << "one state of the session is active";
        EXPECT_EQ(listedFirst.blockCount(), entered == &first ? 1 : 0);
        EXPECT_EQ(listedSecond.blockCount(), entered == &second ? 1 : 0);
        EXPECT_EQ(listedThird.blockCount(), entered == &third ? 1 : 0);
        for (Workspace* each : {&first, &second, &third}) {
            EXPECT_EQ(each->facade()->isActive(), entered == each);
            EXPECT_EQ(standing[each], entered == each ? 1 : 0) << "its hooks in pairs";
        }

        Workspace& next = &standsIn == &first ? third : first;
        EXPECT_EQ(passedOn([&] { session->activateEnvironment(&next); }), "");
        EXPECT_EQ(session->activeEnvironment(), &next) << "the next switch went through";
        EXPECT_EQ(listedFirst.blockCount() + listedSecond.blockCount() + listedThird.blockCount(), 1);
        for (Workspace* each : {&first, &second, &third}) {
            EXPECT_EQ(each->facade()->isActive(), each == &next);
            EXPECT_EQ(standing[each], each == &next ? 1 : 0) << "its hooks in pairs";
        }
    }
}

// What a listener of a workspace's leaving throws passes to whoever asked for the leaving, which
// the host catches and goes on from. The workspace is left, and it may be entered and left again,
// which its listeners hear of.
TEST_F(SessionTest, AWorkspaceWhoseLeavingAListenerThrewOutOfMayBeEnteredAgain)
{
    auto* session = activate(open(L"Thrown"));
    Command listed(L"ThrownListedCommand");
    Workspace workspace(L"ThrownEnvironment");
    workspace.addDefinition(L"ThrownListedCommand");
    session->activateEnvironment(&workspace);
    Kv::EnvironmentState* state = session->activeEnvironmentState();
    struct Thrower : Kv::EnvironmentEventSite {
        Thrower() { Kv::EnvironmentEventSource::get().subscribe(this); }
        ~Thrower() override { Kv::EnvironmentEventSource::get().unsubscribe(this); }
        void environmentDeactivate(Kv::EnvironmentStateEvent* event) override
        {
            if (event->timing() == Kr::Event::After && !std::exchange(thrown, true))
                throw std::runtime_error("a listener's own failure");
        }
        bool thrown = false;
    } thrower;

    EXPECT_THROW(state->deactivate(), std::runtime_error);
    EXPECT_FALSE(state->isActive());
    EXPECT_FALSE(listed.isBlocked());

    Listener listener;
    state->activate();
    EXPECT_TRUE(state->isActive()) << "entered again";
    EXPECT_TRUE(workspace.facade()->isActive());
    EXPECT_TRUE(listed.isBlocked());
    state->deactivate();
    EXPECT_FALSE(listed.isBlocked());
    EXPECT_EQ(listener.heard, (std::vector<std::string>{"activate 1", "activate 2", "deactivate 1", "deactivate 2"}));
}

// A listener told first throws out of a workspace's entering or its leaving, before or after, as a
// state enters or leaves it, or resumes or is suspended: the throw passes to whoever asked (the
// first, where it throws out of both halves), and a listener told after it hears what the first
// heard, each entering it heard followed by a leaving. Neither stops at the throw: the entering
// blocks what the workspace lists and shows it entered, the leaving lifts the blocks and shows it
// left, and each brings what the commands show up to date; a state resumed so counts as resumed,
// and one suspended so as suspended, so that the next call enters again, or leaves.
TEST_F(SessionTest, AThrowOutOfAWorkspacesEnteringOrLeavingKeepsNoLaterListenerFromHearingIt)
{
    struct Thrower : Listener {
        bool ofLeaving = false;
        std::vector<Kr::Event::ETiming> at;
        void throwAt(bool leaving, Kr::Event::ETiming timing)
        {
            const auto found = std::find(at.begin(), at.end(), timing);
            if (leaving != ofLeaving || found == at.end())
                return;
            at.erase(found);
            throw std::runtime_error(timing == Kr::Event::Before ? "before" : "after");
        }
        void environmentActivate(Kv::EnvironmentStateEvent* event) override
        {
            Listener::environmentActivate(event);
            throwAt(false, event->timing());
        }
        void environmentDeactivate(Kv::EnvironmentStateEvent* event) override
        {
            Listener::environmentDeactivate(event);
            throwAt(true, event->timing());
        }
    };
    const auto before = Kr::Event::Before;
    const auto after = Kr::Event::After;
    const struct {
        const char* name;
        bool suspension;
        bool ofLeaving;
        std::vector<Kr::Event::ETiming> at;
        const char* passedOn;
    } rows[] = {
        {"before it is entered", false, false, {before}, "before"},
        {"after it was entered", false, false, {after}, "after"},
        {"before and after it is entered", false, false, {before, after}, "before"},
        {"before it is left", false, true, {before}, "before"},
        {"after it was left", false, true, {after}, "after"},
        {"before and after it is left", false, true, {before, after}, "before"},
        {"before it is resumed", true, false, {before}, "before"},
        {"after it was resumed", true, false, {after}, "after"},
        {"before it is suspended", true, true, {before}, "before"},
        {"after it was suspended", true, true, {after}, "after"},
    };
    const auto check = [&](const auto& row, Command& listed, Workspace& workspace, Kv::EnvironmentState* state) {
        const auto enter = [&] { row.suspension ? state->resume() : state->activate(); };
        const auto leave = [&] { row.suspension ? state->suspend() : state->deactivate(); };
        const auto inIt = [&] { return row.suspension ? !state->isSuspended() : state->isActive(); };
        leave();
        Thrower first;
        first.ofLeaving = row.ofLeaving;
        first.at = row.at;
        Listener later;
        std::map<std::string, int> refreshes;
        const Kv::HookInstallation<CountedRefreshes, Kv::SessionCommands> counting(refreshes);

        EXPECT_EQ(passedOn(enter), row.ofLeaving ? "" : row.passedOn) << "the entering passes the first throw on";
        EXPECT_TRUE(inIt()) << "entered";
        EXPECT_TRUE(listed.isBlocked()) << "the entering blocked what it lists";
        EXPECT_TRUE(workspace.facade()->isActive()) << "shown entered";
        EXPECT_EQ(refreshes["Kv::EnvironmentDefinition::activate"], 1) << "the commands shown as they stand";
        EXPECT_EQ(passedOn(leave), row.ofLeaving ? row.passedOn : "") << "the leaving passes the first throw on";
        EXPECT_FALSE(inIt()) << "left";
        EXPECT_FALSE(listed.isBlocked()) << "the leaving lifted the blocks";
        EXPECT_FALSE(workspace.facade()->isActive()) << "shown left";
        EXPECT_EQ(refreshes["Kv::EnvironmentDefinition::deactivate"], 1) << "the commands shown as they stand";
        EXPECT_TRUE(first.at.empty()) << "the listener threw each time";

        EXPECT_EQ(passedOn(enter), "");
        EXPECT_TRUE(listed.isBlocked()) << "entered again";
        EXPECT_EQ(passedOn(leave), "");
        EXPECT_FALSE(listed.isBlocked()) << "left again";
        EXPECT_EQ(later.heard, first.heard) << "the later listener heard otherwise";
        EXPECT_EQ(later.heard, (std::vector<std::string>{"activate 1", "activate 2", "deactivate 1", "deactivate 2",
                                                         "activate 1", "activate 2", "deactivate 1", "deactivate 2"}));
    };
    eachInAWorkspaceOfItsOwn(activate(open(L"ThrownToEach")), L"ThrownToEach", rows, check);
}

// A workspace whose own update of the status of its definitions throws as a state resumes or is
// suspended, before it blocked or lifted anything, leaves the state as it was: still suspended,
// its commands free, or not suspended, its commands blocked while it is in it, so that the next
// call goes through. What a listener threw before it goes on in its place. An update that has the
// state leave the workspace before it throws lifted its blocks, as the suspension would have: the
// state counts as suspended.
TEST_F(SessionTest, AWorkspaceWhoseOwnUpdateThrowsAsAStateResumesOrIsSuspendedLeavesTheStateAsItWas)
{
    const struct {
        const char* name;
        bool suspending;
        bool leftFirst;
        bool listenerThrowsFirst;
        bool updateLeaves;
    } rows[] = {
        {"resumed", false, false, false, false},
        {"suspended", true, false, false, false},
        {"suspended once it left", true, true, false, false},
        {"resumed, a listener throwing first", false, false, true, false},
        {"suspended, a listener throwing first", true, false, true, false},
        {"suspended, the update leaving it", true, false, false, true},
    };
    const auto check = [&](const auto& row, Command& listed, Workspace& workspace, Kv::EnvironmentState* state) {
        if (row.leftFirst)
            state->deactivate();
        if (!row.suspending)
            state->suspend();
        const bool blocked = listed.isBlocked() && !row.updateLeaves;
        bool throws = true;
        workspace.onUpdatingStatus = [&] {
            if (!std::exchange(throws, false))
                return;
            if (row.updateLeaves)
                state->deactivate();
            throw std::runtime_error("the workspace's own failure");
        };
        bool listenerThrows = row.listenerThrowsFirst;
        Switched first([&listenerThrows](Kv::EnvironmentStateEvent*, bool) {
            if (std::exchange(listenerThrows, false))
                throw std::runtime_error("the listener's");
        });
        const auto call = [&] { row.suspending ? state->suspend() : state->resume(); };

        EXPECT_EQ(passedOn(call), row.listenerThrowsFirst ? "the listener's" : "the workspace's own failure")
            << "the first throw passes on";
        EXPECT_EQ(state->isSuspended(), row.updateLeaves ? row.suspending : !row.suspending)
            << "the state counts as it was, or as its blocks are";
        EXPECT_EQ(listed.isBlocked(), blocked) << "the blocks are as they were";
        call();
        EXPECT_EQ(state->isSuspended(), row.suspending) << "the next call went through";
        EXPECT_EQ(listed.isBlocked(), !row.suspending);
        state->deactivate();
        EXPECT_FALSE(listed.isBlocked());
    };
    eachInAWorkspaceOfItsOwn(activate(open(L"UpdateThrows")), L"UpdateThrows", rows, check);
}

// A workspace whose own update of the status of its definitions throws as a state enters or leaves
// it, once that update resumed the state, which entered it, or suspended it, which left it: the
// state counts as its blocks are, entered where they stand and left where they were lifted, so that
// the next entering and leaving go through.
TEST_F(SessionTest, AWorkspaceWhoseOwnUpdateSwitchesTheStateAndThrowsLeavesItAsItsBlocksAre)
{
    const struct {
        const char* name;
        bool entering;
    } rows[] = {
        {"left, the update suspending it", false},
        {"entered while suspended, the update resuming it", true},
    };
    const auto check = [&](const auto& row, Command& listed, Workspace& workspace, Kv::EnvironmentState* state) {
        if (row.entering) {
            state->deactivate();
            state->suspend();
        }
        bool throws = true;
        workspace.onUpdatingStatus = [&] {
            if (!std::exchange(throws, false))
                return;
            row.entering ? state->resume() : state->suspend();
            throw std::runtime_error("the workspace's own failure");
        };

        EXPECT_EQ(passedOn([&] { row.entering ? state->activate() : state->deactivate(); }),
                  "the workspace's own failure");
        EXPECT_EQ(state->isActive(), row.entering) << "the state counts as its blocks are";
        EXPECT_EQ(listed.isBlocked(), row.entering);
        EXPECT_EQ(state->isSuspended(), !row.entering);
        if (!row.entering)
            state->activate();
        EXPECT_TRUE(listed.isBlocked()) << "the next entering went through";
        state->deactivate();
        EXPECT_FALSE(state->isActive());
        EXPECT_FALSE(listed.isBlocked()) << "the next leaving went through";
        workspace.onUpdatingStatus = nullptr;
    };
    eachInAWorkspaceOfItsOwn(activate(open(L"UpdateSwitches")), L"UpdateSwitches", rows, check);
}

namespace {

/// A client's state that notes each of its own hooks as it hears it, and then does what it is given.
class NotesItsHooks final : public Kv::EnvironmentState {
public:
    NotesItsHooks(Kv::AssetSession* session, Kv::EnvironmentDefinition* definition, std::vector<std::string>& heard)
        : Kv::EnvironmentState(session, definition)
        , m_heard(heard)
    {
    }
    ~NotesItsHooks() override = default;

    /// Handed the name of each hook heard, once it was noted.
    std::function<void(const std::string& hook)> afterHook;

protected:
    void onActivate() override { heard("its activation"); }
    void onDeactivate() override { heard("its deactivation"); }
    void onSuspend() override { heard("its suspension"); }
    void onResume() override { heard("its resumption"); }

private:
    void onTerminate() override { m_heard.push_back("its goodbye"); }
    void heard(const std::string& hook)
    {
        m_heard.push_back(hook);
        if (afterHook)
            afterHook(hook);
    }

    std::vector<std::string>& m_heard;
};

} // namespace

// A throw out of a workspace's switch, by a listener before or after it, by the workspace's own
// hook, by the state's or by a slot of the workspace's face, as a client's state enters or leaves
// it, or resumes or is suspended, alone in it or beside another session's state, changes nothing
// but passing on, also where the one that throws leaves the state, destroys it or removes the
// workspace on the way: the state hears its own hook and counts as switched, the blocks, the face
// and what a later listener heard are as where nothing throws, and so is the next switch.
TEST_F(SessionTest, AThrowOutOfAWorkspacesSwitchChangesNothingButPassingItOn)
{
    enum class Switch { Enter, Leave, Resume, Suspend };
    enum class By { Before, After, Hook, StatesHook, Face };
    enum class Also { Nothing, Leaves, Destroys, Removes };
    const struct Row {
        const char* name;
        Switch road;
        By by;
        Also also;
        bool beside = false;
    } rows[] = {
        {"entered, before", Switch::Enter, By::Before, Also::Nothing},
        {"entered, after", Switch::Enter, By::After, Also::Nothing},
        {"entered, by its hook", Switch::Enter, By::Hook, Also::Nothing},
        {"left, before", Switch::Leave, By::Before, Also::Nothing},
        {"left, after", Switch::Leave, By::After, Also::Nothing},
        {"left, by its hook", Switch::Leave, By::Hook, Also::Nothing},
        {"resumed, before", Switch::Resume, By::Before, Also::Nothing},
        {"resumed, after", Switch::Resume, By::After, Also::Nothing},
        {"resumed, by its hook", Switch::Resume, By::Hook, Also::Nothing},
        {"suspended, before", Switch::Suspend, By::Before, Also::Nothing},
        {"suspended, after", Switch::Suspend, By::After, Also::Nothing},
        {"suspended, by its hook", Switch::Suspend, By::Hook, Also::Nothing},
        {"entered, by the state's own hook", Switch::Enter, By::StatesHook, Also::Nothing},
        {"left, by the state's own hook", Switch::Leave, By::StatesHook, Also::Nothing},
        {"resumed, by the state's own hook", Switch::Resume, By::StatesHook, Also::Nothing},
        {"suspended, by the state's own hook", Switch::Suspend, By::StatesHook, Also::Nothing},
        {"entered, by its face", Switch::Enter, By::Face, Also::Nothing},
        {"left, by its face", Switch::Leave, By::Face, Also::Nothing},
        {"resumed, by its face", Switch::Resume, By::Face, Also::Nothing},
        {"suspended, by its face", Switch::Suspend, By::Face, Also::Nothing},
        {"entered, before, leaving it", Switch::Enter, By::Before, Also::Leaves},
        {"resumed, before, leaving it", Switch::Resume, By::Before, Also::Leaves},
        {"resumed, by its hook, leaving it", Switch::Resume, By::Hook, Also::Leaves},
        {"entered, before, destroying it", Switch::Enter, By::Before, Also::Destroys},
        {"resumed, before, destroying it", Switch::Resume, By::Before, Also::Destroys},
        {"suspended, before, destroying it", Switch::Suspend, By::Before, Also::Destroys},
        {"entered, before, removing the workspace", Switch::Enter, By::Before, Also::Removes},
        {"resumed, before, removing the workspace", Switch::Resume, By::Before, Also::Removes},
        {"suspended, before, removing the workspace", Switch::Suspend, By::Before, Also::Removes},
        {"suspended, by its hook, removing the workspace", Switch::Suspend, By::Hook, Also::Removes},
        {"entered beside another session, before", Switch::Enter, By::Before, Also::Nothing, true},
        {"left beside another session, after", Switch::Leave, By::After, Also::Nothing, true},
        {"resumed beside another session, by its hook", Switch::Resume, By::Hook, Also::Nothing, true},
        {"suspended beside another session, before", Switch::Suspend, By::Before, Also::Nothing, true},
    };
    auto* besideSession = activate(open(L"SwitchThrowsBeside"));
    auto* session = activate(open(L"SwitchThrows"));
    int index = 0;
    // What the state, the blocks, the face and a later listener show after the switch and after
    // the next, and what passed on out of the switch.
    const auto run = [&](const Row& row, bool throws) {
        const std::wstring id = L"SwitchThrows" + std::to_wstring(++index);
        Command listed(id + L"Command");
        auto workspace = std::make_unique<Workspace>(id);
        workspace->addDefinition(id + L"Command");
        std::vector<std::string> seen;
        Kv::EnvironmentState* beside =
            row.beside ? Kv::EnvironmentState::make(besideSession, workspace.get()) : nullptr;
        if (beside)
            beside->activate();
        auto* client = new NotesItsHooks(session, workspace.get(), seen);
        Kv::EnvironmentState* state = client;
        if (row.road != Switch::Enter)
            state->activate();
        if (row.road == Switch::Resume)
            state->suspend();
        seen.clear();
        bool armed = true;
        const auto act = [&] {
            if (!std::exchange(armed, false))
                return;
            if (row.also == Also::Leaves)
                state->deactivate();
            if (row.also == Also::Destroys)
                std::exchange(state, nullptr)->destroy();
            if (row.also == Also::Removes)
                workspace.reset();
            if (throws)
                throw std::runtime_error("thrown");
        };
        const Kr::Event::ETiming timing = row.by == By::After ? Kr::Event::After : Kr::Event::Before;
        const bool entering = row.road == Switch::Enter || row.road == Switch::Resume;
        Switched first([&](Kv::EnvironmentStateEvent* event, bool entered) {
            if ((row.by == By::Before || row.by == By::After) && entered == entering && event->timing() == timing)
                act();
        });
        workspace->onSwitched = [&](bool entered) {
            if (row.by == By::Hook && entered == entering)
                act();
        };
        QObject::connect(workspace->facade(), &Kv::EnvironmentDefinitionFacade::activeChanged, [&](bool active) {
            if (row.by == By::Face && active == entering)
                act();
        });
        const char* const ownHook[] = {"its activation", "its deactivation", "its resumption", "its suspension"};
        client->afterHook = [&](const std::string& hook) {
            if (row.by == By::StatesHook && hook == ownHook[static_cast<int>(row.road)])
                act();
        };
        Listener later;
        const auto show = [&] {
            if (state)
                seen.push_back(std::string(state->isActive() ? "active" : "inactive") + ", "
                               + (state->isSuspended() ? "suspended" : "not suspended"));
            seen.push_back("blocks " + std::to_string(listed.blockCount()));
            if (workspace)
                seen.push_back(workspace->facade()->isActive() ? "shown entered" : "shown left");
            for (const std::string& told : std::exchange(later.heard, {}))
                seen.push_back("told " + told);
        };
        // The switch of the row, and then the one back.
        const auto go = [&](bool back) {
            const bool enter = entering != back;
            if (row.road == Switch::Resume || row.road == Switch::Suspend)
                enter ? state->resume() : state->suspend();
            else
                enter ? state->activate() : state->deactivate();
        };
        const std::string thrownOut = passedOn([&] { go(false); });
        show();
        if (state) {
            go(true);
            show();
            state->destroy();
        }
        if (beside)
            beside->destroy();
        return std::make_pair(thrownOut, seen);
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto [cleanThrownOut, clean] = run(row, false);
        const auto [thrownOut, thrown] = run(row, true);
        EXPECT_EQ(cleanThrownOut, "");
        EXPECT_EQ(thrownOut, "thrown") << "the throw passes on";
        EXPECT_EQ(thrown, clean) << "the throw changed more than passing on";
    }
}

// A resumption, or a suspension, that a listener asks for again as the state's resumption, or
// suspension, is told does nothing: the one under way enters, or leaves, the workspace once, the
// workspace and the state hear their hooks once and a later listener hears one entering, or
// leaving.
TEST_F(SessionTest, AResumptionOrSuspensionAskedAgainWhileItIsToldDoesNothing)
{
    const struct {
        const char* name;
        bool suspending;
        std::vector<std::string> hooks;
        std::vector<std::string> told;
        int blocks;
    } rows[] = {
        {"resumed", false, {"its resumption"}, {"activate 1", "activate 2"}, 1},
        {"suspended", true, {"its suspension"}, {"deactivate 1", "deactivate 2"}, 0},
    };
    auto* session = activate(open(L"AskedAgain"));
    const auto check = [&](const auto& row, Command& listed, Workspace& workspace, Kv::EnvironmentState* staged) {
        // A client's state stands alone in the workspace, which the session's left.
        staged->deactivate();
        std::vector<std::string> hooks;
        Kv::EnvironmentState* state = new NotesItsHooks(session, &workspace, hooks);
        state->activate();
        if (!row.suspending)
            state->suspend();
        hooks.clear();
        const auto call = [&] { row.suspending ? state->suspend() : state->resume(); };
        int switched = 0;
        workspace.onSwitched = [&switched](bool) { ++switched; };
        bool again = true;
        Switched first([&](Kv::EnvironmentStateEvent* event, bool) {
            if (event->timing() == Kr::Event::Before && std::exchange(again, false))
                call();
        });
        Listener later;

        call();
        EXPECT_FALSE(again) << "asked again";
        EXPECT_EQ(switched, 1) << "the workspace heard its hook once";
        EXPECT_EQ(hooks, row.hooks) << "the state heard its hook once";
        EXPECT_EQ(later.heard, row.told);
        EXPECT_EQ(state->isSuspended(), row.suspending);
        EXPECT_EQ(listed.blockCount(), row.blocks);
        state->destroy();
    };
    eachInAWorkspaceOfItsOwn(session, L"AskedAgain", rows, check);
}

// Where a listener of the switch throws first and the state's own hook throws after it, as the
// state enters or leaves its workspace, or resumes or is suspended, the listener's throw passes on.
TEST_F(SessionTest, AListenersThrowPassesOnBeforeTheStatesOwnHooks)
{
    const struct {
        const char* name;
        void (Kv::EnvironmentState::*step)();
        const char* hook;
    } rows[] = {
        {"entered", &Kv::EnvironmentState::activate, "its activation"},
        {"left", &Kv::EnvironmentState::deactivate, "its deactivation"},
        {"suspended", &Kv::EnvironmentState::suspend, "its suspension"},
        {"resumed", &Kv::EnvironmentState::resume, "its resumption"},
    };
    auto* session = activate(open(L"BothThrow"));
    Workspace workspace(L"BothThrow");
    std::vector<std::string> hooks;
    auto* state = new NotesItsHooks(session, &workspace, hooks);
    state->afterHook = [](const std::string& hook) { throw std::runtime_error("the state's " + hook); };
    bool armed = false;
    Switched first([&armed](Kv::EnvironmentStateEvent*, bool) {
        if (std::exchange(armed, false))
            throw std::runtime_error("the listener's");
    });
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        hooks.clear();
        armed = true;
        EXPECT_EQ(passedOn([&] { (state->*row.step)(); }), "the listener's");
        EXPECT_EQ(hooks, std::vector<std::string>{row.hook}) << "the state heard its hook all the same";
    }
    state->afterHook = nullptr;
    state->destroy();
}

// A listener that has a client's state leave its workspace, or leave and enter it again, as its
// entering is told keeps the state's own hooks paired, and the workspace's: each hears the
// deactivation only once it heard the activation, and each once, however the switches nest. Entered
// and left again afterwards, as one that no listener switched is, it hears both hooks again.
TEST_F(SessionTest, AStateLeftOrEnteredAgainAsItsEnteringIsToldHearsItsOwnHooksInPairs)
{
    const struct {
        const char* name;
        bool leaves;
        bool entersAgain;
        std::vector<std::string> entered;
        std::vector<std::string> left;
    } rows[] = {
        {"left", true, false, {}, {}},
        {"left and entered again", true, true, {"its activation"}, {"its activation", "its deactivation"}},
        {"switched by nobody", false, false, {"its activation"}, {"its activation", "its deactivation"}},
    };
    auto* session = activate(open(L"HooksPair"));
    const auto check = [&](const auto& row, Command& listed, Workspace& workspace, Kv::EnvironmentState* staged) {
        // A client's state stands alone in the workspace, which the session's left.
        staged->deactivate();
        std::vector<std::string> hooks;
        Kv::EnvironmentState* state = new NotesItsHooks(session, &workspace, hooks);
        std::vector<std::string> workspaceHooks;
        workspace.onSwitched = [&workspaceHooks](bool entered) {
            workspaceHooks.push_back(entered ? "its activation" : "its deactivation");
        };
        bool armed = row.leaves;
        Switched first([&](Kv::EnvironmentStateEvent* event, bool entered) {
            if (!entered || event->timing() != Kr::Event::Before || !std::exchange(armed, false))
                return;
            state->deactivate();
            if (row.entersAgain)
                state->activate();
        });
        state->activate();
        EXPECT_EQ(hooks, row.entered);
        EXPECT_EQ(workspaceHooks, row.entered) << "the workspace's own hooks";
        const bool standsInIt = !row.leaves || row.entersAgain;
        EXPECT_EQ(state->isActive(), standsInIt);
        EXPECT_EQ(listed.blockCount(), standsInIt ? 1 : 0);
        state->deactivate();
        EXPECT_EQ(hooks, row.left);
        EXPECT_EQ(workspaceHooks, row.left) << "the workspace's own hooks";
        EXPECT_EQ(listed.blockCount(), 0);
        state->activate();
        state->deactivate();
        std::vector<std::string> again = row.left;
        again.insert(again.end(), {"its activation", "its deactivation"});
        EXPECT_EQ(hooks, again) << "entered and left again, it heard both hooks";
        EXPECT_EQ(workspaceHooks, again) << "entered and left again, the workspace heard both hooks";
        workspace.onSwitched = nullptr;
        state->destroy();
    };
    eachInAWorkspaceOfItsOwn(session, L"HooksPair", rows, check);
}

// A listener that suspends a client's state as its entering is told, or suspends and leaves it,
// stops the entering there: the suspended state holds no blocks and the workspace is shown left,
// and the workspace's own hooks, which heard no entering, hear no leaving either. Resumed, it
// stands in the workspace, and suspended again it leaves it, each told to those hooks once.
TEST_F(SessionTest, AStateSuspendedAsItsEnteringIsToldHoldsNoBlocks)
{
    const struct {
        const char* name;
        bool leaves;
    } rows[] = {
        {"suspended", false},
        {"suspended and left", true},
    };
    auto* session = activate(open(L"SuspendedAsItEnters"));
    const auto check = [&](const auto& row, Command& listed, Workspace& workspace, Kv::EnvironmentState* staged) {
        // A client's state stands alone in the workspace, which the session's left.
        staged->deactivate();
        std::vector<std::string> hooks;
        Kv::EnvironmentState* state = new NotesItsHooks(session, &workspace, hooks);
        std::vector<std::string> workspaceHooks;
        workspace.onSwitched = [&workspaceHooks](bool entered) {
            workspaceHooks.push_back(entered ? "its activation" : "its deactivation");
        };
        bool armed = true;
        Switched first([&](Kv::EnvironmentStateEvent* event, bool entered) {
            if (!entered || event->timing() != Kr::Event::Before || !std::exchange(armed, false))
                return;
            state->suspend();
            if (row.leaves)
                state->deactivate();
        });
        state->activate();
        EXPECT_TRUE(state->isSuspended());
        EXPECT_EQ(state->isActive(), !row.leaves);
        EXPECT_EQ(listed.blockCount(), 0) << "the suspended state holds blocks";
        EXPECT_FALSE(workspace.facade()->isActive()) << "the workspace is shown entered";
        EXPECT_EQ(workspaceHooks, std::vector<std::string>{}) << "the workspace's own hooks";
        state->resume();
        EXPECT_EQ(listed.blockCount(), 1);
        EXPECT_TRUE(workspace.facade()->isActive());
        EXPECT_EQ(workspaceHooks, std::vector<std::string>{"its activation"});
        state->suspend();
        EXPECT_EQ(listed.blockCount(), 0);
        EXPECT_FALSE(workspace.facade()->isActive());
        EXPECT_EQ(workspaceHooks, (std::vector<std::string>{"its activation", "its deactivation"}));
        workspace.onSwitched = nullptr;
        state->destroy();
    };
    eachInAWorkspaceOfItsOwn(session, L"SuspendedAsItEnters", rows, check);
}

TEST_F(SessionTest, AStateOutlivesItsDefinitionAndChangesOnlyItsFlags)
{
    auto* session = activate(open(L"Orphan"));
    Kv::EnvironmentState* state = nullptr;
    {
        Workspace gone(L"GoneEnvironment");
        session->activateEnvironment(&gone);
        state = session->activeEnvironmentState();
        state->deactivate();
    }
    EXPECT_EQ(state->environmentDefinition(), nullptr);
    EXPECT_EQ(session->activeEnvironment(), nullptr);

    state->activate();
    state->suspend();
    EXPECT_TRUE(state->isActive());
    EXPECT_TRUE(state->isSuspended());
}

TEST_F(SessionTest, TheCopyCameraPreferenceSpreadsAlongReturnStatesAndStopsAtALoop)
{
    Workspace a(L"AEnvironment");
    Workspace b(L"BEnvironment");
    Workspace c(L"CEnvironment");
    auto* session = sessionOf(open(L"Chain"));
    auto* first = session->environmentState(&a);
    auto* second = session->environmentState(&b);
    auto* third = session->environmentState(&c);

    first->returnState(second);
    second->returnState(third);
    first->copyCameraOnReturn(true);
    EXPECT_TRUE(second->copyCameraOnReturn());
    EXPECT_TRUE(third->copyCameraOnReturn());

    // Two states that return to each other: the walk must end.
    third->returnState(second);
    first->copyCameraOnReturn(false);
    EXPECT_FALSE(second->copyCameraOnReturn());
    EXPECT_FALSE(third->copyCameraOnReturn());

    // A state that dies leaves no one pointing at it.
    auto* loose = Kv::EnvironmentState::make(session, &a);
    first->returnState(loose);
    first->previousState(loose);
    loose->destroy();
    EXPECT_EQ(first->returnState(), nullptr);
    EXPECT_EQ(first->previousState(), nullptr);
}

namespace {

/// A definition that hands each question whether it applies, as a pass updates it, to the function given.
class Asked final : public Kv::CommandDefinition {
public:
    Asked(const std::wstring& id, std::function<void()> asked)
        : Kv::CommandDefinition(infoFor(id), true)
        , m_asked(std::move(asked))
    {
    }

protected:
    bool onIsApplicable(Kv::CommandContext*) override
    {
        m_asked();
        return true;
    }
    Kv::CommandBase* onCreateCommand(Kv::CommandContext*) override { return nullptr; }

private:
    std::function<void()> m_asked;
};

} // namespace

TEST_F(SessionTest, AFullPassSkipsADefinitionThatAnEarlierOneDestroyedDuringIt)
{
    Workspace workspace(L"PassEnvironment");
    auto* session = activate(open(L"Pass"));
    session->activateEnvironment(&workspace);
    std::unique_ptr<Command> victim;
    std::unique_ptr<Command> late;
    // The hook is registered first, so the pass reaches it before the victim it destroys.
    Asked hook(L"HookCommand", [&, done = false]() mutable {
        if (std::exchange(done, true))
            return;
        victim.reset();
        late = std::make_unique<Command>(L"LateCommand");
    });
    victim = std::make_unique<Command>(L"VictimCommand");

    Kv::CommandDefinitionMgr::get()->updateInputControls("test", true);
    EXPECT_EQ(victim, nullptr);
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(Kv::CommandDefinitionMgr::get()->findCommandDefinitionById(L"VictimCommand"), nullptr);
}

// A definition listed twice, one of whose listings an earlier definition's update takes away
// during a full pass, is still registered: that pass updates it, and so does the next. So does one
// that loses both listings and is listed again there; one that loses both and stays out is
// updated by neither.
TEST_F(SessionTest, AFullPassUpdatesADefinitionThatLostOneOfItsTwoListingsDuringIt)
{
    const struct {
        const char* name;
        int takes;
        bool listsAgain;
    } rows[] = {
        {"one listing taken away", 1, false},
        {"both listings taken away, listed again", 2, true},
        {"both listings taken away", 2, false},
    };
    Workspace workspace(L"PassEnvironment");
    auto* session = activate(open(L"Pass"));
    session->activateEnvironment(&workspace);
    auto* manager = Kv::CommandDefinitionMgr::get();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Kv::CommandDefinition* listedTwice = nullptr;
        bool tookListings = false;
        // Registered first, so the pass reaches it before the definition whose listings it takes.
        Asked taking(L"TakesAListingCommand", [&] {
            if (!listedTwice || std::exchange(tookListings, true))
                return;
            for (int i = 0; i < row.takes; ++i)
                manager->unregisterCommandDefinition(listedTwice);
            if (row.listsAgain)
                manager->registerCommandDefinition(listedTwice);
        });
        int asked = 0;
        Asked twice(L"ListedTwiceCommand", [&] { ++asked; });
        manager->registerCommandDefinition(&twice);
        listedTwice = &twice;
        const bool listed = row.takes == 1 || row.listsAgain;

        for (const char* pass : {"the pass that takes listings away", "the next pass"}) {
            SCOPED_TRACE(pass);
            const int before = asked;
            manager->updateInputControls("test", true);
            EXPECT_TRUE(tookListings) << "the road was not reached";
            if (listed)
                EXPECT_GT(asked, before) << "the pass skipped a definition still registered";
            else
                EXPECT_EQ(asked, before) << "the pass updated a definition no longer registered";
        }
        EXPECT_EQ(manager->findCommandDefinitionById(L"ListedTwiceCommand"), listed ? &twice : nullptr);
    }
}

TEST(EnvironmentStateLifetimeTest, ADefinitionMadeBeforeTheFirstStateAndAStateAliveAtExitEndTheProcessCleanly)
{
    // A process of its own, in which this is the first state ever made.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            struct Kept {
                Kv::EnvironmentState* state = nullptr;
                ~Kept()
                {
                    if (state)
                        state->destroy();
                }
            };
            static Kept kept;
            static Workspace definition(L"KeptEnvironment");
            kept.state = Kv::EnvironmentState::make(nullptr, &definition);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}
