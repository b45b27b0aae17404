/*
 * Joins several filters into one that answers by OR, AND or pipeline. onFilter picks the routine
 * for the logic set at construction, and each routine walks a copy of the child list, so a child
 * may add or remove filters while it runs. The copy holds only raw pointers: a child removed
 * during the walk is still asked, and must not be freed before the walk ends. The enumeration
 * methods let callers look through the composite at its children, and AnySelectionFilter is the
 * filter that refuses nothing.
 */
#include "Selections/CompositeSelectionFilter.h"

#include <algorithm>

namespace Kv {

CompositeSelectionFilter::CompositeSelectionFilter(ECompositeSelectionFilterLogic logic)
    : m_logic(logic)
{
}

CompositeSelectionFilter::~CompositeSelectionFilter() = default;

std::unique_ptr<CompositeSelectionFilter> CompositeSelectionFilter::make(ECompositeSelectionFilterLogic logic)
{
    return std::make_unique<CompositeSelectionFilter>(logic);
}

// The copy has its own list but shares the child filters, so later adds and removes on one
// composite don't show in the other.
std::unique_ptr<CompositeSelectionFilter> CompositeSelectionFilter::make(const CompositeSelectionFilter* other)
{
    if (!other)
        return make(eOr);
    auto copy = make(other->m_logic);
    copy->m_filters = other->m_filters;
    return copy;
}

void CompositeSelectionFilter::add(Kr::SelectionFilter* filter, bool atFront)
{
    // Only direct children are compared, so a filter that sits inside a nested composite can still
    // be added here.
    if (contains(filter))
        return;
    if (atFront)
        m_filters.insert(m_filters.begin(), filter);
    else
        m_filters.push_back(filter);
}

void CompositeSelectionFilter::remove(const Kr::SelectionFilter* filter)
{
    const auto direct = std::find(m_filters.begin(), m_filters.end(), filter);
    if (direct != m_filters.end()) {
        m_filters.erase(direct);
        return;
    }
    // The search goes down only when there is no direct match, and each nested composite applies
    // the same rule. A filter held both here and in a nested composite therefore needs two calls
    // to vanish from both.
    for (Kr::SelectionFilter* child : Kr::SelectionFilterList(m_filters))
        if (auto* composite = Kr::queryInterface<CompositeSelectionFilter>(child))
            composite->remove(filter);
}

bool CompositeSelectionFilter::contains(const Kr::SelectionFilter* filter) const
{
    return std::find(m_filters.begin(), m_filters.end(), filter) != m_filters.end();
}

Kr::StrongRef<Kr::Selection> CompositeSelectionFilter::onFilter(const Kr::StrongRef<Kr::Selection>& selection,
                                                                Kr::SelectionFilterContext* context)
{
    switch (m_logic) {
    case eOr: return filterOr(selection, context);
    case eAnd: return filterAnd(selection, context);
    case ePipeline: return filterPipeline(selection, context);
    }
    // Reached only if m_logic holds a value outside the enumeration; nothing passes then.
    return {};
}

Kr::StrongRef<Kr::Selection> CompositeSelectionFilter::filterOr(const Kr::StrongRef<Kr::Selection>& selection,
                                                                Kr::SelectionFilterContext* context)
{
    // A child may change the children while it filters, so walk a copy.
    for (Kr::SelectionFilter* child : Kr::SelectionFilterList(m_filters))
        if (auto result = child->filter(selection, context))
            return result;
    return {};
}

// Each child gets the original selection, unlike in the pipeline. With results on targets X, X and
// Y the third child breaks the match and nothing passes; with X, X and X the first result is
// returned.
Kr::StrongRef<Kr::Selection> CompositeSelectionFilter::filterAnd(const Kr::StrongRef<Kr::Selection>& selection,
                                                                 Kr::SelectionFilterContext* context)
{
    const Kr::SelectionFilterList children(m_filters);
    if (children.empty())
        return {};
    auto candidate = children.front()->filter(selection, context);
    if (!candidate)
        return {};
    for (std::size_t i = 1; i < children.size(); ++i) {
        const auto result = children[i]->filter(selection, context);
        if (!result || result->target() != candidate->target())
            return {};
    }
    return candidate;
}

Kr::StrongRef<Kr::Selection> CompositeSelectionFilter::filterPipeline(const Kr::StrongRef<Kr::Selection>& selection,
                                                                      Kr::SelectionFilterContext* context)
{
    const Kr::SelectionFilterList children(m_filters);
    if (children.empty())
        return {};
    // Starts with the input and is replaced by each result in turn, so the order of the children
    // matters. The first null ends the walk, and no later child is handed a null.
    Kr::StrongRef<Kr::Selection> current = selection;
    for (Kr::SelectionFilter* child : children) {
        current = child->filter(current, context);
        if (!current)
            return {};
    }
    return current;
}

void CompositeSelectionFilter::onGetChildSelectionFilters(Kr::SelectionFilterList& filters) const
{
    filters.insert(filters.end(), m_filters.begin(), m_filters.end());
}

void CompositeSelectionFilter::onGetPrioritySelectionFilters(Kr::SelectionFilterList& filters) const
{
    for (Kr::SelectionFilter* child : m_filters)
        if (auto* enumerable = Kr::queryInterface<Kr::EnumerableSelectionFilter>(child))
            if (Kr::SelectionFilter* priority = enumerable->getPrioritySelectionFilter())
                filters.push_back(priority);
}

AnySelectionFilter::~AnySelectionFilter() = default;

Kr::SelectionFilter* AnySelectionFilter::get()
{
    // Built on the first call, which the language makes safe across threads, and kept until the
    // process ends, so callers may hold the pointer without owning it.
    static AnySelectionFilter instance;
    return &instance;
}

Kr::StrongRef<Kr::Selection> AnySelectionFilter::onFilter(const Kr::StrongRef<Kr::Selection>& selection,
                                                          Kr::SelectionFilterContext*)
{
    return selection;
}

} // namespace Kv
