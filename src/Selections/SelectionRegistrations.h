#pragma once

// What selection management registers while the library loads, undone in reverse when it unloads.

#include "Common/Export.h"
#include "Foundation/Object.h"
#include "Foundation/Text/TextCommand.h"

namespace Kv {

/// "Options.ResilientSelections [/on] [/off]": switches the resilient-selection option, or reports
/// it when given neither flag ("on" wins over "off").
KV_API Kr::TextCommandResult switchResilientSelections(const Kr::TextCommandParameters& parameters);

/// The start-up list's member for selection states, filters, events, sessions and adorners. The
/// adorner registrations belong to the first block of the list, the others to the main block.
struct KV_API SelectionRegistrations {
    SelectionRegistrations();
    SelectionRegistrations(const SelectionRegistrations&) = delete;
    SelectionRegistrations& operator=(const SelectionRegistrations&) = delete;

    Kr::InterfaceRegister adornerInterface;
    Kr::InterfaceRegister selectionAdornerInterface;
    Kr::InterfaceRegister adornedSelectionSessionInterface;
    Kr::InterfaceRegister anySelectionFilterInterface;
    Kr::InterfaceRegister commandSelectionFilterInterface;
    Kr::InterfaceRegister compositeSelectionFilterInterface;
    Kr::InterfaceRegister interactiveCommandSelectionFilterInterface;
    Kr::InterfaceRegister selectionSessionInterface;
    Kr::InterfaceRegister commandInputSetEventInterface;
    Kr::FunctionTextCommand resilientSelections;
};

} // namespace Kv
