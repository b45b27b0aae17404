// A manager of the whole library tells its companions that it was made as its first `get` builds
// it. A companion that asks for the manager then must get the one being made: asking again from
// inside the building must neither wait for itself for ever nor break the building off.
//
// Each singleton is built once a process, so each case plays in an instance of its own, under an
// alarm: an ask that waits for itself ends that instance instead of the run.

#include "Support/CompanionCreatorForATest.h"
#include "Support/DestroyedAsMade.h"
#include "Support/InstanceBodies.h"

#include "CommandFramework/Definitions/CommandDefinitionMgr.h"
#include "CommandFramework/Manager/CommandMgr.h"
#include "Common/StateChangeNotifyUtil.h"
#include "Common/Workspace/WorkspaceUIActions.h"
#include "Notifications/MessageManager.h"

#include <stdexcept>
#include <tuple>
#include <utility>

#include <unistd.h>

namespace {

constexpr unsigned kInstanceSeconds = 30;

/// Asks for the singleton of X, through GET, as it is told it was made; answers what it got and
/// whether it was told at all.
template <class X, X* (*Get)()>
class AskingSide final : public Kv::ScCompanion<X> {
public:
    explicit AskingSide(X* made)
        : Kv::ScCompanion<X>(made)
    {
    }

    static inline X* answer = nullptr;
    static inline bool told = false;

private:
    void onNotifierCreated() override
    {
        if (told)
            return;
        told = true;
        answer = Get();
    }
};

/// Builds the singleton of X with a companion that asks for it: the companion gets the one built.
template <class X, X* (*Get)()>
void expectTheOneBeingMade()
{
    ::alarm(kInstanceSeconds);
    using Side = AskingSide<X, Get>;
    KvTest::addCompanionCreatorForThisTest<X>([](X* made) { return Kv::createCompanionOnce<Side>(made); });
    X* const built = Get();
    ASSERT_TRUE(Side::told) << "the singleton was built before the test";
    EXPECT_EQ(Side::answer, built);
    EXPECT_EQ(Get(), built);
}

Kv::MessageManager* messages()
{
    return &Kv::MessageManager::get();
}

} // namespace

KV_TEST_IN_AN_INSTANCE(SingletonCompanionsTest, TheMessageManagerIsTheOneItsCompanionAsksFor)
{
    expectTheOneBeingMade<Kv::MessageManager, &messages>();
}

KV_TEST_IN_AN_INSTANCE(SingletonCompanionsTest, TheDefinitionRegistryIsTheOneItsCompanionAsksFor)
{
    expectTheOneBeingMade<Kv::CommandDefinitionMgr, &Kv::CommandDefinitionMgr::get>();
}

KV_TEST_IN_AN_INSTANCE(SingletonCompanionsTest, TheWorkspaceActionIsTheOneItsCompanionAsksFor)
{
    expectTheOneBeingMade<Kv::WorkSpaceUIAction, &Kv::WorkSpaceUIAction::get>();
}

KV_TEST_IN_AN_INSTANCE(SingletonCompanionsTest, TheGlobalCommandManagerIsTheOneItsCompanionAsksFor)
{
    expectTheOneBeingMade<Kv::CommandMgr, &Kv::CommandMgr::get>();
}

namespace {

/// What befell companion N of X and its creator: how often the creator ran, how often the companion
/// was made and told that its singleton was made, and what it got as it asked for the singleton
/// through GET then. `throws` names the first creator run or the first telling to throw.
template <class X, X* (*Get)(), int N>
struct Counted {
    enum class Throws { Never, AsMade, AsTold };
    static inline int ran = 0;
    static inline int made = 0;
    static inline int told = 0;
    static inline X* answer = nullptr;
    static inline Throws throws = Throws::Never;

    class Side final : public Kv::ScCompanion<X> {
    public:
        explicit Side(X* notifier)
            : Kv::ScCompanion<X>(notifier)
        {
            ++made;
        }

    private:
        void onNotifierCreated() override
        {
            ++told;
            if (std::exchange(throws, Throws::Never) == Throws::AsTold)
                throw std::runtime_error("the companion failed as it was told");
            answer = Get();
        }
    };

    static void addCreator(Throws how)
    {
        throws = how;
        KvTest::addCompanionCreatorForThisTest<X>([](X* notifier) {
            ++ran;
            if (throws == Throws::AsMade) {
                throws = Throws::Never;
                throw std::runtime_error("the companion failed as it was made");
            }
            return Kv::createCompanionOnce<Side>(notifier);
        });
    }
};

/// Three counted creators of companions of X, added in order, the middle one throwing as HOW says.
template <class X, X* (*Get)()>
struct AroundAThrower {
    using Before = Counted<X, Get, 0>;
    using Thrower = Counted<X, Get, 1>;
    using After = Counted<X, Get, 2>;

    static void add(typename Thrower::Throws how)
    {
        Before::addCreator(Before::Throws::Never);
        Thrower::addCreator(how);
        After::addCreator(After::Throws::Never);
    }
};

} // namespace

// A companion creator that throws on the first `get` passes the throw on. The next `get` goes on
// from there: the creator that threw runs again, the ones before it do not, and every companion is
// made once and told once, about the registry that answers.
KV_TEST_IN_AN_INSTANCE(SingletonCompanionsTest, ACompanionThatThrowsAsItIsToldIsToldAgain)
{
    ::alarm(kInstanceSeconds);
    using Kv::CommandDefinitionMgr;
    using Creators = AroundAThrower<CommandDefinitionMgr, &CommandDefinitionMgr::get>;
    using Before = Creators::Before;
    using Thrower = Creators::Thrower;
    using After = Creators::After;
    Creators::add(Thrower::Throws::AsMade);

    EXPECT_THROW(CommandDefinitionMgr::get(), std::runtime_error);
    EXPECT_EQ(Before::told + Thrower::told + After::told, 0) << "told before every companion was made";
    CommandDefinitionMgr* const got = CommandDefinitionMgr::get();
    EXPECT_EQ(CommandDefinitionMgr::get(), got);

    EXPECT_EQ(Before::ran, 1) << "a creator that made its companion ran again";
    EXPECT_EQ(Thrower::ran, 2);
    EXPECT_EQ(After::ran, 1);
    for (const auto& [made, told, answer] : {std::tuple{Before::made, Before::told, Before::answer},
                                             std::tuple{Thrower::made, Thrower::told, Thrower::answer},
                                             std::tuple{After::made, After::told, After::answer}}) {
        EXPECT_EQ(made, 1);
        EXPECT_EQ(told, 1);
        EXPECT_EQ(answer, got);
    }
    EXPECT_EQ(got->companions().size(), got->expectedCompanionCount());
}

// A companion that throws as it is told that the singleton was made passes the throw on. The next
// `get` tells those that were not told yet, and none twice; no companion is made again.
KV_TEST_IN_AN_INSTANCE(SingletonCompanionsTest, ACompanionThatThrowsAsItIsToldLeavesTheRestToTheNextGet)
{
    ::alarm(kInstanceSeconds);
    using Kv::WorkSpaceUIAction;
    using Creators = AroundAThrower<WorkSpaceUIAction, &WorkSpaceUIAction::get>;
    using First = Creators::Before;
    using Thrower = Creators::Thrower;
    using Last = Creators::After;
    Creators::add(Thrower::Throws::AsTold);

    EXPECT_THROW(WorkSpaceUIAction::get(), std::runtime_error);
    WorkSpaceUIAction* const got = WorkSpaceUIAction::get();
    EXPECT_EQ(WorkSpaceUIAction::get(), got);

    EXPECT_EQ(First::ran + Thrower::ran + Last::ran, 3) << "a creator ran again";
    EXPECT_EQ(First::made + Thrower::made + Last::made, 3);
    EXPECT_EQ(First::told, 1);
    EXPECT_EQ(Thrower::told, 1) << "the companion that threw was told again";
    EXPECT_EQ(Last::told, 1) << "the companion after the throw was never told";
    EXPECT_EQ(Last::answer, got);
}

// A companion of the global command manager that destroys it as it is told leaves it standing: it
// is the library's, which frees it at unload, and every `get` answers it live.
KV_TEST_IN_AN_INSTANCE(SingletonCompanionsTest, AGlobalCommandManagerThatItsCompanionDestroysStaysTheLibrarys)
{
    ::alarm(kInstanceSeconds);
    using Side = KvTest::DestroyingSide<Kv::CommandMgr>;
    Side::addForThisTest();

    Kv::CommandMgr* const global = Kv::CommandMgr::get();
    ASSERT_GT(Side::told, 0) << "the global manager was built before the test";
    EXPECT_FALSE(global->destroyed());
    EXPECT_EQ(Kv::CommandMgr::get(), global);
    EXPECT_EQ(Kv::CommandMgr::find(nullptr), global);
    EXPECT_EQ(global->activeCommand(), nullptr);
}
