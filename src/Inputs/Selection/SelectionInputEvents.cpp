/*
 * Builds the events of a selection input and fires the pre-change one. The constructors differ in
 * how they hold the selection: the pre-change and preselection events keep the address of the
 * firer's reference, so that a replacement shows there, while the query and transcript events keep
 * a reference of their own. The answers a listener gives are not constructor arguments; they start
 * from the defaults in the class.
 */
#include "Inputs/Selection/SelectionInputEvents.h"

#include "Inputs/Selection/SelectionCommandInput.h"

namespace Kv {

SelectionInputPreActivateEvent::SelectionInputPreActivateEvent(const CommandInputBase* input)
    : CommandInputEvent(input)
{
}

SelectionInputStateChangeEvent::SelectionInputStateChangeEvent(const CommandInputBase* input, EventContext context)
    : CommandInputEvent(input)
    , m_context(context)
{
}

// SELECTION must be a variable that outlives the event, since only its address is kept.
SelectionInputPreChangeEvent::SelectionInputPreChangeEvent(const CommandInputBase* input,
                                                           Kr::StrongRef<Kr::Selection>& selection,
                                                           EventContext context)
    : CommandInputEvent(input)
    , m_selection(&selection)
    , m_context(context)
{
}

void announcePreChange(SelectionCommandInput& input, Kr::StrongRef<Kr::Selection> selection,
                       SelectionInputPreChangeEvent::EventContext context, bool clearing)
{
    // The by-value parameter is a strong reference of its own, so the selection lives on while the
    // listeners run, even if one of them makes the input let go of it.
    SelectionInputPreChangeEvent event(&input, selection, context);
    // Has to come before the firing: the event is built with the flag false, and listeners read it
    // during the call.
    event.clearingInput(clearing);
    input.selectionInputPreChanged(&event);
}

// Like the pre-change event, this one points at the firer's reference and must not outlive it.
SelectionInputPreselectionEvent::SelectionInputPreselectionEvent(const CommandInputBase* input,
                                                                 Kr::StrongRef<Kr::Selection>& selection,
                                                                 EventContext context)
    : CommandInputEvent(input)
    , m_selection(&selection)
    , m_context(context)
{
}

// The selection is held strongly, but the filter context is a bare pointer that the event does not
// own, so the event must not be kept beyond the filter pass.
SelectionInputQuerySelectPermittedEvent::SelectionInputQuerySelectPermittedEvent(
    const CommandInputBase* input, const Kr::StrongRef<Kr::Selection>& selection,
    const Kr::SelectionFilterContext* context)
    : CommandInputEvent(input)
    , m_selection(selection)
    , m_context(context)
{
}

SelectionInputQueryUnSelectPermittedEvent::SelectionInputQueryUnSelectPermittedEvent(
    const CommandInputBase* input, const Kr::StrongRef<Kr::Selection>& selection,
    const Kr::SelectionFilterContext* context)
    : CommandInputEvent(input)
    , m_selection(selection)
    , m_context(context)
{
}

SelectionInputTranscriptEntryDelegateEvent::SelectionInputTranscriptEntryDelegateEvent(
    const CommandInputBase* input, const Kr::StrongRef<Kr::LogicalSelection>& selection)
    : CommandInputEvent(input)
    , m_selection(selection)
{
}

// The text is copied in and the selection starts out null, to be filled by the listener that
// handles the event.
SelectionInputTranscriptSelectionExtractionDelegateEvent::SelectionInputTranscriptSelectionExtractionDelegateEvent(
    const CommandInputBase* input, const std::wstring& entry)
    : CommandInputEvent(input)
    , m_entry(entry)
{
}

AdvancedDirectSelectionButtonClicked::AdvancedDirectSelectionButtonClicked(const CommandInputBase* input)
    : CommandInputEvent(input)
{
}

} // namespace Kv
