#include "Sessions/Environments/EnvironmentState.h"

#include "Sessions/AssetSession.h"
#include "Sessions/Environments/EnvironmentDefinition.h"
#include "Sessions/Environments/EnvironmentDefinitionFacade.h"
#include "Sessions/SessionCommands.h"

#include "Foundation/FirstThrow.h"
#include "Foundation/RaisedFlag.h"

#include <set>
#include <utility>

namespace Kv {

namespace {

/// Every live state, so that a dying state or definition can be cleared from the others; null
/// outside the library's life, when no state is tracked.
std::set<EnvironmentState*>* s_liveStates = nullptr;

} // namespace

EnvironmentStateSet::EnvironmentStateSet()
{
    s_liveStates = &m_states;
}

EnvironmentStateSet::~EnvironmentStateSet()
{
    s_liveStates = nullptr;
}

EnvironmentState* EnvironmentState::make(AssetSession* session, EnvironmentDefinition* definition)
{
    return new EnvironmentState(session, definition);
}

EnvironmentState::EnvironmentState(AssetSession* session, EnvironmentDefinition* definition)
    : m_definition(definition)
    , m_assetSession(session)
{
    if (s_liveStates)
        s_liveStates->insert(this);
}

EnvironmentState::~EnvironmentState()
{
    leave();
    if (s_liveStates)
        s_liveStates->erase(this);
}

bool EnvironmentState::onRetire(bool)
{
    // At once, though a switch under way keeps it till it returns: nobody may find it meanwhile, its
    // session among them, which makes a fresh one when asked for the environment again.
    if (m_ownedBySession)
        m_assetSession->forgetEnvironmentState(this);
    onPreDelete();
    leave();
    return true;
}

void EnvironmentState::leave()
{
    // Destroyed while in its environment, it leaves it: nobody could lift its blocks afterwards, and
    // what the commands show is brought up to date, as a leaving does. The last one in it shows the
    // environment left too, last: a listener of that may remove the environment.
    if (m_definition && m_definition->liftFor(this)) {
        SessionCommands::get().invalidateDefinitionStates("Kv::EnvironmentDefinition::deactivate");
        m_definition->facade()->setActive(false);
    }
    if (!s_liveStates)
        return;
    for (auto* other : *s_liveStates) {
        if (other->m_previousState == this)
            other->m_previousState = nullptr;
        if (other->m_returnState == this)
            other->m_returnState = nullptr;
    }
}

void EnvironmentState::definitionDestroyed(const EnvironmentDefinition* definition)
{
    if (!s_liveStates)
        return;
    for (auto* state : *s_liveStates)
        if (state->m_definition == definition)
            state->m_definition = nullptr;
}

void EnvironmentState::destroy()
{
    retire();
}

void EnvironmentState::activate()
{
    // Entered again by a listener while it is being left, the blocking pass would take a block away
    // from each command it still blocks, and the rest of the leaving would lift nothing: the state
    // would stay active over commands nobody blocks. The leaving runs out instead.
    if (m_active || m_leaving || destroyed())
        return;
    m_active = true;
    // A listener of the environment may close the session's document: the session, and this state
    // with it, is freed once the telling has returned. So is a state that a listener destroys.
    const Lifetime::MaybeCall session(m_assetSession);
    const Call call(*this);
    const Kr::RaisedFlag untold(m_enteringUntold);
    // A throw out of the entering, which goes on past it, passes on once the state heard it too.
    Kr::FirstThrow thrown;
    // Only the environment's own update of the status of its definitions throws out of it at once,
    // before it blocked anything: the state stays out of it, as a resumption refused so leaves the
    // state as it was.
    if (m_definition) {
        try {
            m_definition->activate(this, thrown);
        } catch (...) {
            if (call.lives() && !blocksStand())
                m_active = false;
            throw;
        }
    }
    // Its own hooks pair whatever a listener switched meanwhile: it hears its activation once it
    // still stands in the environment, unless an entering within the telling told it already.
    if (call.lives() && m_active && !std::exchange(m_heardActivation, true))
        thrown.run([this] { onActivate(); });
    thrown.rethrow();
}

void EnvironmentState::deactivate()
{
    if (!m_active || destroyed())
        return;
    m_active = false;
    const Lifetime::MaybeCall session(m_assetSession);
    const Call call(*this);
    Kr::FirstThrow thrown;
    if (m_definition) {
        // Lowered on every way out: a throw must not leave the state refusing entry.
        const Kr::RaisedFlag leaving(m_leaving);
        // Only the environment's own update of the status of its definitions throws out of it at
        // once, before it lifted anything: the state still stands in it, as a suspension refused so
        // leaves the state as it was.
        try {
            m_definition->deactivate(this, thrown);
        } catch (...) {
            if (call.lives() && blocksStand())
                m_active = true;
            throw;
        }
    }
    // Left by a listener of its own entering before it heard its activation, it hears no
    // deactivation either.
    if (call.lives() && std::exchange(m_heardActivation, false))
        thrown.run([this] { onDeactivate(); });
    thrown.rethrow();
}

void EnvironmentState::suspend()
{
    // Its flag changes only once the environment was left, or entered: the same call from a listener
    // meanwhile would switch it, and tell every hook, a second time.
    if (m_suspended || m_suspensionChanging || destroyed())
        return;
    const Lifetime::MaybeCall session(m_assetSession);
    const Call call(*this);
    const Kr::RaisedFlag changing(m_suspensionChanging);
    Kr::FirstThrow thrown;
    if (m_definition)
        suspendOrResume(&EnvironmentDefinition::deactivate, thrown);
    if (call.lives()) {
        thrown.run([this] { onSuspend(); });
        m_suspended = true;
    }
    thrown.rethrow();
}

void EnvironmentState::resume()
{
    if (!m_suspended || m_suspensionChanging || destroyed())
        return;
    const Lifetime::MaybeCall session(m_assetSession);
    const Call call(*this);
    const Kr::RaisedFlag changing(m_suspensionChanging);
    const Kr::RaisedFlag untold(m_enteringUntold);
    Kr::FirstThrow thrown;
    if (m_definition)
        suspendOrResume(&EnvironmentDefinition::activate, thrown);
    if (call.lives()) {
        thrown.run([this] { onResume(); });
        m_suspended = false;
    }
    thrown.rethrow();
}

void EnvironmentState::suspendOrResume(void (EnvironmentDefinition::*step)(EnvironmentState*, Kr::FirstThrow&),
                                       Kr::FirstThrow& thrown)
{
    // A throw out of the leaving or the entering, which goes on past it, is the state's to pass on
    // once it counts as suspended, or resumed. Only the environment's own update of the status of
    // its definitions throws out of it at once, before it lifted or put on anything: the state
    // counts as it was then (also one that left already, whose suspension lifts nothing), unless the
    // update itself changed its blocks (it had the state leave or enter, or removed the
    // environment): it counts as suspended once they are gone, or resumed once they stand.
    const bool stood = blocksStand();
    try {
        (m_definition->*step)(this, thrown);
    } catch (...) {
        if (blocksStand() != stood)
            m_suspended = stood;
        throw;
    }
}

bool EnvironmentState::blocksStand() const
{
    return m_definition && m_definition->blocksStandFor(this);
}

void EnvironmentState::returnState(EnvironmentState* state)
{
    m_returnState = state;
    if (!state)
        return;
    state->m_copyCameraOnReturn = m_copyCameraOnReturn;
    if (state->m_returnState && state->m_returnState != state)
        state->m_returnState->copyCameraOnReturn(m_copyCameraOnReturn);
}

void EnvironmentState::copyCameraOnReturn(bool value)
{
    m_copyCameraOnReturn = value;
    // A chain may loop back on itself through several states; each is visited once.
    std::set<const EnvironmentState*> visited{this};
    for (auto* current = this; current->m_returnState && visited.insert(current->m_returnState).second;) {
        current->m_returnState->m_copyCameraOnReturn = current->m_copyCameraOnReturn;
        current = current->m_returnState;
    }
}

} // namespace Kv
