#include "Inputs/Selection/SelectionInputActivation.h"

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

void SelectionInputActivation::activate()
{
    if (CommandInputSet* set = m_input.commandInputSet())
        set->onInputEnabled(&m_input);
    if (m_input.enableBehavior() & EnableCopySelectionsToSession)
        m_mirror.copyToSession();
    if (!m_active)
        listen();
    m_active.set(true);
    fireStateChange(m_input, SelectionInputStateChangeEvent::Activated);
}

void SelectionInputActivation::deactivate()
{
    stopListening();
    m_active.set(false);
    if (m_input.disableBehavior() & DisableRemoveSelectionsFromSession)
        m_mirror.takeOutOfSession();
    if (m_input.disableBehavior() & DisableClearValue)
        m_mirror.assignIgnoringSession(Kr::SelectionSet());
    fireStateChange(m_input, SelectionInputStateChangeEvent::Deactivated);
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
