#pragma once

#include "Common/Export.h"
#include "Common/Lifetime.h"

#include "Foundation/Object.h"

#include <set>

namespace Kr {
class FirstThrow;
} // namespace Kr

namespace Kv {

class AssetSession;
class EnvironmentDefinition;

/// One asset session's state of one environment: whether it is active or suspended there, where
/// the session came from and where it returns to. Owned by its asset session, which makes it
/// (`AssetSession::environmentState`), or by the client that made it; derived classes add their own
/// per-session data through the hooks. One that its session owns, destroyed by a client, leaves the
/// session's states as it goes.
///
/// A listener of its environment's entering or leaving, or the environment itself, may destroy it
/// (`Kv::Lifetime`): it then says goodbye and leaves its environment at once, tells and changes
/// nothing more, and is freed when the switch that told the listener returns.
class KV_API EnvironmentState : public Kr::Object, public Lifetime {
    KR_INTERFACE(Kv::EnvironmentState, Kr::Object)

public:
    static EnvironmentState* make(AssetSession* session, EnvironmentDefinition* definition);
    /// Runs the pre-delete hook, then deletes the state.
    void destroy();

    /// Each call that changes a flag calls the definition once; the others do nothing. A throw out of
    /// the environment's entering or leaving (a listener's, the environment's own hook's or a slot's
    /// of its face) passes on once the switch is done, the state's own hook told and its flag
    /// changed; one out of the environment's own update of the status of its definitions, before
    /// anything was blocked or lifted, passes on at once, and leaves a state resumed or suspended as
    /// it was.
    void activate();
    void deactivate();
    /// Independent of the active flag. One asked while the state is being suspended, or resumed,
    /// does nothing.
    void suspend();
    void resume();

    bool isActive() const { return m_active; }
    bool isSuspended() const { return m_suspended; }

    /// Null once the definition has been destroyed.
    EnvironmentDefinition* environmentDefinition() const { return m_definition; }
    AssetSession* assetSession() const { return m_assetSession; }

    EnvironmentState* previousState() const { return m_previousState; }
    void previousState(EnvironmentState* state) { m_previousState = state; }
    EnvironmentState* returnState() const { return m_returnState; }
    /// Hands this state's copy-camera-on-return preference down the new return chain.
    void returnState(EnvironmentState* state);

    bool copyCameraOnLeave() const { return m_copyCameraOnLeave; }
    void copyCameraOnLeave(bool value) { m_copyCameraOnLeave = value; }
    bool copyCameraOnReturn() const { return m_copyCameraOnReturn; }
    /// Spreads the value along the chain of return states.
    void copyCameraOnReturn(bool value);

    /// A dying definition leaves every live state that names it.
    static void definitionDestroyed(const EnvironmentDefinition* definition);

protected:
    EnvironmentState(AssetSession* session, EnvironmentDefinition* definition);
    ~EnvironmentState() override;

    virtual void onSuspend() {}
    virtual void onResume() {}
    virtual void onActivate() {}
    virtual void onDeactivate() {}

private:
    friend class AssetSession;
    friend class EnvironmentDefinition;

    bool onRetire(bool deferred) override;
    /// Lifts its environment's blocks where it is in it, and leaves the states that name it.
    void leave();
    /// Has the definition enter or leave it as it resumes or is suspended, keeping in THROWN what
    /// the switch, which goes on past it, throws.
    void suspendOrResume(void (EnvironmentDefinition::*step)(EnvironmentState*, Kr::FirstThrow&),
                         Kr::FirstThrow& thrown);
    /// Whether it is in its environment, its blocks standing.
    bool blocksStand() const;
    virtual void onPreDelete() { onTerminate(); }
    virtual void onTerminate() {}

    EnvironmentDefinition* m_definition;
    AssetSession* m_assetSession;
    EnvironmentState* m_previousState = nullptr;
    EnvironmentState* m_returnState = nullptr;
    bool m_active = false;
    bool m_suspended = false;
    bool m_copyCameraOnReturn = false;
    bool m_copyCameraOnLeave = true;
    /// While the definition is told that the state is left; it cannot be entered meanwhile.
    bool m_leaving = false;
    /// While it is suspended or resumed; the same call asked meanwhile does nothing.
    bool m_suspensionChanging = false;
    /// Once it heard its own activation, till it hears its deactivation.
    bool m_heardActivation = false;
    /// While it enters its environment, or resumes, until the environment's own hook heard it: a
    /// leaving meanwhile is not told to that hook either.
    bool m_enteringUntold = false;
    /// Made by its session, in whose states it stands until it retires.
    bool m_ownedBySession = false;
};

/// Builds the set of live environment states for the life of the library: every state made
/// meanwhile enters it and leaves it when it dies, so that a dying state or definition can be
/// cleared from the others. A member of the start-up list; outside its life no state is tracked.
struct EnvironmentStateSet {
    EnvironmentStateSet();
    ~EnvironmentStateSet();
    EnvironmentStateSet(const EnvironmentStateSet&) = delete;
    EnvironmentStateSet& operator=(const EnvironmentStateSet&) = delete;

private:
    std::set<EnvironmentState*> m_states;
};

} // namespace Kv
