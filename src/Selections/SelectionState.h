#pragma once

#include "Common/Export.h"
#include "Common/Lifetime.h"
#include "Selections/CommandSelectionFilter.h"
#include "Selections/CompositeSelectionFilter.h"

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

namespace Kr {
class SelectionSet;
} // namespace Kr

namespace Kv {

class CommandBase;
class InteractiveCommandBase;
class SelectionMgr;
class SelectionState;

/// The active filter of a selection state: an OR of the state's active filters, whose result the
/// running command of the state's session may still replace or refuse (`CommandBase::filterSelection`).
class KV_API SelectionStateFilter : public CompositeSelectionFilter {
public:
    explicit SelectionStateFilter(SelectionState* state);
    ~SelectionStateFilter() override;

    SelectionState* selectionState() const { return m_state; }

protected:
    Kr::StrongRef<Kr::Selection> onFilter(const Kr::StrongRef<Kr::Selection>& selection,
                                          Kr::SelectionFilterContext* context) override;

private:
    SelectionState* m_state;
};

/// One layer of a selection manager's state stack. Its filters decide what the session's highlight
/// and selection sets may hold and what the user may pick while it is on top.
///
/// The active filter holds the state's active selection filters (at first the any-selection
/// filter, so a fresh state passes everything); the effective filter is an OR of the filters a
/// subclass adds and the active filter, and is what selections are judged by. Neither composite
/// owns its children: the active filters belong to whoever supplied them. A state is inactive,
/// passing nothing, until `initializeSelectionState` runs.
///
/// A state deleted inside one of its own calls that reach a listener (`Kv::Lifetime`) is freed when
/// that call returns.
class KV_API SelectionState : public Lifetime {
public:
    SelectionMgr* selectionManager() const { return m_manager; }
    SelectionStateFilter* activeFilter() const { return &m_activeFilter; }
    CompositeSelectionFilter* effectiveFilter() const { return &m_effectiveFilter; }

    /// Whether a change of the filters removes from the sets what no longer passes.
    void filtersRetroactive(bool retroactive) { m_filtersRetroactive = retroactive; }
    bool filtersRetroactive() const { return m_filtersRetroactive; }

    int selectionIndex() const { return 0; }

    bool isWindowSelectionPermitted() const { return onIsWindowSelectionPermitted(); }
    bool filterClosestOnly() const { return onFilterClosestOnly(); }
    bool replacesCurrentSelection() const { return onReplacesCurrentSelection(); }

    /// Builds the effective filter; the state is inactive until then.
    void initializeSelectionState();
    void activeSelectionFilters(std::vector<Kr::SelectionFilter*>& filters) const;
    /// The filters become the active ones (an empty list lets nothing pass). With FILTERNOW, and
    /// while the filters are retroactive, the highlight and current selection sets lose what no
    /// longer passes.
    void replaceActiveSelectionFilters(const std::vector<Kr::SelectionFilter*>& filters, bool filterNow);
    /// Whether any active filter is set.
    bool selectionEnabled() const;

    /// Each lock empties the highlight set; client libraries consult `isLocked`. Unbalanced
    /// unlocks leave the count at 0.
    void lockSelections();
    void unlockSelections();
    bool isLocked() const { return m_lockCount > 0; }

protected:
    explicit SelectionState(SelectionMgr* manager);
    SelectionState(const SelectionState&) = delete;
    SelectionState& operator=(const SelectionState&) = delete;

public:
    /// Deleted by the manager when popped or when the manager dies.
    ~SelectionState() override;
    void operator delete(SelectionState* state, std::destroying_delete_t) { deleteByRetiring(*state); }

protected:
    bool onRetire(bool deferred) override;
    virtual bool onIsWindowSelectionPermitted() const { return false; }
    virtual bool onFilterClosestOnly() const { return false; }
    virtual bool onReplacesCurrentSelection() const { return false; }
    /// Filters that take part in the effective filter beside the active one.
    virtual void onActivateGetEffectiveSelectionFilters(std::vector<Kr::SelectionFilter*>&) {}

private:
    friend class SelectionMgr;

    void activate();
    /// While the filters are retroactive, drops from the highlight and current selection sets what
    /// no longer passes.
    void filterSets();
    void removeInvalidSelections(Kr::SelectionSet* set);

    SelectionMgr* m_manager;
    // Held in place: a state is made and dropped by every command that runs. Filters are handed
    // out as plain pointers, never owned by whoever takes them.
    mutable SelectionStateFilter m_activeFilter;
    mutable CompositeSelectionFilter m_effectiveFilter;
    bool m_filtersRetroactive = true;
    std::int32_t m_lockCount = 0;
};

/// The state a running command pushes: its active filter is the command's selection filter, in
/// which the command arranges its own filters by priority while it runs. A command makes it with
/// `makeSelectionState`, calls `initFilters` and pushes it; the manager owns it from then on.
class KV_API CommandSelectionState : public SelectionState {
public:
    ~CommandSelectionState() override;

    /// Forward to the active command selection filter; nothing when the first active filter is of
    /// another kind.
    void pushNormalPriorityFilter(Kr::SelectionFilter* filter);
    void popNormalPriorityFilter(Kr::SelectionFilter* filter);
    void pushOverlayedPriorityFilter(Kr::SelectionFilter* filter);
    void popOverlayedPriorityFilter();
    void pushPassThroughPriorityFilter(Kr::SelectionFilter* filter);
    void popPassThroughPriorityFilter();

    /// Whether a selection input already took the selection during the running revalidation pass.
    bool handedOver(const Kr::StrongRef<Kr::Selection>& selection) const;

protected:
    friend class CommandBase;
    friend class CommandSelection;
    friend class InteractiveCommandBase;

    /// With a command selection filter of its own.
    explicit CommandSelectionState(SelectionMgr* manager);
    /// Takes ownership of FILTER.
    CommandSelectionState(SelectionMgr* manager, CommandSelectionFilter* filter);

    /// Initialises the state with the command selection filter as its only active filter.
    void initFilters();
    CommandSelectionFilter* getCommandSelectionFilter() const { return m_commandFilter; }
    /// The first active filter when it is a command selection filter, else null.
    CommandSelectionFilter* getActiveCommandSelectionFilter() const;

    /// The selections handed to selection inputs in the running revalidation pass.
    void addHandedOver(const Kr::StrongRef<Kr::Selection>& selection);
    /// Gives the selection back to the pass: the input it was handed to went without taking it.
    void removeHandedOver(const Kr::StrongRef<Kr::Selection>& selection);
    void clearHandedOver();

    /// HOLDER, the command's pointer to the state, reads null from the moment the state goes, also
    /// when a client pops or removes it through the manager. Null lets go; a holder that goes first
    /// lets go before.
    void heldBy(CommandSelectionState** holder) { m_holder = holder; }
    bool onRetire(bool deferred) override;

private:
    CommandSelectionState** m_holder = nullptr;
    std::unordered_set<Kr::StrongRef<Kr::Selection>> m_handedOver;
    // The filter given to the state, or the state's own one held in place.
    std::unique_ptr<CommandSelectionFilter> m_givenFilter;
    CommandSelectionFilter m_ownFilter;
    CommandSelectionFilter* m_commandFilter;
};

} // namespace Kv
