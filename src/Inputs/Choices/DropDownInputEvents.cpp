/*
 * Builds the events that a drop-down fires about its list. Each hands its input to
 * CommandInputEvent, and those about one entry keep a plain pointer to that entry as well. The
 * constructors that call requiresPreview(true) mark the events after which the command previews
 * again.
 */
#include "Inputs/Choices/DropDownInputEvents.h"

namespace Kv {

DropDownInputBeginValueChangeEvent::DropDownInputBeginValueChangeEvent(const CommandInputBase* input)
    : CommandInputEvent(input)
{
}

DropDownInputPrepareListEvent::DropDownInputPrepareListEvent(const CommandInputBase* input)
    : CommandInputEvent(input)
{
}

DropDownInputMenuCanceledEvent::DropDownInputMenuCanceledEvent(const CommandInputBase* input)
    : CommandInputEvent(input)
{
}

// The item is stored as given, null included, and is not owned. It has to stay alive while
// listeners handle the event.
DropDownInputOnHoverEvent::DropDownInputOnHoverEvent(Info* item, DropDownInputOnHoverContext context,
                                                     const CommandInputBase* input)
    : CommandInputEvent(input)
    , m_item(item)
    , m_context(context)
{
}

DropDownInputPushButtonStateChanged::DropDownInputPushButtonStateChanged(Info* item, const CommandInputBase* input)
    : CommandInputEvent(input)
    , m_item(item)
{
    requiresPreview(true);
}

DropDownInputEditDeleteButtonClicked::DropDownInputEditDeleteButtonClicked(Info* item, const CommandInputBase* input)
    : CommandInputEvent(input)
    , m_clickedItem(item)
{
    requiresPreview(true);
}

DropDownInputItemAsButtonClicked::DropDownInputItemAsButtonClicked(const CommandInputBase* input)
    : CommandInputEvent(input)
{
    requiresPreview(true);
}

} // namespace Kv
