// A listener of a session's activation or leaving may throw. The throw comes out of the call that
// told it, and the sessions are left whole: a window shows one active session, whose commands alone
// run, and every listener that heard a session come hears it go.

#include "SessionFixture.h"

#include "CommandFramework/Manager/CommandMgr.h"

#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

/// Where the listener throws, as the window's session is switched from the one it shows to another.
enum class Where {
    Activation,
    CommandsResumption,
    ActivationAfterASwitch,
    ActiveFlag,
    Leaving,
    CommandsSuspension,
    LeavingAfterASwitch,
    InactiveFlag,
};

const char* nameOf(Where where)
{
    constexpr const char* names[] = {"Activation", "CommandsResumption", "ActivationAfterASwitch", "ActiveFlag",
                                     "Leaving",    "CommandsSuspension", "LeavingAfterASwitch",    "InactiveFlag"};
    return names[static_cast<int>(where)];
}

/// Counts what each asset session's listeners hear of its activation and leaving, and throws once
/// out of the activation of `coming` or the leaving of `leaving`, having first made `switchesTo`
/// current when there is one.
struct Throws final : Kv::SessionEventSite {
    Throws() { Kv::SessionEventSource::get().subscribe(this, true); }
    ~Throws() override { Kv::SessionEventSource::get().unsubscribe(this, true); }
    void sessionActivateForAsset(Kv::AssetSessionEvent* event) override
    {
        ++activations[event->assetSession()];
        if (event->assetSession() == coming)
            act();
    }
    void sessionDeactivateForAsset(Kv::AssetSessionEvent* event) override
    {
        ++leavings[event->assetSession()];
        if (event->assetSession() == leaving)
            act();
    }
    void act()
    {
        if (!std::exchange(armed, false))
            return;
        if (switchesTo)
            Kv::SessionMgr::get(0, true)->currentAssetSession(switchesTo);
        throw std::runtime_error("the listener failed");
    }
    Kv::AssetSession* coming = nullptr;
    Kv::AssetSession* leaving = nullptr;
    Kv::AssetSession* switchesTo = nullptr;
    bool armed = false;
    std::map<const Kv::AssetSession*, int> activations;
    std::map<const Kv::AssetSession*, int> leavings;
};

} // namespace

// Session A is made current in an active window showing B, and a listener throws: out of A's
// activation, its commands' resumption or its active flag, or out of B's leaving, its commands'
// suspension or its inactive flag, having switched the window to a third session C first or not.
// The throw comes out of the switch. The window shows A where the throw came as A came, B where it
// came as B was left, and C where the listener switched to it, and announces the one it shows; that
// session alone is active and its commands alone run, also once the window is switched on from
// there. Each session was heard activated as often as left, and once more when it is the one shown.
TEST_F(SessionTest, AThrowOutOfASessionsActivationOrLeavingLeavesTheWindowOneActiveSession)
{
    for (const Where where :
         {Where::Activation, Where::CommandsResumption, Where::ActivationAfterASwitch, Where::ActiveFlag,
          Where::Leaving, Where::CommandsSuspension, Where::LeavingAfterASwitch, Where::InactiveFlag}) {
        SCOPED_TRACE(nameOf(where));
        Throws listener;
        Kv::AssetSession* b = activate(open(L"B"));
        Kv::AssetSession* a = sessionOf(open(L"A"));
        Kv::AssetSession* c = sessionOf(open(L"C"));
        ASSERT_TRUE(b && a && c && b->isActive());
        const bool comes = where == Where::Activation || where == Where::CommandsResumption
                        || where == Where::ActivationAfterASwitch || where == Where::ActiveFlag;
        const bool switches = where == Where::ActivationAfterASwitch || where == Where::LeavingAfterASwitch;
        Kv::AssetSession* told = comes ? a : b;
        listener.armed = true;
        listener.switchesTo = switches ? c : nullptr;
        int key = 0;
        const auto throwsOnce = [&listener](bool) { listener.act(); };
        const auto throwsAs = [&throwsOnce, comes](bool active) {
            if (active == comes)
                throwsOnce(active);
        };
        if (where == Where::Activation || where == Where::ActivationAfterASwitch)
            listener.coming = a;
        else if (where == Where::Leaving || where == Where::LeavingAfterASwitch)
            listener.leaving = b;
        else if (where == Where::CommandsResumption || where == Where::CommandsSuspension)
            told->commandManager()->activeNotification()->subscribe(&key, throwsAs);
        else
            told->activeNotification()->subscribe(&key, throwsAs);

        Kv::AssetSession* announced = b;
        primary()->activeSessionChangedNotification()->subscribe(
            &key, [&announced] { announced = Kv::SessionMgr::get(0, true)->activeAssetSession(); });

        EXPECT_THROW(primary()->currentAssetSession(a), std::runtime_error);
        EXPECT_FALSE(listener.armed) << "the listener was told";
        told->commandManager()->activeNotification()->unsubscribe(&key);
        told->activeNotification()->unsubscribe(&key);
        primary()->activeSessionChangedNotification()->unsubscribe(&key);
        listener.coming = listener.leaving = listener.switchesTo = nullptr;

        const auto expectOneActive = [&](Kv::AssetSession* shown, const std::string& after) {
            SCOPED_TRACE(after);
            EXPECT_TRUE(primary()->active());
            EXPECT_EQ(primary()->activeAssetSession(), shown);
            for (Kv::AssetSession* session : {a, b, c}) {
                const char* name = session == a ? "A" : session == b ? "B" : "C";
                EXPECT_EQ(session->isActive(), session == shown) << name;
                EXPECT_EQ(session->commandManager()->isActive(), session == shown) << name << "'s commands";
                EXPECT_EQ(listener.activations[session] - listener.leavings[session], session == shown ? 1 : 0)
                    << name << " heard activated " << listener.activations[session] << " times, left "
                    << listener.leavings[session];
            }
        };
        Kv::AssetSession* shown = switches ? c : comes ? a : b;
        expectOneActive(shown, "after the throw");
        EXPECT_EQ(announced, shown) << "the session shown was not announced";
        for (Kv::AssetSession* next : {b, a, c, b}) {
            EXPECT_TRUE(primary()->currentAssetSession(next));
            expectOneActive(next, std::string("switched to ") + (next == a ? "A" : next == b ? "B" : "C"));
        }
        Kr::DocumentMgr::get().closeAll();
    }
}
