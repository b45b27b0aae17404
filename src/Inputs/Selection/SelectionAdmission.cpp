#include "Inputs/Selection/SelectionAdmission.h"

#include "CommandFramework/Events/CommandInputEvent.h"
#include "Inputs/Selection/SelectionCommandInput.h"
#include "Inputs/Selection/SelectionInputEvents.h"
#include "Model/Selections/SelectionFilter.h"
#include "Model/Selections/SelectionSet.h"

namespace Kv {

bool SelectionAdmission::full(std::size_t count, const Kr::SelectionFilterContext* context) const
{
    // A pick that replaces the one selection of a single-selection input may arrive while that
    // selection is still held.
    constexpr std::uint32_t kUserCheck = Kr::SelectionFilterContext::eUserPick | Kr::SelectionFilterContext::eCheckOnly;
    const bool replacing = m_maximum.count == 1 && context
                        && (context->hasFlag(kUserCheck) || context->hasFlag(Kr::SelectionFilterContext::eReplacing));
    return replacing ? count > 1 : count >= m_maximum.count;
}

bool SelectionAdmission::admits(const SelectionCommandInput& input, const Kr::StrongRef<Kr::Selection>& selection,
                                const Kr::SelectionFilterContext* context) const
{
    if ((!input.enabled() && !input.preselectionInProgress()) || input.suspended())
        return false;

    if (input.containsSelection(selection)) {
        SelectionInputQueryUnSelectPermittedEvent query(&input, selection, context);
        CommandInputEventSource::get().fireCommandInputEvent(&query);
        return query.IsPermitted();
    }

    const std::size_t accepted = context ? context->acceptedSelections().size() : 0;
    if (m_maximum.required && full(accepted + input.value().size(), context))
        return false;

    if (m_preventParentAndChild) {
        Kr::SelectionSet scratch(input.value());
        if (context)
            for (const auto& held : context->acceptedSelections())
                scratch.add(held);
        if (selection->findChild(scratch) || selection->findParent(scratch))
            return false;
    }

    if (!m_commandLevelFiltering)
        return true;
    SelectionInputQuerySelectPermittedEvent query(&input, selection, context);
    CommandInputEventSource::get().fireCommandInputEvent(&query);
    return query.permitted();
}

} // namespace Kv
