/*
 * Builds the events that command inputs fire at their listeners and settles what a delayed copy of
 * each may still touch. Query events borrow an object of the firer's by pointer, so what listeners
 * write during the fire call lands directly in the firer's own data. Their `clone()` breaks that
 * link: the command list, the "more" tree and the new name are copied into storage the clone owns,
 * while the placement query is dropped. Answers given to a clone therefore never reach the firer.
 * Table, cell and widget events carry plain pointers that their clones share, so those objects
 * have to outlive delivery.
 */
#include "Inputs/CommandInputEvents.h"

#include "Inputs/Groups/GroupMoreCommand.h"
#include "Inputs/ManipulatorEvents.h"

namespace Kv {

namespace {

// Decides by exclusion: `Changed` gives true, the three bracket phases give false, and a context
// added to the enum later would ask for a preview until it is listed here.
bool previewsAfter(ValueChangeContext context)
{
    // The contexts are compared whole, not tested as bit flags. `DragEnd` is 20, which is 16 + 4
    // and so contains the 4 of `End`; a mask test for `End` would match both.
    return context != ValueChangeContext::Begin && context != ValueChangeContext::End
        && context != ValueChangeContext::DragEnd;
}

} // namespace

// The preview request is fixed at construction from the context, so firing code doesn't set it
// separately.
CommandInputValueChangeEvent::CommandInputValueChangeEvent(const CommandInputBase* input, ValueChangeContext context)
    : CommandInputEvent(input)
    , m_context(context)
{
    requiresPreview(previewsAfter(context));
}

// Matches one exact context, so asking for `End` doesn't report a `DragEnd`.
bool isValueChange(const CommandInputEvent* event, ValueChangeContext context)
{
    // Gives null for another kind of event, which the return below turns into false.
    const auto* change = Kr::queryInterface<CommandInputValueChangeEvent>(event);
    return change && change->valueChangeContext() == context;
}

CommandInputLockChangedEvent::CommandInputLockChangedEvent(const CommandInputBase* input)
    : CommandInputEvent(input)
{
}

// Keeps the address of the caller's list, which must stay alive while this event is delivered.
// `m_ownedCommands` stays empty here; only `clone()` fills it.
CommandInputQueryMRUCommandEvent::CommandInputQueryMRUCommandEvent(const CommandInputBase* input,
                                                                   std::vector<Info*>& commands)
    : CommandInputEvent(input)
    , m_commands(&commands)
{
}

CommandInputEvent* CommandInputQueryMRUCommandEvent::clone() const
{
    // The firer's list is gone by the time a delayed copy is delivered.
    auto* copy = new CommandInputQueryMRUCommandEvent(*this);
    // Copies the list as it stands now, including commands already added by earlier listeners.
    // Only the `Info` pointers are duplicated, so the clone refers to the same `Info` objects as
    // the firer.
    copy->m_ownedCommands = std::make_shared<std::vector<Info*>>(*m_commands);
    // The defaulted copy constructor left `m_commands` on the source's list, so it has to be
    // redirected. Because the owner is a shared pointer, a plain copy of this clone keeps the same
    // list alive; cloning it again makes a separate list.
    copy->m_commands = copy->m_ownedCommands.get();
    return copy;
}

// Both strings are copied into the event, so the caller's may go away after construction.
CommandInputTriggerMRUCommandEvent::CommandInputTriggerMRUCommandEvent(const CommandInputBase* input,
                                                                       const std::wstring& commandId,
                                                                       const std::wstring& commandText)
    : CommandInputEvent(input)
    , m_commandId(commandId)
    , m_commandText(commandText)
{
}

// Unlike the other query events, this one gives listeners nothing to fill in: it only carries its
// own copies of the id and text of the pressed button.
CommandInputQueryGroupButtonCommandEvent::CommandInputQueryGroupButtonCommandEvent(const CommandInputBase* input,
                                                                                   const std::wstring& commandId,
                                                                                   const std::wstring& commandText)
    : CommandInputEvent(input)
    , m_commandId(commandId)
    , m_commandText(commandText)
{
}

// Borrows the caller's tree, so commands added through `groupMoreCommand()` appear in it at once.
// The tree must outlive the fire call.
CommandInputQueryGroupMoreCommandEvent::CommandInputQueryGroupMoreCommandEvent(const CommandInputBase* input,
                                                                               GroupMoreCommand& root)
    : CommandInputEvent(input)
    , m_root(&root)
{
}

CommandInputEvent* CommandInputQueryGroupMoreCommandEvent::clone() const
{
    auto* copy = new CommandInputQueryGroupMoreCommandEvent(*this);
    // Needs the full definition of `GroupMoreCommand`, which the header only forward-declares. The
    // source is `m_root`, not `m_ownedRoot`, because the latter is empty in an event that was not
    // cloned.
    copy->m_ownedRoot = std::make_shared<GroupMoreCommand>(*m_root);
    copy->m_root = copy->m_ownedRoot.get();
    return copy;
}

CommandInputTriggerGroupMoreCommandEvent::CommandInputTriggerGroupMoreCommandEvent(const CommandInputBase* input,
                                                                                   const std::wstring& commandId,
                                                                                   const std::wstring& commandText)
    : CommandInputEvent(input)
    , m_commandId(commandId)
    , m_commandText(commandText)
{
}

// Holds the caller's string by address so that a listener's edit is the value the firer reads back
// afterwards.
CommandInputGroupHeaderRenameEvent::CommandInputGroupHeaderRenameEvent(const CommandInputBase* input,
                                                                       std::wstring& newName)
    : CommandInputEvent(input)
    , m_newName(&newName)
{
}

CommandInputEvent* CommandInputGroupHeaderRenameEvent::clone() const
{
    auto* copy = new CommandInputGroupHeaderRenameEvent(*this);
    // From here the texts diverge: if the firer holds "A" and a listener of the clone writes "B",
    // the firer still has "A".
    copy->m_ownedNewName = std::make_shared<std::wstring>(*m_newName);
    copy->m_newName = copy->m_ownedNewName.get();
    return copy;
}

// The query is borrowed and may be null, in which case no placement data is offered.
CommandInputManipulatorPlacementQueryEvent::CommandInputManipulatorPlacementQueryEvent(
    const CommandInputBase* input, ManipulatorPlacementQueryEvent* query)
    : CommandInputEvent(input)
    , m_query(query)
{
}

CommandInputEvent* CommandInputManipulatorPlacementQueryEvent::clone() const
{
    // The handle's query lives only for its own fire call.
    auto* copy = new CommandInputManipulatorPlacementQueryEvent(*this);
    // Unlike the other query clones there is no private copy to fall back on, so a listener
    // reached late gets null from both accessors.
    copy->m_query = nullptr;
    return copy;
}

// Callers must check the result, since each delayed copy yields null.
ManipulatorPlacementData* CommandInputManipulatorPlacementQueryEvent::getManipulatorPlacementData() const
{
    return m_query ? m_query->getPlacementData() : nullptr;
}

// Stores the index and wrapper unchecked, so readers of `rowIndex()` must handle -1 before using
// it to address a row. The wrapper is not owned.
CommandInputTableRowEvent::CommandInputTableRowEvent(const CommandInputBase* input, TableCIWrapper* wrapper,
                                                     int rowIndex)
    : CommandInputEvent(input)
    , m_rowIndex(rowIndex)
    , m_wrapper(wrapper)
{
}

CommandInputTableRowActivatedEvent::CommandInputTableRowActivatedEvent(const CommandInputBase* input,
                                                                       TableCIWrapper* wrapper, int rowIndex)
    : CommandInputTableRowEvent(input, wrapper, rowIndex)
{
}

CommandInputPostRowDataActivatedEvent::CommandInputPostRowDataActivatedEvent(const CommandInputBase* input,
                                                                             TableCIWrapper* wrapper, int rowIndex)
    : CommandInputTableRowEvent(input, wrapper, rowIndex)
{
}

CommandInputTableRowAddedEvent::CommandInputTableRowAddedEvent(const CommandInputBase* input, TableCIWrapper* wrapper,
                                                               int rowIndex)
    : CommandInputTableRowEvent(input, wrapper, rowIndex)
{
}

// The swapped flag is the only thing a removal adds to the shared row data; it lets listeners tell
// a removal that belongs to a row swap from a plain one.
CommandInputTableRowRemovedEvent::CommandInputTableRowRemovedEvent(const CommandInputBase* input,
                                                                   TableCIWrapper* wrapper, int rowIndex,
                                                                   bool isSwappedRow)
    : CommandInputTableRowEvent(input, wrapper, rowIndex)
    , m_swappedRow(isSwappedRow)
{
}

// The handled flag is no parameter: it starts true, so an event that no listener touches reads as
// handled, and a listener must call `eventHandled(false)` to say otherwise.
CommandInputTableMenuActionClickedEvent::CommandInputTableMenuActionClickedEvent(const CommandInputBase* input,
                                                                                 const std::wstring& actionId)
    : CommandInputEvent(input)
    , m_actionId(actionId)
{
}

// `input` goes to the base as the event's source, while `cell` is the separate input in the cell.
// Row and column are stored as given, without a range check.
CommandInputCellEvent::CommandInputCellEvent(const CommandInputBase* input, CommandInputBase* cell, int row, int column)
    : CommandInputEvent(input)
    , m_cell(cell)
    , m_row(row)
    , m_column(column)
{
}

CommandInputCellClickedEvent::CommandInputCellClickedEvent(const CommandInputBase* input, CommandInputBase* cell,
                                                           int row, int column, bool flag, std::int64_t modifiers)
    : CommandInputCellEvent(input, cell, row, column)
    , m_flag(flag)
    , m_modifiers(modifiers)
{
}

CommandInputCellDoubleClickedEvent::CommandInputCellDoubleClickedEvent(const CommandInputBase* input,
                                                                       CommandInputBase* cell, int row, int column)
    : CommandInputCellEvent(input, cell, row, column)
{
}

CommandInputCellRightClickedEvent::CommandInputCellRightClickedEvent(const CommandInputBase* input,
                                                                     CommandInputBase* cell, int row, int column)
    : CommandInputCellEvent(input, cell, row, column)
{
}

// Toolbar and widget are neither owned nor tracked; a clone holds the same addresses, so both must
// still exist when a delayed listener uses them.
WidgetCommandInputEvent::WidgetCommandInputEvent(const CommandInputBase* input, const ToolbarBase* toolbar,
                                                 QWidget* widget)
    : CommandInputEvent(input)
    , m_toolbar(toolbar)
    , m_widget(widget)
{
}

WidgetCommandInputAdjustWidgetSizeEvent::WidgetCommandInputAdjustWidgetSizeEvent(const CommandInputBase* input,
                                                                                 const ToolbarBase* toolbar,
                                                                                 QWidget* widget, int maxWidth)
    : WidgetCommandInputEvent(input, toolbar, widget)
    , m_maxWidth(maxWidth)
{
}

WidgetCommandInputAdjustWidgetHeightEvent::WidgetCommandInputAdjustWidgetHeightEvent(const CommandInputBase* input,
                                                                                     const ToolbarBase* toolbar,
                                                                                     QWidget* widget,
                                                                                     int remainingHeight)
    : WidgetCommandInputEvent(input, toolbar, widget)
    , m_remainingHeight(remainingHeight)
{
}

WidgetCommandInputBackingScaleFactorEvent::WidgetCommandInputBackingScaleFactorEvent(const CommandInputBase* input,
                                                                                     const ToolbarBase* toolbar,
                                                                                     QWidget* widget,
                                                                                     float backingScaleFactor)
    : WidgetCommandInputEvent(input, toolbar, widget)
    , m_scaleFactor(backingScaleFactor)
{
}

} // namespace Kv
