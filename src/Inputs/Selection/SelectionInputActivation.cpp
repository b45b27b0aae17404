#include "Inputs/Selection/SelectionInputActivation.h"

#include "Foundation/FirstThrow.h"
#include "Inputs/CommandInputSet.h"
#include "Inputs/Selection/SelectionCommandInput.h"
#include "Inputs/Selection/SelectionInputEvents.h"
#include "Inputs/Selection/SelectionSessionMirror.h"
#include "Selections/SelectionEvents.h"

namespace Kv {

namespace {

void fireStateChange(SelectionCommandInput& input, SelectionInputStateChangeEvent::EventContext context)
{
    SelectionInputStateChangeEvent event(&input, context);
    CommandInputEventSource::get().fireCommandInputEvent(&event);
}

} // namespace

SelectionInputActivation::SelectionInputActivation(SelectionCommandInput& input, SelectionSessionMirror& mirror,
                                                   bool active)
    : m_input(input)
    , m_mirror(mirror)
    , m_active(false, &input)
{
    m_active.set(active);
}

SelectionInputActivation::~SelectionInputActivation()
{
    stopListening();
}

// What the other inputs, the session and the listeners hear may destroy the input: the steps stop
// there, and a destroyed input listens to no session again.

void SelectionInputActivation::activate()
{
    const Lifetime::Call call(m_input);
    // The input becomes active, listens and says so whatever a listener throws as the others are
    // disabled, as its selections join the session or as its flag is told; the first throw goes on
    // after.
    Kr::FirstThrow thrown;
    if (CommandInputSet* set = m_input.commandInputSet())
        thrown.run([set, this] { set->onInputEnabled(&m_input); });
    if (call.lives() && (m_input.enableBehavior() & EnableCopySelectionsToSession))
        thrown.run([this] { m_mirror.copyToSession(); });
    if (call.lives()) {
        if (!m_active)
            listen();
        thrown.run([this] { m_active.set(true); });
    }
    if (call.lives())
        thrown.run([this] { fireStateChange(m_input, SelectionInputStateChangeEvent::Activated); });
    thrown.rethrow();
}

void SelectionInputActivation::deactivate()
{
    const Lifetime::Call call(m_input);
    stopListening();
    // The value empties and the listeners hear the deactivation whatever a listener throws as the
    // flag is told or as the session's change ends; the first throw goes on after.
    Kr::FirstThrow thrown;
    thrown.run([this] { m_active.set(false); });
    if (call.lives() && (m_input.disableBehavior() & DisableRemoveSelectionsFromSession))
        thrown.run([this] { m_mirror.takeOutOfSession(); });
    if (call.lives() && (m_input.disableBehavior() & DisableClearValue))
        thrown.run([this] { m_mirror.assignIgnoringSession(Kr::SelectionSet()); });
    if (call.lives())
        thrown.run([this] { fireStateChange(m_input, SelectionInputStateChangeEvent::Deactivated); });
    thrown.rethrow();
}

void SelectionInputActivation::listen()
{
    if (m_subscribedManager)
        return;
    if (SelectionMgr* manager = m_input.selectionManager()) {
        SelectionEventSource::get().subscribe(static_cast<SelectionEventSite*>(&m_input), manager);
        m_subscribedManager = manager;
    }
}

void SelectionInputActivation::stopListening()
{
    if (!m_subscribedManager)
        return;
    SelectionEventSource::get().unsubscribe(static_cast<SelectionEventSite*>(&m_input), m_subscribedManager);
    m_subscribedManager = nullptr;
}

} // namespace Kv
