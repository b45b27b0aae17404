/*
 * Decides whether a pick may join a selection input. `judge` asks the rules in a fixed order and
 * answers with the first that refuses: closed input, selection already held, maximum, parent or
 * child, and last the command's query. `full` supplies the count test, which is looser for a pick
 * that replaces the one held.
 */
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
    // With a maximum of 1 and one selection counted, a replacing pick tests 1 > 1 and passes,
    // while any other pick tests 1 >= 1 and finds the input full.
    return replacing ? count > 1 : count >= m_maximum.count;
}

PickVerdict SelectionAdmission::judge(const SelectionCommandInput& input, const Kr::StrongRef<Kr::Selection>& selection,
                                      const Kr::SelectionFilterContext* context, bool replacing) const
{
    if ((!input.enabled() && !input.preselectionInProgress()) || input.suspended())
        return PickVerdict::eClosed;

    if (!replacing && input.containsSelection(selection)) {
        SelectionInputQueryUnSelectPermittedEvent query(&input, selection, context);
        CommandInputEventSource::get().fireCommandInputEvent(&query);
        return query.IsPermitted() ? PickVerdict::eTaken : PickVerdict::eKept;
    }

    const std::size_t held = replacing ? 0 : input.value().size();
    const std::size_t accepted = context ? context->acceptedSelections().size() : 0;
    if (m_maximum.required && full(accepted + held, context))
        return PickVerdict::eFull;

    if (m_preventParentAndChild) {
        // The accepted selections are added to a scratch set, so that judging leaves the input's
        // own value unchanged.
        Kr::SelectionSet scratch(replacing ? Kr::SelectionSet() : input.value());
        if (context)
            for (const auto& kept : context->acceptedSelections())
                scratch.add(kept);
        if (selection->findChild(scratch) || selection->findParent(scratch))
            return PickVerdict::eParentOrChild;
    }

    // Listeners are asked about a new pick only once the input's own rules have let it through.
    if (!m_commandLevelFiltering)
        return PickVerdict::eTaken;
    SelectionInputQuerySelectPermittedEvent query(&input, selection, context);
    CommandInputEventSource::get().fireCommandInputEvent(&query);
    return query.permitted() ? PickVerdict::eTaken : PickVerdict::eVetoed;
}

} // namespace Kv
