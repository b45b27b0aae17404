#pragma once

#include "Foundation/Events/Event.h"
#include "Foundation/Events/EventSource.h"
#include "Model/Selections/Selection.h"

namespace Kr {

class SelectionFilter;
class SelectionFilterContext;

/// An event about one filtering pass: the filter that runs, its context and the selection in
/// hand, which listeners may replace. Its filter names the selection filter, so a site subscribed
/// for one filter hears only that filter's passes.
class KR_PLATFORM_API SelectionFilterEvent : public Event {
    KR_INTERFACE(Kr::SelectionFilterEvent, Event)

public:
    SelectionFilterEvent(SelectionFilter* filter, SelectionFilterContext* context, StrongRef<Selection> selection)
        : m_filter(filter)
        , m_context(context)
        , m_selection(std::move(selection))
    {
    }
    SelectionFilterEvent(const SelectionFilterEvent&) = default;
    SelectionFilterEvent& operator=(const SelectionFilterEvent&) = default;
    ~SelectionFilterEvent() override;

    /// A copy of the event's own class, for delayed delivery. The pass is over by the time a copy
    /// is delivered, so the copy has no context.
    virtual SelectionFilterEvent* clone() const { return withoutContext(new SelectionFilterEvent(*this)); }

    SelectionFilter* selectionFilter() const { return m_filter; }
    /// May be null.
    SelectionFilterContext* selectionFilterContext() const { return m_context; }
    const StrongRef<Selection>& selection() const { return m_selection; }
    void selection(StrongRef<Selection> selection) { m_selection = std::move(selection); }

    EventFilter onFilter() const override;

protected:
    template <class T>
    static T* withoutContext(T* copy)
    {
        copy->m_context = nullptr;
        return copy;
    }

private:
    SelectionFilter* m_filter;
    SelectionFilterContext* m_context;
    StrongRef<Selection> m_selection;
};

/// Asks the listeners whether a candidate that a filter accepted (possibly a morphed form of the
/// original selection) may be kept. Permitted unless a listener says otherwise; a listener may also
/// put another selection in its place. The firer reads the answer after the firing returns.
class KR_PLATFORM_API SecondaryFilteringQueryEvent : public SelectionFilterEvent {
    KR_INTERFACE(Kr::SecondaryFilteringQueryEvent, SelectionFilterEvent)

public:
    SecondaryFilteringQueryEvent(SelectionFilter* filter, SelectionFilterContext* context,
                                 StrongRef<Selection> original, StrongRef<Selection> candidate)
        : SelectionFilterEvent(filter, context, std::move(candidate))
        , m_original(std::move(original))
    {
    }
    SecondaryFilteringQueryEvent(const SecondaryFilteringQueryEvent&) = default;
    SecondaryFilteringQueryEvent& operator=(const SecondaryFilteringQueryEvent&) = default;

    SecondaryFilteringQueryEvent* clone() const override
    {
        return withoutContext(new SecondaryFilteringQueryEvent(*this));
    }

    /// The selection the pass started from.
    const StrongRef<Selection>& originalSelection() const { return m_original; }
    bool permitted() const { return m_permitted; }
    void permitted(bool value) { m_permitted = value; }

private:
    StrongRef<Selection> m_original;
    bool m_permitted = true;
};

/// Subscriber to filtering events; the handler does nothing by default.
class KR_PLATFORM_API SelectionFilterEventSite : public EventSite {
public:
    virtual void selectionFilterEvent(SelectionFilterEvent*) {}

protected:
    SelectionFilterEventSite() = default;
};

/// The one source of filtering events.
class KR_PLATFORM_API SelectionFilterEventSource : public EventSource {
public:
    static SelectionFilterEventSource& get();

    /// For the passes of one filter, or of every filter when it is null.
    bool subscribe(SelectionFilterEventSite* site, const SelectionFilter* filter = nullptr);
    bool unsubscribe(SelectionFilterEventSite* site, const SelectionFilter* filter = nullptr);

    void fireSelectionFilterEvent(SelectionFilterEvent* event);

private:
    SelectionFilterEventSource();
};

} // namespace Kr
