/*
 * Carries news and questions about a manager's selection from the code that fires them to the
 * subscribed sites. The firer builds an event and passes it to the single source, which calls the
 * matching handler on the sites. Listeners answer by writing into the event, and the firer reads
 * the answer after delivery. Depending on the event and its timing, delivery stops at a listener's
 * throw or still reaches the others.
 */
#include "Selections/SelectionEvents.h"

#include "Foundation/Events/Deliver.h"
#include "Model/Selections/Selection.h"
#include "Selections/SelectionMgr.h"

namespace Kv {

namespace {

/// The news that a selection was selected, unselected, highlighted or unhighlighted (timing after)
/// is of a change made, which each listener that heard it coming hears whatever another throws out
/// of it; the announcement before the change stops at a throw, which keeps the change from being
/// made.
template <class Handler>
void deliverByTiming(SelectionEventSource& source, Handler handler, SelectionEvent* event)
{
    // A null event takes the plain route, so the timing is not read through a null pointer.
    if (event && event->timing() == Kr::Event::After)
        Kr::deliverToEach(source, handler, event);
    else
        Kr::deliver(source, handler, event);
}

} // namespace

// Stores the address of the caller's reference and takes no count, so that reference must outlive
// the event; a temporary would dangle after the full expression.
SelectionEvent::SelectionEvent(SelectionMgr* manager, const Kr::StrongRef<Kr::Selection>& selection)
    : m_manager(manager)
    , m_selection(&selection)
{
}

// Reads through the other's pointer, which works whether it is an original or itself a copy, then
// points at its own `m_held` so that it does not depend on the other's lifetime.
SelectionEvent::SelectionEvent(const SelectionEvent& other)
    : Kr::Event(other)
    , m_manager(other.m_manager)
    , m_held(*other.m_selection)
    , m_selection(&m_held)
{
}

SelectionEvent& SelectionEvent::operator=(const SelectionEvent& other)
{
    // Without this check, self-assignment would turn an original that refers to the firer's
    // reference into a holder of its own.
    if (this == &other)
        return *this;
    Kr::Event::operator=(other);
    m_manager = other.m_manager;
    m_held = *other.m_selection;
    m_selection = &m_held;
    return *this;
}

SelectionEvent::~SelectionEvent() = default;

Kr::EventFilter SelectionEvent::onFilter() const
{
    return Kr::ObjectEventFilter::make(m_manager);
}

void SelectionSessionEvent::overrideSelectionSession(SelectionSession* session)
{
    // Passing the session already held leaves it alive. With A held, passing B destroys A and
    // keeps B; passing null destroys A and leaves none.
    if (m_session && m_session != session)
        m_session->destroy();
    m_session = session;
}

SelectionSetEvent::SelectionSetEvent(SelectionMgr* manager, Kr::SelectionSet* set, const Kr::Object* sender)
    : m_manager(manager)
    , m_set(set)
    , m_sender(sender)
{
}

Kr::EventFilter SelectionSetEvent::onFilter() const
{
    return Kr::ObjectEventFilter::make(m_manager);
}

SelectionCommandStartEvent::SelectionCommandStartEvent(SelectionMgr* manager, Kr::SelectionSet* set)
    : m_manager(manager)
    , m_set(set)
{
}

void SelectionCommandStartEvent::commandDefinition(CommandDefinition* definition, Kr::CursorResource* cursor,
                                                   const std::wstring& hint)
{
    // The three values are replaced together, so the last listener to answer wins. Definition and
    // cursor are kept as bare pointers, while the hint is copied.
    m_definition = definition;
    m_cursor = cursor;
    m_hint = hint;
}

SelectionWindowHighlightEvent::SelectionWindowHighlightEvent(SelectionMgr* manager, Kr::SelectionSet* setToHighlight,
                                                             bool show)
    : m_manager(manager)
    , m_set(setToHighlight)
    , m_show(show)
{
}

void SelectionWindowHighlightEvent::showHighlighting(bool show)
{
    // Set even if the value stays the same, so a listener that confirms the default can be told
    // from no answer at all.
    m_explicitlySpecified = true;
    m_show = show;
}

SelectionEventSite::~SelectionEventSite() = default;

SelectionEventSource::SelectionEventSource()
    : UIEventSource(L"SelectionEventSource")
{
}

SelectionEventSource::~SelectionEventSource() = default;

SelectionEventSource& SelectionEventSource::get()
{
    static SelectionEventSource source;
    return source;
}

bool SelectionEventSource::subscribe(SelectionEventSite* site, SelectionMgr* manager)
{
    return Kr::EventSource::subscribe(site, Kr::ObjectEventFilter::make(manager), true);
}

bool SelectionEventSource::subscribe(SelectionEventSite* site, bool verified)
{
    return UIEventSource::subscribe(site, verified);
}

bool SelectionEventSource::unsubscribe(SelectionEventSite* site, SelectionMgr* manager)
{
    // The filter is built anew from the manager, not remembered from `subscribe`, so pass the
    // manager used there.
    return Kr::EventSource::unsubscribe(site, Kr::ObjectEventFilter::make(manager));
}

bool SelectionEventSource::unsubscribe(SelectionEventSite* site)
{
    return Kr::EventSource::unsubscribe(site);
}

void SelectionEventSource::fireSelectionSession(SelectionSessionEvent* event)
{
    Kr::deliver(*this, &SelectionEventSite::selectionSession, event);
}

void SelectionEventSource::fireSelected(SelectionEvent* event)
{
    deliverByTiming(*this, &SelectionEventSite::selectionSelected, event);
}

void SelectionEventSource::fireUnselected(SelectionEvent* event)
{
    deliverByTiming(*this, &SelectionEventSite::selectionUnselected, event);
}

void SelectionEventSource::fireUnselectPermitted(SelectionPermittedQueryEvent* event)
{
    // A throw ends the query, and the listeners after it are not asked.
    Kr::deliver(*this, &SelectionEventSite::selectionUnselectPermitted, event);
}

void SelectionEventSource::fireHighlighted(SelectionEvent* event)
{
    deliverByTiming(*this, &SelectionEventSite::selectionHighlighted, event);
}

void SelectionEventSource::fireUnhighlighted(SelectionEvent* event)
{
    deliverByTiming(*this, &SelectionEventSite::selectionUnhighlighted, event);
}

void SelectionEventSource::fireSelectedSetChanged(SelectionSetEvent* event)
{
    // The set closes every change it began, a listener's throw included: each listener hears the
    // change begin and end, and the first throw goes on once all were told.
    Kr::deliverToEach(*this, &SelectionEventSite::selectionSelectedSetChanged, event);
}

void SelectionEventSource::fireSelectionDragStarted(SelectionCommandStartEvent* event)
{
    Kr::deliver(*this, &SelectionEventSite::selectionDragStarted, event);
}

void SelectionEventSource::fireSelectionDoubleClick(SelectionCommandStartEvent* event)
{
    Kr::deliver(*this, &SelectionEventSite::selectionDoubleClick, event);
}

void SelectionEventSource::fireSelectionWindowHighlight(SelectionWindowHighlightEvent* event)
{
    Kr::deliver(*this, &SelectionEventSite::selectionWindowHighlight, event);
}

SelectionSession::SelectionSession(SelectionMgr* manager, Kr::StrongRef<Kr::LogicalSelection> selection)
    : Kr::SelectionSessionBase(std::move(selection))
    , m_manager(manager)
{
}

SelectionSession::~SelectionSession() = default;

void SelectionSession::state(std::int32_t value)
{
    if (value == m_state)
        return;
    // Stored before the hook runs, so `onStateChanged` sees the new value and setting it again
    // from there returns at once. From 0, `state(2)` stores 2 and notifies; a second `state(2)`
    // does nothing. If the selection is null or invalid the value is stored silently, and
    // repeating it later does not notify either.
    m_state = value;
    if (selection() && selection()->isValid())
        onStateChanged();
}

} // namespace Kv
