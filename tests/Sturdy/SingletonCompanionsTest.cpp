// A manager of the whole library tells its companions that it was made as its first `get` builds
// it. A companion that asks for the manager then must get the one being made: asking again from
// inside the building must neither wait for itself for ever nor break the building off.
//
// Each singleton is built once a process, so each case plays in an instance of its own, under an
// alarm: an ask that waits for itself ends that instance instead of the run.

#include "Support/CompanionCreatorForATest.h"
#include "Support/InstanceBodies.h"

#include "CommandFramework/Definitions/CommandDefinitionMgr.h"
#include "CommandFramework/Manager/CommandMgr.h"
#include "Common/StateChangeNotifyUtil.h"
#include "Common/Workspace/WorkspaceUIActions.h"
#include "Notifications/MessageManager.h"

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
