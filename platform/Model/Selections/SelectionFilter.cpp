/*
 * Puts a candidate selection to a filter and then to that filter's listeners, and keeps
 * process-wide tables of filters and categories by name. A candidate must pass the enabled check,
 * then the subclass's `onFilter`, then a query event whose final state is the answer. One context
 * goes to both `onFilter` and the event, so they share the state of the pass. The filter table
 * holds plain pointers, which is why a filter's destructor takes its own entries out.
 */
#include "Model/Selections/SelectionFilter.h"

#include "Foundation/Events/Deliver.h"
#include "Model/Selections/SelectionFilterEvents.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <unordered_set>

namespace Kr {

SelectionFilterContext::~SelectionFilterContext()
{
    // The latest picks are the likeliest to be still in the cache after a long pass; going from
    // the oldest, each release would meet a line that the pass has already pushed out.
    while (!m_accepted.empty())
        m_accepted.pop_back();
}

void SelectionFilterContext::addAcceptedSelection(const StrongRef<Selection>& selection)
{
    // A null is dropped here, so readers of `acceptedSelections` meet no null added through this
    // method.
    if (selection)
        m_accepted.push_back(selection);
}

SelectionFilter::~SelectionFilter()
{
    // Without this, `findFilter` could return a pointer to a destroyed filter.
    SelectionFilterFinder::unregisterFilter(this);
}

StrongRef<Selection> SelectionFilter::filter(const StrongRef<Selection>& selection)
{
    SelectionFilterContext context;
    return filter(selection, &context);
}

StrongRef<Selection> SelectionFilter::filter(const StrongRef<Selection>& selection, SelectionFilterContext* context)
{
    if (!selection || !onIsEnabled())
        return {};
    // Declared at function scope because `onFilter` and the event both hold its address; what is
    // accepted into it goes when the call returns.
    SelectionFilterContext fallback;
    if (!context)
        context = &fallback;
    auto result = onFilter(selection, context);
    // Listeners hear only of candidates the filter accepted, so they cannot turn its refusal into
    // an acceptance.
    if (!result)
        return {};
    SecondaryFilteringQueryEvent query(this, context, selection, result);
    SelectionFilterEventSource::get().fireSelectionFilterEvent(&query);
    // Read from the event, not from `result`, since a listener may have put another selection in
    // its place.
    return query.permitted() ? query.selection() : StrongRef<Selection>();
}

SelectionFilter* EnumerableSelectionFilter::getPrioritySelectionFilter() const
{
    SelectionFilterList priority;
    onGetPrioritySelectionFilters(priority);
    const auto first = std::find_if(priority.begin(), priority.end(), [](auto* filter) { return filter != nullptr; });
    return first == priority.end() ? nullptr : *first;
}

std::vector<SelectionCategory*>
EnumerableSelectionFilter::getSortedSelectionCategories(const SelectionFilterList& filters)
{
    std::vector<SelectionCategory*> categories;
    std::unordered_set<const SelectionFilter*> seen;
    // Reversed, as are the children below, because the stack pops from the back. For filters A, B
    // where A has children C, D, the visits run A, C, D, B.
    SelectionFilterList pending(filters.rbegin(), filters.rend());
    while (!pending.empty()) {
        auto* filter = pending.back();
        pending.pop_back();
        // Composites may share children or, by mistake, hold themselves.
        if (!filter || !seen.insert(filter).second)
            continue;
        auto* enumerable = Kr::queryInterface<EnumerableSelectionFilter>(filter);
        if (!enumerable)
            continue;
        if (auto* category = enumerable->selectionCategory();
            category && std::find(categories.begin(), categories.end(), category) == categories.end())
            categories.push_back(category);
        SelectionFilterList children;
        enumerable->getChildSelectionFilters(children);
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    std::sort(categories.begin(), categories.end(), [](auto* a, auto* b) { return a->name() < b->name(); });
    return categories;
}

SelectionCategory* SelectionCategory::find(const std::string& name)
{
    static std::mutex mutex;
    // Never destroyed: filters held by statics name their categories until the end.
    static auto* categories = new std::map<std::string, SelectionCategory, std::less<>>;
    std::lock_guard lock(mutex);
    auto found = categories->find(name);
    // Map nodes stay put on later insertions, so the returned address holds after the lock is
    // released. Lookup and insertion share one lock, so two threads asking for a new name get the
    // same object.
    if (found == categories->end())
        found = categories->emplace(name, SelectionCategory(name)).first;
    return &found->second;
}

namespace {
std::map<const UniqueString*, SelectionFilter*>& namedFilters()
{
    // Never freed, so a filter destroyed during static teardown can still unregister.
    static auto* filters = new std::map<const UniqueString*, SelectionFilter*>;
    return *filters;
}
} // namespace

SelectionFilter* SelectionFilterFinder::findFilter(const UniqueString* name)
{
    // Keys compare by address, not by text.
    const auto found = namedFilters().find(name);
    return found == namedFilters().end() ? nullptr : found->second;
}

void SelectionFilterFinder::registerFilter(const UniqueString* name, SelectionFilter* filter)
{
    if (!name)
        return;
    // A null filter frees the name; a filter already there is replaced but keeps its other names.
    if (filter)
        namedFilters()[name] = filter;
    else
        namedFilters().erase(name);
}

void SelectionFilterFinder::unregisterFilter(const SelectionFilter* filter)
{
    // The table is keyed by name, so finding a filter's entries takes a full scan.
    std::erase_if(namedFilters(), [filter](const auto& entry) { return entry.second == filter; });
}

SelectionFilterEvent::~SelectionFilterEvent() = default;

EventFilter SelectionFilterEvent::onFilter() const
{
    return ObjectEventFilter::make(m_filter);
}

SelectionFilterEventSource::SelectionFilterEventSource()
    : EventSource("SelectionFilterEventSource")
{
}

SelectionFilterEventSource& SelectionFilterEventSource::get()
{
    static SelectionFilterEventSource source;
    return source;
}

bool SelectionFilterEventSource::subscribe(SelectionFilterEventSite* site, const SelectionFilter* filter)
{
    return EventSource::subscribe(site, ObjectEventFilter::make(filter));
}

bool SelectionFilterEventSource::unsubscribe(SelectionFilterEventSite* site, const SelectionFilter* filter)
{
    return EventSource::unsubscribe(site, ObjectEventFilter::make(filter));
}

void SelectionFilterEventSource::fireSelectionFilterEvent(SelectionFilterEvent* event)
{
    // Listeners work on the caller's own event object, which is how `filter` sees their verdict
    // afterwards.
    deliver(*this, &SelectionFilterEventSite::selectionFilterEvent, event);
}

} // namespace Kr
