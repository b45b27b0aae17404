#pragma once

#include "Common/Export.h"
#include "Model/Selections/SelectionFilter.h"

#include <cstdint>
#include <memory>
#include <utility>

namespace Kv {

/// Combines child filters by one logic. Children are kept in order, each at most once, and are not
/// owned. With no child nothing passes, whatever the logic.
class KV_API CompositeSelectionFilter : public Kr::EnumerableSelectionFilter {
    KR_INTERFACE(Kv::CompositeSelectionFilter, Kr::EnumerableSelectionFilter)

public:
    enum ECompositeSelectionFilterLogic : std::int32_t {
        /// The first child that accepts decides.
        eOr = 0,
        /// Every child must accept the same object; the first child's result is kept.
        eAnd = 1,
        /// Each child filters the previous child's result.
        ePipeline = 2,
    };

    explicit CompositeSelectionFilter(ECompositeSelectionFilterLogic logic = eOr);
    ~CompositeSelectionFilter() override;

    static std::unique_ptr<CompositeSelectionFilter> make(ECompositeSelectionFilterLogic logic);
    /// A composite with the children and logic of OTHER; an empty OR composite for null.
    static std::unique_ptr<CompositeSelectionFilter> make(const CompositeSelectionFilter* other);

    ECompositeSelectionFilterLogic logic() const { return m_logic; }

    /// A child already present stays where it is; otherwise FILTER goes first with ATFRONT, last
    /// without.
    void add(Kr::SelectionFilter* filter, bool atFront = false);
    /// Erases a direct child; when FILTER is not one, removes it from every nested composite.
    void remove(const Kr::SelectionFilter* filter);
    void clear() { m_filters.clear(); }
    bool contains(const Kr::SelectionFilter* filter) const;
    /// The children become FILTERS, as given.
    void replace(const Kr::SelectionFilterList& filters) { m_filters = filters; }
    void replace(Kr::SelectionFilterList&& filters) { m_filters = std::move(filters); }
    void selectionFilters(Kr::SelectionFilterList& filters) const { filters = m_filters; }
    const Kr::SelectionFilterList& selectionFilters() const { return m_filters; }

protected:
    Kr::StrongRef<Kr::Selection> onFilter(const Kr::StrongRef<Kr::Selection>& selection,
                                          Kr::SelectionFilterContext* context) override;
    void onGetChildSelectionFilters(Kr::SelectionFilterList& filters) const override;
    /// The priority filter of each enumerable child that has one.
    void onGetPrioritySelectionFilters(Kr::SelectionFilterList& filters) const override;

private:
    Kr::StrongRef<Kr::Selection> filterOr(const Kr::StrongRef<Kr::Selection>& selection,
                                          Kr::SelectionFilterContext* context);
    Kr::StrongRef<Kr::Selection> filterAnd(const Kr::StrongRef<Kr::Selection>& selection,
                                           Kr::SelectionFilterContext* context);
    Kr::StrongRef<Kr::Selection> filterPipeline(const Kr::StrongRef<Kr::Selection>& selection,
                                                Kr::SelectionFilterContext* context);

    Kr::SelectionFilterList m_filters;
    ECompositeSelectionFilterLogic m_logic;
};

/// Passes every selection unchanged; the first active filter of every selection state. One
/// instance for the process.
class KV_API AnySelectionFilter : public Kr::SelectionFilter {
    KR_INTERFACE(Kv::AnySelectionFilter, Kr::SelectionFilter)

public:
    static Kr::SelectionFilter* get();

protected:
    AnySelectionFilter() = default;
    ~AnySelectionFilter() override;

    Kr::StrongRef<Kr::Selection> onFilter(const Kr::StrongRef<Kr::Selection>& selection,
                                          Kr::SelectionFilterContext* context) override;
};

} // namespace Kv
