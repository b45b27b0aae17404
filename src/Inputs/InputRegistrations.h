#pragma once

// What the command-input framework registers while the library loads, undone in reverse when it
// unloads.

#include "Common/Export.h"
#include "Foundation/Object.h"
#include "Foundation/Text/TextCommand.h"

namespace Kv {

/// The start-up list's member for the input base, the input set, the input events and the text
/// commands that replay group presses. The input kinds register beside it, in their own members.
struct KV_API InputRegistrations {
    InputRegistrations();
    InputRegistrations(const InputRegistrations&) = delete;
    InputRegistrations& operator=(const InputRegistrations&) = delete;

    Kr::InterfaceRegister commandInputBaseInterface;
    Kr::FunctionTextCommand groupMoreCommand;
    Kr::FunctionTextCommand groupButtonCommand;
    Kr::InterfaceRegister commandInputSetInterface;
    Kr::InterfaceRegister commandInputEventInterface;
    Kr::InterfaceRegister activateChangeEventInterface;
    Kr::InterfaceRegister configuredChangeEventInterface;
    Kr::InterfaceRegister visibilityChangeEventInterface;
    Kr::InterfaceRegister enabledChangeEventInterface;
    Kr::InterfaceRegister valueChangeEventInterface;
    Kr::InterfaceRegister validityChangedEventInterface;
    Kr::InterfaceRegister manipulatorPlacementQueryEventInterface;
    Kr::InterfaceRegister queryMRUCommandEventInterface;
    Kr::InterfaceRegister triggerMRUCommandEventInterface;
    Kr::InterfaceRegister hoverEventInterface;
    Kr::InterfaceRegister focusChangeEventInterface;
    Kr::InterfaceRegister cellClickedEventInterface;
    Kr::InterfaceRegister cellDoubleClickedEventInterface;
    Kr::InterfaceRegister cellRightClickedEventInterface;
    Kr::InterfaceRegister lockChangedEventInterface;
    Kr::InterfaceRegister adjustWidgetSizeEventInterface;
    Kr::InterfaceRegister adjustWidgetHeightEventInterface;
    Kr::InterfaceRegister backingScaleFactorEventInterface;
    Kr::InterfaceRegister queryGroupMoreCommandEventInterface;
    Kr::InterfaceRegister triggerGroupMoreCommandEventInterface;
    Kr::InterfaceRegister tableMenuActionClickedEventInterface;
    Kr::InterfaceRegister sameLineCheckBoxEventInterface;
    Kr::InterfaceRegister queryGroupButtonCommandEventInterface;
    Kr::InterfaceRegister groupHeaderRenameEventInterface;
    Kr::InterfaceRegister tableRowAddedEventInterface;
    Kr::InterfaceRegister tableRowRemovedEventInterface;
    Kr::InterfaceRegister tableRowActivatedEventInterface;
    Kr::InterfaceRegister postRowDataActivatedEventInterface;
};

} // namespace Kv
