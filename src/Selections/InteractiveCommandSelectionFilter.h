#pragma once

#include "Common/Export.h"
#include "Common/Notification.h"
#include "Common/StateChangeNotifyUtil.h"
#include "Selections/CommandSelectionFilter.h"
#include "Selections/SelectionState.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Kr {
class SelectionSet;
} // namespace Kr

namespace Kv {

class InteractiveCommandBase;
class SelectionCommandInput;

/// The command selection filter of an interactive command. Beside the command's own priority
/// filters it holds the required filter of each of the command's selection inputs: a selection
/// that an input already holds goes to those filters rather than to the command's, and picks the
/// command's filters refuse may still go to an input. `lockCommandInputSelections` takes the
/// inputs' filters out of play until `unlockCommandInputSelections`.
///
/// The command is found through the first input pushed and is not owned.
class KV_API InteractiveCommandSelectionFilter : public CommandSelectionFilter {
    KR_INTERFACE(Kv::InteractiveCommandSelectionFilter, CommandSelectionFilter)

public:
    InteractiveCommandSelectionFilter();
    ~InteractiveCommandSelectionFilter() override;

    /// Adds the input's required filter (once) and lets input filters act.
    void pushCommandInputSelectionFilter(SelectionCommandInput* input);
    /// Removes the input's required filter; input filters stay active.
    void popCommandInputSelectionFilter(SelectionCommandInput* input);
    void lockCommandInputSelections();
    /// Lets the input filters act again after a lock; nothing without one. Other flags stay as
    /// they are now.
    void unlockCommandInputSelections();

    bool filterClosestOnly() const;
    bool isWindowSelectionPermitted() const;
    bool replacesCurrentSelection() const;

    InteractiveCommandBase* command() const { return m_command; }
    const Kr::SelectionFilterList& commandInputFilters() const { return m_inputFilters; }

protected:
    Kr::StrongRef<Kr::Selection> onFilter(const Kr::StrongRef<Kr::Selection>& selection,
                                          Kr::SelectionFilterContext* context) override;
    void onGetPrioritySelectionFilters(Kr::SelectionFilterList& filters) const override;
    void addExtraChildSelectionFilters(Kr::SelectionFilterList& filters) const override;
    bool shouldSelCmdInputHandleSelByPassingNormPrtyFilter(const Kr::StrongRef<Kr::Selection>& selection,
                                                           Kr::SelectionFilterContext* context) override;

private:
    /// The selection inputs of the command's input set, in the set's order.
    std::vector<SelectionCommandInput*> selectionInputs() const;
    std::vector<SelectionCommandInput*> enabledSelectionInputs() const;

    std::uint32_t m_savedFlags = 0;
    Kr::SelectionFilterList m_inputFilters;
    InteractiveCommandBase* m_command = nullptr;
};

/// The selection state of an interactive command: a command selection state around an interactive
/// command selection filter, whose picking preferences come from the command's selection inputs.
/// Companions may add effective filters through `effectiveFiltersNotification`.
class KV_API InteractiveCommandSelectionState : public ScNotifier, public CommandSelectionState {
public:
    using EffectiveFiltersNotification = Notification<Kr::SelectionFilterList&>;

    /// With its companions made.
    explicit InteractiveCommandSelectionState(SelectionMgr* manager);
    ~InteractiveCommandSelectionState() override;
    void operator delete(InteractiveCommandSelectionState* state, std::destroying_delete_t)
    {
        deleteByRetiring(*state);
    }

    void lockCommandInputSelections();
    void unlockCommandInputSelections();
    /// Pushes the input's filter; when the input asks for it, moves the fitting part of the
    /// session's current selection into the input. LASTOFPASS ends a revalidation pass, after
    /// which the selections handed over may go to inputs again. The input's listeners may destroy
    /// it, which the caller keeps till then: it takes nothing more, and what it did not take goes
    /// to the next input. They may end the command, and this state with it: the call stops there.
    /// What they or the input's filter throw ends the pass and goes on.
    void pushSelectionInputFilter(SelectionCommandInput* input, bool lastOfPass);
    void popSelectionInputFilter(SelectionCommandInput* input);

    const std::shared_ptr<EffectiveFiltersNotification>& effectiveFiltersNotification() const
    {
        return m_effectiveFilters;
    }

protected:
    bool onIsWindowSelectionPermitted() const override;
    bool onFilterClosestOnly() const override;
    bool onReplacesCurrentSelection() const override;
    void onActivateGetEffectiveSelectionFilters(Kr::SelectionFilterList& filters) override;
    bool onRetire(bool deferred) override;
    /// Its companions go as it is freed, once they heard its destroying notice.
    void onFreeing() noexcept override;

private:
    InteractiveCommandSelectionFilter* getInteractiveCommandSelectionFilter() const;
    InteractiveCommandSelectionFilter* getActiveInteractiveCommandSelectionFilter() const;
    /// Hands the input what its filter takes of the session's selection and was not handed over
    /// in this pass. False once the state went.
    bool fillFromSessionSelection(SelectionCommandInput* input, const Call& call);
    /// Adds to OUT what FILTER takes of the session's current set. False once the set or the state
    /// went on the way, OUT then holding what was taken before.
    bool extractSelectionFromDefaultSet(Kr::SelectionFilter* filter, Kr::SelectionSet& out);

    std::shared_ptr<EffectiveFiltersNotification> m_effectiveFilters;
};

using CompanionClassFactoryForInteractiveCommandSelectionState =
    CompanionClassFactoryFor<InteractiveCommandSelectionState>;

} // namespace Kv
