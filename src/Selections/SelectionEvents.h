#pragma once

// The selection event family: what happens to the selection of an asset session. The manager's
// set handlers fire the highlight, select, set-change and unselect-permitted events; the host's
// libraries fire the rest.

#include "Common/Export.h"
#include "Foundation/Events/Event.h"
#include "Foundation/Events/EventSource.h"
#include "Model/Selections/SelectionMorpher.h"
#include "Selections/UIEventSource.h"

#include <cstdint>
#include <string>

namespace Kr {
class CursorResource;
class LogicalSelection;
class Selection;
class SelectionSet;
} // namespace Kr

namespace Kv {

class CommandDefinition;
class SelectionMgr;
class SelectionSession;

/// A selection highlighted, unhighlighted, selected or unselected by a manager's sets. The
/// selection refers to the firer's reference; a copy keeps a counted reference of its own, so a
/// delayed copy keeps the selection alive.
class KV_API SelectionEvent : public Kr::Event {
public:
    SelectionEvent(SelectionMgr* manager, const Kr::StrongRef<Kr::Selection>& selection);
    SelectionEvent(const SelectionEvent& other);
    SelectionEvent& operator=(const SelectionEvent& other);
    ~SelectionEvent() override;

    virtual SelectionEvent* clone() const { return new SelectionEvent(*this); }

    SelectionMgr* selectionManager() const { return m_manager; }
    const Kr::StrongRef<Kr::Selection>& selection() const { return *m_selection; }

    /// For the manager's subscriptions.
    Kr::EventFilter onFilter() const override;

private:
    SelectionMgr* m_manager;
    /// Empty unless the event is a copy.
    Kr::StrongRef<Kr::Selection> m_held;
    const Kr::StrongRef<Kr::Selection>* m_selection;
};

/// Asks whether a selection may leave the selection set; a listener refuses with `permitted(false)`.
class KV_API SelectionPermittedQueryEvent : public SelectionEvent {
public:
    using SelectionEvent::SelectionEvent;

    SelectionPermittedQueryEvent* clone() const override { return new SelectionPermittedQueryEvent(*this); }

    bool permitted() const { return m_permitted; }
    void permitted(bool value) { m_permitted = value; }

private:
    bool m_permitted = true;
};

/// A selection in progress, for which a listener may supply its own session object. The event
/// does not own the session it ends with; the firer takes it.
class KV_API SelectionSessionEvent : public SelectionEvent {
public:
    using SelectionEvent::SelectionEvent;

    SelectionSessionEvent* clone() const override { return new SelectionSessionEvent(*this); }

    SelectionSession* selectionSession() const { return m_session; }
    /// Destroys a different session held so far, then holds SESSION.
    void overrideSelectionSession(SelectionSession* session);

private:
    SelectionSession* m_session = nullptr;
};

/// The selected set has changed (timing 1 before, 2 after); SENDER is who asked for the change. Each
/// listener hears both, whatever another throws out of either (`Kr::deliverToEach`), as it hears the
/// news that a selection was selected, unselected, highlighted or unhighlighted (timing after); the
/// other selection events, and those before a selection's change, stop at a listener's throw, which
/// goes on.
class KV_API SelectionSetEvent : public Kr::Event {
public:
    SelectionSetEvent(SelectionMgr* manager, Kr::SelectionSet* set, const Kr::Object* sender);

    SelectionMgr* selectionManager() const { return m_manager; }
    Kr::SelectionSet* selectionSet() const { return m_set; }
    const Kr::Object* sender() const { return m_sender; }

    Kr::EventFilter onFilter() const override;

private:
    SelectionMgr* m_manager;
    Kr::SelectionSet* m_set;
    const Kr::Object* m_sender;
};

/// A drag started on, or a double click made on, the selection: listeners name the command to
/// start, its cursor and its hover hint.
class KV_API SelectionCommandStartEvent : public Kr::Event {
public:
    SelectionCommandStartEvent(SelectionMgr* manager, Kr::SelectionSet* set);

    SelectionMgr* selectionManager() const { return m_manager; }
    Kr::SelectionSet* selectionSet() const { return m_set; }
    CommandDefinition* commandDefinition() const { return m_definition; }
    void commandDefinition(CommandDefinition* definition, Kr::CursorResource* cursor, const std::wstring& hint);
    Kr::CursorResource* cursorOnHover() const { return m_cursor; }
    const std::wstring& hintOnHover() const { return m_hint; }

private:
    SelectionMgr* m_manager;
    Kr::SelectionSet* m_set;
    CommandDefinition* m_definition = nullptr;
    Kr::CursorResource* m_cursor = nullptr;
    std::wstring m_hint;
};

/// The candidates of a window selection; listeners decide whether they are shown highlighted.
class KV_API SelectionWindowHighlightEvent : public Kr::Event {
public:
    SelectionWindowHighlightEvent(SelectionMgr* manager, Kr::SelectionSet* setToHighlight, bool show = true);

    SelectionMgr* selectionManager() const { return m_manager; }
    Kr::SelectionSet* selectionSetToHighlight() const { return m_set; }
    bool isShowHighlightExplictlySpecified() const { return m_explicitlySpecified; }
    bool shouldShowHighlight() const { return m_show; }
    /// Also marks the decision as explicitly specified.
    void showHighlighting(bool show);

private:
    SelectionMgr* m_manager;
    Kr::SelectionSet* m_set;
    bool m_explicitlySpecified = false;
    bool m_show;
};

/// Subscriber to selection events; every handler does nothing by default.
class KV_API SelectionEventSite : public Kr::EventSite {
public:
    ~SelectionEventSite() override;

    virtual void selectionSession(SelectionSessionEvent*) {}
    virtual void selectionSelected(SelectionEvent*) {}
    virtual void selectionUnselected(SelectionEvent*) {}
    virtual void selectionUnselectPermitted(SelectionPermittedQueryEvent*) {}
    virtual void selectionHighlighted(SelectionEvent*) {}
    virtual void selectionUnhighlighted(SelectionEvent*) {}
    virtual void selectionSelectedSetChanged(SelectionSetEvent*) {}
    virtual void selectionDragStarted(SelectionCommandStartEvent*) {}
    virtual void selectionDoubleClick(SelectionCommandStartEvent*) {}
    virtual void selectionWindowHighlight(SelectionWindowHighlightEvent*) {}

protected:
    SelectionEventSite() = default;
    SelectionEventSite(const SelectionEventSite&) = default;
    SelectionEventSite& operator=(const SelectionEventSite&) = default;
};

/// The one source of selection events ("SelectionEventSource"). Answers reach the firer only when
/// delivery was immediate, on the user-interface thread; the event stays the caller's.
class KV_API SelectionEventSource : public UIEventSource {
public:
    /// Made on first use from any thread; lives until unload.
    static SelectionEventSource& get();

    ~SelectionEventSource() override;

    /// For the events of one manager only.
    bool subscribe(SelectionEventSite* site, SelectionMgr* manager);
    bool subscribe(SelectionEventSite* site, bool verified = false);
    bool unsubscribe(SelectionEventSite* site, SelectionMgr* manager);
    bool unsubscribe(SelectionEventSite* site);

    void fireSelectionSession(SelectionSessionEvent* event);
    void fireSelected(SelectionEvent* event);
    void fireUnselected(SelectionEvent* event);
    void fireUnselectPermitted(SelectionPermittedQueryEvent* event);
    void fireHighlighted(SelectionEvent* event);
    void fireUnhighlighted(SelectionEvent* event);
    void fireSelectedSetChanged(SelectionSetEvent* event);
    void fireSelectionDragStarted(SelectionCommandStartEvent* event);
    void fireSelectionDoubleClick(SelectionCommandStartEvent* event);
    void fireSelectionWindowHighlight(SelectionWindowHighlightEvent* event);

private:
    SelectionEventSource();
};

/// What a selection manager keeps while one selection exists. Subclasses of the host's libraries
/// react to state changes; the library only stores the state. End it with `destroy`.
class KV_API SelectionSession : public Kr::SelectionSessionBase {
    KR_INTERFACE(Kv::SelectionSession, Kr::SelectionSessionBase)

public:
    SelectionMgr* selectionManager() const { return m_manager; }
    std::int32_t state() const { return m_state; }
    /// Calls `onStateChanged` when the value changes while the selection is valid.
    void state(std::int32_t value);

protected:
    SelectionSession(SelectionMgr* manager, Kr::StrongRef<Kr::LogicalSelection> selection);
    ~SelectionSession() override;

    virtual void onStateChanged() = 0;

private:
    SelectionMgr* m_manager;
    std::int32_t m_state = 0;
};

} // namespace Kv
