/*
 * Keeps a table input, its toolbar and optional group together with the row and column objects
 * behind the cells. `canHandleCommandInputEvent` tells whether an event concerns the wrapper, and
 * `handleTableEvent` sorts it into button, selection, cell-click or row work, which may end in
 * `removeRowData` or `makeCurrent`. They share `m_tableCI`, which is null without a table and may
 * be destroyed by a listener halfway through a call. The longer row operations therefore take a
 * `Hold` and ask `tableDestroyed` between steps. `m_rows` keeps the rows and columns, which are
 * synced with each other in a column-wise table.
 */
#include "Inputs/Tables/TableCIWrapper.h"

#include "CommandFramework/Interactive/InteractiveCommandBase.h"
#include "Common/CompanionClassFactoryImpl.h"
#include "Common/Info/Info.h"
#include "Foundation/AppLog.h"
#include "Inputs/Choices/ButtonCommandInput.h"
#include "Inputs/CommandInputEvents.h"
#include "Inputs/CommandInputSet.h"
#include "Inputs/Groups/CommandInputGroup.h"
#include "Inputs/Selection/SelectionCommandInput.h"
#include "Inputs/Tables/TableCommandInput.h"
#include "Inputs/Tables/TableCommandInputUIData.h"
#include "Model/Selections/Selection.h"
#include "Model/Selections/SelectionSet.h"

#include <algorithm>

KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::TableCIWrapper);

namespace Kv {

namespace {

constexpr std::int64_t controlModifier = 0x04000000;
constexpr std::int64_t shiftModifier = 0x02000000;
constexpr CommandInputGroup::EGroupBehaviour tableGroupBehaviour = static_cast<CommandInputGroup::EGroupBehaviour>(
    CommandInputGroup::eGroupSelected | CommandInputGroup::eGroupTableWrapper);

// The selections that the associated selection input stands for, groups taken whole when they
// are selections themselves.
Kr::SelectionList flattenedSelections(const SelectionCommandInput& input)
{
    Kr::SelectionList flattened;
    for (const auto& selection : input.value().selections()) {
        if (!selection)
            continue;
        // A group that compares unequal to itself only stands for its members, so they replace it.
        // A group of three with one null member thus adds two entries, and an empty group adds
        // none, which lets `handleTableEvent` treat an input holding only that group as emptied.
        if (const auto* group = dynamic_cast<const Kr::GroupSelection*>(selection.get());
            group && selection->compare(*group) != 0) {
            for (const auto& member : group->members())
                if (member)
                    flattened.push_back(member);
            continue;
        }
        flattened.push_back(selection);
    }
    return flattened;
}

void fire(CommandInputEvent&& event)
{
    CommandInputEventSource::get().fireCommandInputEvent(&event);
}

} // namespace

/// Keeps, over one call of the wrapper that may tell listeners, the table and the command whose set
/// holds it: a command that owns its wrapper frees it with itself. The table goes first, while the
/// wrapper that it tells is still there.
class TableCIWrapper::Hold {
public:
    explicit Hold(TableCommandInput* table)
        : m_command(commandOf(table))
        , m_table(table)
    {
    }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

private:
    static CommandBase* commandOf(const TableCommandInput* table)
    {
        const CommandInputSet* set = table ? table->commandInputSet() : nullptr;
        return set ? set->command() : nullptr;
    }

    // The order of declaration matters: members are destroyed in reverse, so the hold on the table
    // ends before the hold on the command. Swapped, the command could take its wrapper with it
    // before the table had told that wrapper.
    Lifetime::MaybeCall m_command;
    Lifetime::MaybeCall m_table;
};

// False for a null table as well, as after `forgetDestroyedTable`. Code that goes on to use the
// table must therefore test `m_tableCI` too, as `hideTable` does.
bool TableCIWrapper::tableDestroyed() const
{
    return m_tableCI && m_tableCI->destroyed();
}

TableCIWrapper::TableCIWrapper(CommandInputSet* set, bool addButton, bool removeButton, bool makeGroup,
                               const std::wstring& groupName, Info* tableInfo, Info* addInfo, Info* removeInfo,
                               bool supportsColumnWise, bool, bool, Info*, Info*, Info* groupInfo, bool rowCount,
                               Info* rowCountInfo, Info* rowCountLabelInfo, bool moveRows, bool moveColumns,
                               Info* moveRowUpInfo, Info* moveRowDownInfo, Info* moveColumnLeftInfo,
                               Info* moveColumnRightInfo, bool textInput, Info* textInputInfo)
{
    if (makeGroup) {
        // Each group names itself: a copy of the default descriptor, owned by the group.
        Info* info = groupInfo;
        if (!info) {
            info = new Info(*defaultTableCIInfo(TableCIInputKind::eGroup));
            info->name(groupName);
            info->markAsNeedingDeletion(true);
        }
        m_tableGroup = CommandInputGroup::makeGroup(set, eGroupId, info, tableGroupBehaviour);
        if (m_tableGroup)
            m_tableGroup->tableWrapperNotification->notify(this);
    }

    m_tableCI = TableCommandInput::make(set, eTableId, tableCIInfoOr(tableInfo, TableCIInputKind::eTable));
    // Without a table the constructor stops here: no subscription, no toolbar and no companion,
    // though a group made above remains. The other methods meet this state as a null `m_tableCI`.
    if (!m_tableCI)
        return;
    watchTable();
    if (auto uiData = TableCommandInputUIData::make(m_tableCI)) {
        uiData->hasGrid(false);
        uiData->minimumVisibleRows(3);
        uiData->maximumVisibleRows(4);
    }
    m_tableCI->supportsColumnWiseInputs(supportsColumnWise);

    m_toolbar = TableCIToolbar(*set, *m_tableCI,
                               {.add = addButton,
                                .remove = removeButton,
                                .rowCount = rowCount,
                                .moveRows = moveRows,
                                .moveColumns = moveColumns,
                                .textInput = textInput,
                                .addInfo = addInfo,
                                .removeInfo = removeInfo,
                                .rowCountInfo = rowCountInfo,
                                .rowCountLabelInfo = rowCountLabelInfo,
                                .moveRowUpInfo = moveRowUpInfo,
                                .moveRowDownInfo = moveRowDownInfo,
                                .moveColumnLeftInfo = moveColumnLeftInfo,
                                .moveColumnRightInfo = moveColumnRightInfo,
                                .textInputInfo = textInputInfo});

    if (m_tableGroup)
        m_tableGroup->addGroupItem(m_tableCI, false, -1);
    queueCompanionCreation<TableCIWrapper>();
}

TableCIWrapper::TableCIWrapper(const TableCIWrapper& other)
    : ScNotifier(other)
    , commandInputEventNotification(other.commandInputEventNotification)
    , rowDataNotification(other.rowDataNotification)
    , m_tableGroup(other.m_tableGroup)
    , m_selectionInput(other.m_selectionInput)
    , m_addMode(other.m_addMode)
    , m_rows(other.m_rows)
    , m_links(other.m_links)
    , m_tableCI(other.m_tableCI)
    , m_toolbar(other.m_toolbar)
{
    // The copy points to the same table and must let go of it as well when it goes.
    watchTable();
}

// Each wrapper subscribes under its own address, so copies that share a table are told and
// unsubscribed one by one. The callback captures `this`, which is why the destructor and
// `clearTableCIValue` have to unsubscribe. Only a null wrapper means that the table goes; other
// notices are ignored.
void TableCIWrapper::watchTable()
{
    if (m_tableCI)
        m_tableCI->tableCIWrapperNotification->subscribe(this, [this](TableCIWrapper* wrapper) {
            if (!wrapper)
                forgetDestroyedTable();
        });
}

// Runs inside the table's own notice, so it drops pointers and calls nothing on the table. The
// rows stay in `m_rows`, but lookups by number answer null from now on.
void TableCIWrapper::forgetDestroyedTable()
{
    // The toolbar inputs are the table's children and go with it.
    m_tableCI = nullptr;
    m_toolbar.forget();
    m_addMode = false;
}

void TableCIWrapper::clearTableCIValue()
{
    // The subscription has to end while the pointer is still there: with `m_tableCI` null the
    // destructor would skip it, and the table could call a wrapper that no longer exists.
    if (m_tableCI)
        m_tableCI->tableCIWrapperNotification->unsubscribe(this);
    m_tableCI = nullptr;
}

TableCIWrapper::~TableCIWrapper()
{
    // Its companions go while the table is whole: one may read it as it goes.
    releaseCompanions();
    if (m_tableCI)
        m_tableCI->tableCIWrapperNotification->unsubscribe(this);
    // Row objects are shared and may outlive the wrapper, so they have to lose their pointer back
    // to it.
    removeTableReferenceFromRowDatas();
    m_rows.releaseColumns(this);
}

// --- Accessors ---------------------------------------------------------------------------------

CommandInputSet* TableCIWrapper::getTableCommandCIInputSet() const
{
    return m_tableCI ? m_tableCI->commandInputSet() : nullptr;
}

void TableCIWrapper::enableSelectionInput()
{
    if (m_selectionInput)
        m_selectionInput->enable();
}

std::shared_ptr<TableCIRowData> TableCIWrapper::rowData(int number) const
{
    return m_tableCI ? m_rows.rowNumbered(number) : nullptr;
}

std::shared_ptr<TableCIColumnData> TableCIWrapper::colData(int number) const
{
    return m_tableCI ? m_rows.columnNumbered(number) : nullptr;
}

int TableCIWrapper::getRowIndex(const std::shared_ptr<TableCIRowData>& row) const
{
    return m_tableCI ? m_rows.numberOf(row) : -1;
}

int TableCIWrapper::getColIndex(const std::shared_ptr<TableCIColumnData>& column) const
{
    return m_tableCI ? m_rows.numberOf(column) : -1;
}

std::shared_ptr<TableCIRowData> TableCIWrapper::getCurrentRowData() const
{
    return m_tableCI ? m_rows.rowIn(*m_tableCI, m_tableCI->currentRow()) : nullptr;
}

std::shared_ptr<TableCIColumnData> TableCIWrapper::getCurrentColData() const
{
    return m_tableCI ? m_rows.columnIn(m_tableCI->currentCol()) : nullptr;
}

int TableCIWrapper::getActiveRowIndex() const
{
    return m_tableCI ? m_tableCI->currentRow() : -1;
}

int TableCIWrapper::currentCol() const
{
    return m_tableCI ? m_tableCI->currentCol() : -1;
}

void TableCIWrapper::resetTableToDefaultIndex()
{
    if (m_tableCI)
        m_tableCI->currentRow(-1);
}

// --- Forwarding --------------------------------------------------------------------------------

int TableCIWrapper::fixedRows() const
{
    return m_tableCI ? m_tableCI->fixedRows() : 0;
}

void TableCIWrapper::fixedRows(int value)
{
    if (m_tableCI)
        m_tableCI->fixedRows(value);
}

int TableCIWrapper::fixedCols() const
{
    return m_tableCI ? m_tableCI->fixedCols() : 0;
}

void TableCIWrapper::fixedCols(int value)
{
    if (m_tableCI)
        m_tableCI->fixedCols(value);
}

bool TableCIWrapper::isRowMultiSelectable() const
{
    return m_tableCI && m_tableCI->isRowMultiSelectable();
}

void TableCIWrapper::isRowMultiSelectable(bool value)
{
    if (m_tableCI)
        m_tableCI->isRowMultiSelectable(value);
}

bool TableCIWrapper::isColumnMultiSelectable() const
{
    return m_tableCI && m_tableCI->isColumnMultiSelectable();
}

void TableCIWrapper::isColumnMultiSelectable(bool value)
{
    if (m_tableCI)
        m_tableCI->isColumnMultiSelectable(value);
}

bool TableCIWrapper::supportsColumnWiseInputs() const
{
    // A missing table is reported here, not passed over as in the getters above, and then counts
    // as not column-wise.
    if (!m_tableCI) {
        Kr::bugAlertInternal("false", "Kv::TableCIWrapper::supportsColumnWiseInputs", __FILE__, __LINE__);
        return false;
    }
    return m_tableCI->supportsColumnWiseInputs();
}

void TableCIWrapper::supportsColumnWiseInputs(bool value)
{
    if (!m_tableCI) {
        Kr::bugAlertInternal("false", "Kv::TableCIWrapper::supportsColumnWiseInputs", __FILE__, __LINE__);
        return;
    }
    m_tableCI->supportsColumnWiseInputs(value);
}

std::vector<int> TableCIWrapper::selectedRows() const
{
    return m_tableCI ? m_tableCI->selectedRows() : std::vector<int>();
}

std::vector<int> TableCIWrapper::selectedCols() const
{
    return m_tableCI ? m_tableCI->selectedCols() : std::vector<int>();
}

void TableCIWrapper::clearSelectedRows()
{
    if (m_tableCI)
        m_tableCI->clearSelectedRows();
}

void TableCIWrapper::clearSelectedCols()
{
    if (m_tableCI)
        m_tableCI->clearSelectedCols();
}

void TableCIWrapper::scrollToRow(int row)
{
    if (m_tableCI)
        m_tableCI->scrollToRow(row);
}

void TableCIWrapper::scrollToColumn(int column)
{
    if (m_tableCI)
        m_tableCI->scrollToColumn(column);
}

void TableCIWrapper::maximumVisibleRows(unsigned int rows)
{
    if (m_tableCI)
        TableCommandInputUIData::make(m_tableCI)->maximumVisibleRows(static_cast<int>(rows));
}

void TableCIWrapper::minimumRows(unsigned int rows)
{
    if (m_tableCI)
        TableCommandInputUIData::make(m_tableCI)->minimumVisibleRows(static_cast<int>(rows));
}

void TableCIWrapper::needHorizontalScroll(bool value)
{
    if (m_tableCI)
        TableCommandInputUIData::make(m_tableCI)->needHorizontalScroll(value);
}

void TableCIWrapper::topMargin(int value)
{
    if (m_tableCI)
        TableCommandInputUIData::make(m_tableCI)->topMargin(value);
}

void TableCIWrapper::columnWidthRatio(const std::string& ratio)
{
    if (m_tableCI)
        TableCommandInputUIData::make(m_tableCI)->columnWidthRatio(ratio);
}

bool TableCIWrapper::isAddButtonInput(const CommandInputBase* input) const
{
    return input && input == m_toolbar.addButton();
}

bool TableCIWrapper::isRemoveButtonInput(const CommandInputBase* input) const
{
    return input && input == m_toolbar.removeButton();
}

bool TableCIWrapper::isToolbarButton(const CommandInputBase* input) const
{
    return input && (input == m_tableCI || m_toolbar.isButton(input));
}

void TableCIWrapper::parentTable(TableCIWrapper* parent)
{
    if (!parent || !m_links.joinParent(this, parent, parent->m_links))
        return;
    // The two table inputs are tied to each other in both directions, and only when both exist; a
    // table missing now is not tied later by this call.
    if (parent->m_tableCI && m_tableCI) {
        m_tableCI->parentTableCI(parent->m_tableCI);
        parent->m_tableCI->childTableCI(m_tableCI);
    }
}

// --- Buttons and visibility --------------------------------------------------------------------

void TableCIWrapper::enableButton(CommandInputBase* button)
{
    // Only a disabled button is touched, and it is also shown, because `disableButton` may have
    // hidden it.
    if (button && !button->enabled()) {
        button->enable();
        button->show(true);
    }
}

void TableCIWrapper::disableButton(CommandInputBase* button, bool hide)
{
    if (!button || !button->enabled())
        return;
    button->disable();
    if (hide)
        button->hide();
}

void TableCIWrapper::enableAddButton()
{
    enableButton(m_toolbar.addButton());
}

void TableCIWrapper::enableRemoveButton()
{
    enableButton(m_toolbar.removeButton());
}

void TableCIWrapper::enableAddRemoveButtons()
{
    enableAddButton();
    enableRemoveButton();
}

void TableCIWrapper::disableAddButton(bool hide)
{
    disableButton(m_toolbar.addButton(), hide);
}

void TableCIWrapper::disableRemoveButton(bool hide)
{
    disableButton(m_toolbar.removeButton(), hide);
}

void TableCIWrapper::disableAddRemoveButtons(bool hide)
{
    disableAddButton(hide);
    disableRemoveButton(hide);
}

void TableCIWrapper::exitAddMode()
{
    const Hold hold(m_tableCI);
    enableAddButton();
    m_addMode = false;
}

void TableCIWrapper::showTable()
{
    const Hold hold(m_tableCI);
    if (m_tableGroup)
        m_tableGroup->show(true);
    // Showing the group can itself reach listeners, so the table is tested again before use. A
    // table that is already enabled is left alone, its buttons included.
    if (tableDestroyed())
        return;
    if (m_tableCI && !m_tableCI->enabled()) {
        m_tableCI->enable();
        m_tableCI->show(true);
        enableAddRemoveButtons();
    }
}

void TableCIWrapper::hideTable()
{
    const Hold hold(m_tableCI);
    if (m_tableGroup)
        m_tableGroup->hide();
    if (!m_tableCI || tableDestroyed())
        return;
    m_tableCI->disable();
    m_tableCI->hide();
    disableAddRemoveButtons(true);
    m_addMode = false;
}

void TableCIWrapper::disableTable()
{
    const Hold hold(m_tableCI);
    if (m_tableGroup)
        m_tableGroup->disable();
    if (!m_tableCI || tableDestroyed() || !m_tableCI->enabled())
        return;
    m_tableCI->disable();
    // Disabled but still in sight; the buttons are passed `false` below so that they are not
    // hidden either.
    m_tableCI->show(true);
    disableAddRemoveButtons(false);
    m_addMode = false;
}

// --- Events ------------------------------------------------------------------------------------

bool TableCIWrapper::canExitAddModeForEvent(CommandInputEvent* event)
{
    return event && event->isSameOrDerivedFrom(CommandInputValueChangeEvent::interfaceId());
}

bool TableCIWrapper::canHandleCommandInputEvent(CommandInputEvent* event)
{
    const Hold hold(m_tableCI);
    // Has an effect besides the answer: in add mode a value change ends the mode, whichever input
    // it came from. The mode is set in `handleTableEvent`, so when the press of the add button is
    // asked about first, the mode is not on yet, and the next value change ends it.
    if (m_addMode && canExitAddModeForEvent(event)) {
        enableAddButton();
        m_addMode = false;
    }
    if (!event || tableDestroyed())
        return false;
    // These are notices that the wrapper and its rows fire themselves while adding, removing and
    // activating. Claiming them would bring the wrapper's own work back to it as new input.
    if (event->isSameOrDerivedFrom(CommandInputTableRowAddedEvent::interfaceId())
        || event->isSameOrDerivedFrom(CommandInputTableRowRemovedEvent::interfaceId())
        || event->isSameOrDerivedFrom(CommandInputTableRowActivatedEvent::interfaceId())
        || event->isSameOrDerivedFrom(CommandInputPostRowDataActivatedEvent::interfaceId()))
        return false;
    if (isToolbarButton(event->commandInput()))
        return true;
    if (m_selectionInput && event->commandInput() == m_selectionInput
        && event->isSameOrDerivedFrom(CommandInputValueChangeEvent::interfaceId()))
        return true;
    for (const auto& row : getAllRowsData())
        if (row && row->canHandleCommandInputEvent(event))
            return true;
    return false;
}

// The table moves first, then the old row is told, then the new row's `activateRow` fires its
// events, and last `onNewRowActivated` sets the remove button for the row that is now current. The
// caller must hold the table and have tested `m_tableCI`; `previous` is null when there was no old
// row or it has already been told.
void TableCIWrapper::makeCurrent(const std::shared_ptr<TableCIRowData>& row, TableCIRowData::RowActivationReason reason,
                                 const std::shared_ptr<TableCIRowData>& previous)
{
    m_tableCI->currentRow(row->datarow());
    if (tableDestroyed())
        return;
    if (previous)
        previous->onDeactivateRow();
    if (tableDestroyed())
        return;
    row->activateRow(reason);
    if (!tableDestroyed())
        onNewRowActivated(reason);
}

// Works by elimination, so the order of the tests matters: clicks leave first, then a value change
// is tried as add button, remove button and emptied selection input before it counts as a row's
// own.
TableCIWrapper::TableEventHandledStatus TableCIWrapper::handleTableEvent(CommandInputEvent* event)
{
    const Hold hold(m_tableCI);
    if (!event)
        return onHandleTableEvent(event);
    if (event->isSameOrDerivedFrom(CommandInputCellClickedEvent::interfaceId()))
        return handleCellClick(event);
    if (event->isSameOrDerivedFrom(CommandInputCellDoubleClickedEvent::interfaceId()))
        return onHandleTableEvent(event);
    if (event->isSameOrDerivedFrom(CommandInputCellRightClickedEvent::interfaceId())) {
        commandInputEventNotification->notify(event);
        return {event, eNotHandled};
    }
    if (event->isSameOrDerivedFrom(CommandInputValueChangeEvent::interfaceId())) {
        const CommandInputBase* input = event->commandInput();
        if (isAddButtonInput(input)) {
            // The mode is on before the button is disabled and the hook runs, so both find it set.
            // The button stays visible and is enabled again by `exitAddMode` or by the next value
            // change that `canHandleCommandInputEvent` sees.
            m_addMode = true;
            disableAddButton(false);
            if (!tableDestroyed())
                onAddModeActivated();
            return {event, eAddModeStarted};
        }
        if (isRemoveButtonInput(input))
            return {event, handleRemoveButton(event)};
        if (m_selectionInput && input == m_selectionInput && flattenedSelections(*m_selectionInput).empty()) {
            // With no selection left, all rows are asked to go. `removeSelections` is false
            // because the selections have already left the input. Removing one row may take out
            // others, or the table, through its listeners, hence the two tests before each call.
            for (const auto& row : getAllRowsData())
                if (!tableDestroyed() && m_rows.lists(row.get()))
                    removeRowData(row, false, true);
            event->requiresPreview(true);
            return {event, eAllRowsRemovedWithSelection};
        }
        if (m_tableCI) {
            for (const auto& row : getAllRowsData()) {
                if (!row || !row->canHandleCommandInputEvent(event))
                    continue;
                const auto current = getCurrentRowData();
                // A change in another row makes that row current before the change is handled.
                // Both the object and the row number must differ: with row 3 current, a change in
                // row 3 goes straight on to `dispatchToRows`.
                if (row != current && m_tableCI->currentRow() != row->datarow())
                    makeCurrent(row, TableCIRowData::eRowInputEvent, current);
                if (tableDestroyed())
                    return {event, eNotHandled};
            }
        }
    }
    return dispatchToRows(event);
}

TableCIWrapper::TableEventHandledStatus TableCIWrapper::handleCellClick(CommandInputEvent* event)
{
    auto* click = static_cast<CommandInputCellClickedEvent*>(event);
    if (!m_tableCI)
        return {event, eNotHandled};
    for (const auto& row : getAllRowsData()) {
        if (!row || !row->canHandleCommandInputEvent(event))
            continue;
        const int r = row->datarow();
        // A click in the title row picks a column instead of a row. With one fixed column, a click
        // on column 0 is turned away, while one on column 2 updates the column selection and makes
        // column 2 current if it was not. No row is activated either way.
        if (r == m_tableCI->titleRow() && m_tableCI->isColumnMultiSelectable()) {
            for (const auto& column : getAllColumnsData()) {
                if (!column || !column->canHandleCommandInputEvent(event))
                    continue;
                const int c = column->dataColumn();
                if (c < m_tableCI->fixedCols())
                    return {event, eNotHandled};
                updateSelectedRowsCols(c, click->modifiers(), false);
                if (tableDestroyed())
                    return {event, eNotHandled};
                if (column != getCurrentColData() && m_tableCI->currentCol() != c) {
                    m_tableCI->currentCol(c);
                    return {event, eNotHandled};
                }
            }
            return {event, eNotHandled};
        }
        clearSelectedCols();
        if (tableDestroyed())
            return {event, eNotHandled};
        enableSelectionInput();
        if (tableDestroyed())
            return {event, eNotHandled};
        const auto current = getCurrentRowData();
        if (m_tableCI->isRowMultiSelectable())
            updateSelectedRowsCols(r, click->modifiers(), true);
        if (tableDestroyed())
            return {event, eNotHandled};
        onRowSelected();
        if (tableDestroyed())
            return {event, eNotHandled};
        // A click on the current row has still updated the selection and run `onRowSelected`, but
        // does not activate the row again.
        if (row != current && m_tableCI->currentRow() != r) {
            makeCurrent(row, TableCIRowData::eCellClicked, current);
            return {event, eRowActivated};
        }
    }
    return {event, eNotHandled};
}

// In a multi-selection table the selected rows go, and the current row only if it is among them;
// otherwise just the current row goes. Rows marked as not deletable are passed over. With rows 2
// and 5 selected, 5 goes first and 2 keeps its number. `removeSelections` is true here, so the
// rows take their selections out of the selection input.
int TableCIWrapper::handleRemoveButton(CommandInputEvent* event)
{
    if (!m_tableCI)
        return eNotHandled;
    bool removed = false;
    if (m_tableCI->isRowMultiSelectable()) {
        auto rows = m_tableCI->selectedRows();
        std::sort(rows.begin(), rows.end());
        // From the highest down, so that the numbers of the rows still to go stay valid.
        for (auto number = rows.rbegin(); number != rows.rend() && !tableDestroyed(); ++number) {
            const auto row = rowData(*number);
            if (row && row->isDeleteableRow()) {
                removeRowData(row, true, true);
                removed = true;
            }
        }
    } else if (const auto current = getCurrentRowData(); current && current->isDeleteableRow()) {
        removeRowData(current, true, true);
        removed = true;
    }
    if (!removed)
        return eNotHandled;
    event->requiresPreview(true);
    return eRowsRemoved;
}

// The first row that claims the event gets it and the search stops, so one row at most handles it;
// what no row claims goes to `onHandleTableEvent`.
TableCIWrapper::TableEventHandledStatus TableCIWrapper::dispatchToRows(CommandInputEvent* event)
{
    for (const auto& row : getAllRowsData())
        if (row && row->canHandleCommandInputEvent(event))
            return {event, row->handleRowCommandInputEvent(event)};
    return onHandleTableEvent(event);
}

void TableCIWrapper::updateSelectedRowsCols(int index, std::int64_t modifiers, bool isRow)
{
    if (!m_tableCI)
        return;
    // Control is tested first: modifiers of 0x06000000 carry both bits and toggle the entry
    // instead of extending a range. With neither bit the selection is replaced.
    const auto mode = (modifiers & controlModifier) ? TableCommandInput::eToggleSelection
                    : (modifiers & shiftModifier)   ? TableCommandInput::eRangeSelection
                                                    : TableCommandInput::eReplaceSelection;
    if (isRow)
        m_tableCI->addRemoveSelectedRow(index, mode);
    else
        m_tableCI->addRemoveSelectedCol(index, mode);
}

// Keeps the remove button in step with the current row: a deletable row enables and shows it, any
// other disables it but does not hide it. Without a current row the button stays as it was.
void TableCIWrapper::onNewRowActivated(TableCIRowData::RowActivationReason)
{
    const auto current = getCurrentRowData();
    if (!current)
        return;
    if (current->isDeleteableRow())
        enableRemoveButton();
    else if (ButtonCommandInput* remove = m_toolbar.removeButton(); remove && remove->enabled())
        remove->disable();
}

void TableCIWrapper::updateTableHeaderContextMenus(int row, int column)
{
    if (!m_tableCI || row < 0 || column < 0)
        return;
    std::vector<MarkingMenuItem*> items;
    createMenuActions(row, column, items);
    m_tableCI->tableHeaderContextMenuItems(items);
}

bool TableCIWrapper::syncToRowDatasForRemovedSelection()
{
    if (!m_selectionInput)
        return false;
    const Hold hold(m_tableCI);
    // Rows are marked first and removed afterwards, so no removal happens while selections are
    // still being compared. A row can be marked more than once, and `lists` skips it once it is
    // gone. The result true means that there is a selection input, not that a row went.
    std::vector<std::shared_ptr<TableCIRowData>> marked;
    for (const auto& row : getAllRowsData()) {
        if (!row)
            continue;
        for (const auto& selection : row->getRowSelections()) {
            if (m_selectionInput->containsSelection(selection))
                break;
            marked.push_back(row);
        }
    }
    for (const auto& row : marked)
        if (!tableDestroyed() && m_rows.lists(row.get()))
            removeRowData(row, false, true);
    return true;
}

// --- Rows and columns -------------------------------------------------------------------------

void TableCIWrapper::addRowData(std::shared_ptr<TableCIRowData> row, bool activate,
                                std::shared_ptr<TableCIRowData> templateRow)
{
    if (!row)
        return;
    const Hold hold(m_tableCI);
    // Without a current row only a row without inputs stands for it, and its place is -1 as well:
    // appending many rows asks for none.
    const auto current = m_tableCI && m_tableCI->currentRow() >= 0 ? getCurrentRowData() : nullptr;
    const int c = current ? current->datarow() : -1;
    // The row makes its inputs before it is listed, told the number of the current row or -1.
    // Until then it has no inputs and so no place, and the added event below could not give its
    // number.
    if (templateRow)
        row->onCreateRowDataCommandInputs(c, templateRow.get());
    else
        row->onCreateRowDataCommandInputs(c);
    if (tableDestroyed())
        return;

    m_rows.insertRow(row, m_tableCI);
    if (isEmpty())
        Kr::bugAlertInternal("!m_tableRowDatas.empty()", "Kv::TableCIWrapper::addRowData", __FILE__, __LINE__);

    CommandInputTableRowAddedEvent added(m_tableCI, this, row->datarow());
    if (!activate) {
        CommandInputEventSource::get().fireCommandInputEvent(&added);
    } else {
        // The table moves to the new row before the event goes out, so a listener finds it
        // current; selection and activation follow. Without `activate` the event is all that is
        // sent, and nothing here changes the current row, the selection or the buttons.
        if (m_tableCI)
            m_tableCI->currentRow(row->datarow());
        if (tableDestroyed())
            return;
        CommandInputEventSource::get().fireCommandInputEvent(&added);
        if (tableDestroyed())
            return;
        if (m_tableCI && m_tableCI->isRowMultiSelectable())
            m_tableCI->selectedRows({row->datarow()}, true, true);
        if (tableDestroyed())
            return;
        row->activateRow(TableCIRowData::eRowAdded);
        if (tableDestroyed())
            return;
        onNewRowActivated(TableCIRowData::eRowAdded);
    }
    if (!tableDestroyed() && supportsColumnWiseInputs())
        syncColumnDatasAfterRowAdd(row);
}

void TableCIWrapper::removeRowData(std::shared_ptr<TableCIRowData> row, bool removeSelections, bool activateNext)
{
    // A listener of the removal may destroy the table or end its command: the removal stops there.
    const Hold hold(m_tableCI);
    // Rows can also be removed when the table is already destroyed. `tableGone` then stays false
    // and the row is still taken out of the list, while for a table that was live at the start it
    // turns true once a step destroys it.
    const bool tableWasLive = !tableDestroyed();
    const auto tableGone = [this, tableWasLive] { return tableWasLive && tableDestroyed(); };
    rowDataNotification->notify(row.get());
    // A listener, or the row's own clean-up, may already have taken the row out.
    if (tableGone() || !m_rows.lists(row.get()))
        return;
    // Sent while the row is still listed and in the table, so the number given to listeners is
    // valid.
    fire(CommandInputTableRowRemovedEvent(m_tableCI, this, row->datarow(), !removeSelections));
    if (tableGone())
        return;
    row->cleanupBeforeRemoval(removeSelections);
    // `canDeleteRow` is asked only after the clean-up, so the hook can still change the answer;
    // false keeps the row in the list and the table.
    if (tableGone() || !m_rows.lists(row.get()) || !row->canDeleteRow())
        return;

    // Taken before the row leaves the table; afterwards its inputs are gone and no position can be
    // found.
    const int r = row->datarow();
    if (supportsColumnWiseInputs())
        syncColumnDatasAfterRowRemove(row);
    m_rows.eraseRow(row);
    // The row object outlives its place in the table, so its pointers to destroyed inputs have to
    // go. When the table did not remove the row, they stay listed.
    if (m_tableCI && m_tableCI->removeRow(r, 1.0))
        row->m_inputs.clear(); // the table destroyed them
    if (tableGone())
        return;
    onRowDataRemoved();

    if (!activateNext || isEmpty() || !m_tableCI)
        return;
    const int n = rowIndexToActivateAfterRowRemoval(r);
    m_tableCI->currentRow(n);
    if (tableGone())
        return;
    // A single selected row follows the current row: if the table still has row 3 alone as
    // selected and row 2 is current now, the selection moves to 2. Several selected rows, or none,
    // are left as they are.
    const auto selected = m_tableCI->selectedRows();
    if (selected.size() == 1 && selected.front() != n)
        m_tableCI->selectedRows({n}, false, true);
    if (tableGone())
        return;
    onNewRowActivated(TableCIRowData::eRowRemoved);
    if (const auto current = getCurrentRowData())
        current->activateRow(TableCIRowData::eRowRemoved);
}

void TableCIWrapper::clearAllTableRows()
{
    if (!m_tableCI)
        return;
    const Hold hold(m_tableCI);
    for (const auto& row : getAllRowsData()) {
        removeRowData(row, false, false);
        // A listener of the removal destroyed the table.
        if (tableDestroyed())
            return;
    }
    onClearAllTableRows();
    // Rows that refused removal leave the list too, and so let go of the wrapper.
    m_rows.clearRows(this);
    if (!m_tableCI || tableDestroyed())
        return;
    m_tableCI->currentRow(-1);
    m_rows.restartRowNames();
    if (tableDestroyed())
        return;
    m_tableCI->clearSelectedRows();
    if (tableDestroyed() || !m_tableCI->supportsColumnWiseInputs())
        return;
    // Columns go after the rows, and `clearColumns` then drops those that `removeColumnData` left
    // in the list, such as columns marked as not deletable.
    for (const auto& column : getAllColumnsData()) {
        removeColumnData(column);
        if (tableDestroyed())
            return;
    }
    m_rows.clearColumns(this);
    m_tableCI->currentCol(-1);
}

void TableCIWrapper::activateRow(std::shared_ptr<TableCIRowData> row)
{
    if (!row || !m_tableCI)
        return;
    const auto current = getCurrentRowData();
    if (row == current)
        return;
    const Hold hold(m_tableCI);
    // The old row is told while the table still has it as current, which is why `makeCurrent` gets
    // null for it: passing it would deactivate it twice.
    if (current)
        current->onDeactivateRow();
    if (!tableDestroyed())
        makeCurrent(row, TableCIRowData::eActivatedByWrapper, nullptr);
}

int TableCIWrapper::rowIndexToActivateAfterRowRemoval(int removedRow)
{
    // Called after the removal. If row 3 went and five rows are left, the answer is 3, the row
    // that moved up; if three are left, it is 2, the new last row.
    return removedRow >= 0 && removedRow < rowCount() ? removedRow : removedRow - 1;
}

int TableCIWrapper::incrementRowNameindex()
{
    return m_rows.nextRowNameIndex();
}

void TableCIWrapper::addColumnData(std::shared_ptr<TableCIColumnData> column)
{
    if (!supportsColumnWiseInputs() || !column) {
        Kr::bugAlertInternal("false", "Kv::TableCIWrapper::addColumnData", __FILE__, __LINE__);
        return;
    }
    // Worked out before the insertion, which would make the list non-empty. The first column is
    // given -1, a later one the column count plus one, so 5 with four columns.
    const int k = m_rows.columns().empty() ? -1 : columnCount() + 1;
    column->onCreateColumnDataCommandInputs(k);
    if (!m_rows.insertColumn(column))
        Kr::bugAlertInternal("false", "Kv::TableCIWrapper::addColumnData", __FILE__, __LINE__);
    if (m_tableCI)
        m_tableCI->currentCol(column->dataColumn());
    syncRowDatasAfterColumnAdd(column);
}

bool TableCIWrapper::removeColumnData(std::shared_ptr<TableCIColumnData> column)
{
    if (!supportsColumnWiseInputs() || !column || m_rows.columns().empty()) {
        Kr::bugAlertInternal("false", "Kv::TableCIWrapper::removeColumnData", __FILE__, __LINE__);
        return false;
    }
    column->cleanupBeforeRemoval(true);
    return removeColumnDataFromConfigTable(column);
}

bool TableCIWrapper::removeColumnDataFromConfigTable(std::shared_ptr<TableCIColumnData> column)
{
    if (!supportsColumnWiseInputs() || !column || m_rows.columns().empty()) {
        Kr::bugAlertInternal("false", "Kv::TableCIWrapper::removeColumnDataFromConfigTable", __FILE__, __LINE__);
        return false;
    }
    // Read first, as the position is lost once the table has removed the column's inputs.
    const int c = column->dataColumn();
    if (!column->isDeleteableColumn())
        return false;
    // The rows are synced while the column's inputs still exist; `removeColumn` destroys them, and
    // a row that still listed one would then point to nothing.
    syncRowDatasAfterColumnRemove(column);
    m_rows.eraseColumn(column);
    const bool removed = m_tableCI && m_tableCI->removeColumn(c);
    if (removed)
        column->m_inputs.clear(); // the table destroyed them
    return removed;
}

} // namespace Kv
