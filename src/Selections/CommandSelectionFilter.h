#pragma once

#include "Common/Export.h"
#include "Model/Selections/SelectionFilter.h"

#include <cstdint>

namespace Kv {

/// The filter a running command puts at the head of its selection state. It tries the command's
/// filters by priority: a pass-through filter that every selection must pass first; an overlayed
/// filter that, while held, decides alone; then the normal filters in push order, each of which
/// may also accept a form of the selection that the command's morpher makes. None of the filters
/// is owned.
class KV_API CommandSelectionFilter : public Kr::EnumerableSelectionFilter {
    KR_INTERFACE(Kv::CommandSelectionFilter, Kr::EnumerableSelectionFilter)

public:
    enum EFlags : std::uint32_t {
        eOverlayedFilterActive = 1,
        eNormalFiltersPresent = 2,
        /// Used by the interactive command's filter: its selection inputs' filters take part.
        eCommandInputFiltersActive = 4,
        ePassThroughFilterActive = 8,
    };

    CommandSelectionFilter();
    ~CommandSelectionFilter() override;

    /// Ignored while an overlayed filter is held.
    void pushOverlayedPrioritySelectionFilter(Kr::SelectionFilter* filter);
    void popOverlayedPrioritySelectionFilter();
    /// Ignored while a pass-through filter is held.
    void pushPassThroughPrioritySelectionFilter(Kr::SelectionFilter* filter);
    void popPassThroughPrioritySelectionFilter();
    /// A filter already pushed stays where it is.
    void pushNormalPrioritySelectionFilter(Kr::SelectionFilter* filter);
    void popNormalPrioritySelectionFilter(Kr::SelectionFilter* filter);

    std::uint32_t flags() const { return m_flags; }
    Kr::SelectionFilter* overlayedFilter() const { return m_overlayedFilter; }
    Kr::SelectionFilter* passThroughFilter() const { return m_passThroughFilter; }
    const Kr::SelectionFilterList& normalPriorityFilters() const { return m_normalFilters; }

    /// False for null; true when no pass-through filter is active, else whether it accepts.
    bool selectionHandledByPassThroughFilter(const Kr::StrongRef<Kr::Selection>& selection,
                                             Kr::SelectionFilterContext* context);

    /// Whether the active command's morpher can turn SELECTION into something FILTER (or, for a
    /// composite, one of its children) accepts. Unless CHECKDELAYED finds a lazy morpher, the
    /// morph is made and its result stored in MORPHED (null when the morph gave the selection
    /// itself). A failed morph is shown as an alert of the active session and answers false.
    static bool canMorphedSelectionBeFiltered(const Kr::StrongRef<Kr::Selection>& selection,
                                              Kr::StrongRef<Kr::Selection>& morphed, Kr::SelectionFilter* filter,
                                              bool checkDelayed);

protected:
    bool isAllowedByContext(std::uint32_t mask) const { return (m_flags & mask) == mask; }
    void setFlags(std::uint32_t flags) { m_flags = flags; }

    /// The priority filtering; HANDLED is false when no filter took a decision.
    Kr::StrongRef<Kr::Selection> tryFilters(const Kr::StrongRef<Kr::Selection>& selection,
                                            Kr::SelectionFilterContext* context, bool& handled);

    Kr::StrongRef<Kr::Selection> onFilter(const Kr::StrongRef<Kr::Selection>& selection,
                                          Kr::SelectionFilterContext* context) override;
    void onGetChildSelectionFilters(Kr::SelectionFilterList& filters) const override;
    /// Children that a subclass adds after the normal filters; none here.
    virtual void addExtraChildSelectionFilters(Kr::SelectionFilterList&) const {}
    /// True lets the subclass decide instead of the normal filters; false here.
    virtual bool shouldSelCmdInputHandleSelByPassingNormPrtyFilter(const Kr::StrongRef<Kr::Selection>&,
                                                                   Kr::SelectionFilterContext*)
    {
        return false;
    }

    /// Asks the listeners whether CANDIDATE may stand for SELECTION; the selection to keep, or null.
    Kr::StrongRef<Kr::Selection> secondaryFilteringQuery(Kr::SelectionFilter* filter,
                                                         Kr::SelectionFilterContext* context,
                                                         const Kr::StrongRef<Kr::Selection>& selection,
                                                         const Kr::StrongRef<Kr::Selection>& candidate);

private:
    Kr::SelectionFilterList m_normalFilters;
    std::uint32_t m_flags = 0;
    Kr::SelectionFilter* m_overlayedFilter = nullptr;
    Kr::SelectionFilter* m_passThroughFilter = nullptr;
};

} // namespace Kv
