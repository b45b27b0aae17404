/*
 * Gives a table's rows and columns their common behaviour: placing inputs in the wrapper's table,
 * finding their own position, claiming events and running activation and clean-up around hooks
 * that derived classes fill. Both classes keep a list of input pointers, and the first input in it
 * fixes the position, so the order of adding counts. The file-level helpers serve both, with flags
 * for the points where rows and columns differ. The pointer to the wrapper may be null, and the
 * methods that use it have an answer for that case.
 */
#include "Inputs/Tables/TableCIRowData.h"

#include "CommandFramework/Interactive/InteractiveCommandBase.h"
#include "Common/CompanionClassFactoryImpl.h"
#include "Common/Info/Info.h"
#include "Foundation/AppLog.h"
#include "Foundation/Text/Transcript.h"
#include "Inputs/CommandInputEvents.h"
#include "Inputs/CommandInputSet.h"
#include "Inputs/Selection/SelectionCommandInput.h"
#include "Inputs/Tables/TableCIWrapper.h"
#include "Inputs/Tables/TableCommandInput.h"
#include "Inputs/Tables/TableOrder.h"
#include "Inputs/Tables/TableTranscriptTriggers.h"
#include "Model/Selections/Selection.h"

#include <algorithm>

KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::TableCIRowData);

namespace Kv {

namespace {

// Places the input in the wrapper's table, when there is one, and subscribes the site (by default
// the command of the table's input set) to its events.
void placeInput(TableCIWrapper* table, CommandInputBase* input, int row, int column, int columnSpan, bool isColumnInput,
                bool clearColumnMark, bool subscribe, CommandInputEventSite* site)
{
    TableCommandInput* tableInput = table ? table->tableCI() : nullptr;
    if (tableInput) {
        tableInput->addCommandInput(input, row, column, 1, columnSpan, isColumnInput);
        // Rows ask for this only when they add a column input; columns ask for it on every input.
        if (clearColumnMark)
            tableInput->isColumnInputs(false);
    }
    // The cast gives null when the command is no event site, and then nothing is subscribed. A
    // site that the caller passes in still needs a wrapper, though not a table.
    if (!site && tableInput && tableInput->commandInputSet())
        site = dynamic_cast<CommandInputEventSite*>(tableInput->commandInputSet()->command());
    if (subscribe && table && site && input)
        CommandInputEventSource::get().subscribe(site, input);
}

// Gives the input in the clicked cell, or null for other kinds of event. The type test has to come
// first because the static cast checks nothing itself. Rows count double clicks too, columns do
// not.
const CommandInputBase* cellInputOf(const CommandInputEvent* event, bool doubleClicksToo)
{
    if (!event)
        return nullptr;
    if (event->isSameOrDerivedFrom(CommandInputCellClickedEvent::interfaceId())
        || (doubleClicksToo && event->isSameOrDerivedFrom(CommandInputCellDoubleClickedEvent::interfaceId())))
        return static_cast<const CommandInputCellEvent*>(event)->cellInput();
    return nullptr;
}

bool lists(const std::vector<CommandInputBase*>& inputs, const CommandInputBase* input)
{
    return input && std::find(inputs.begin(), inputs.end(), input) != inputs.end();
}

// Asks the table where the first input sits, say row 2 and column 0, and returns one of the two.
// The answer is -1 without a table, without inputs or when the table does not know the input.
int firstInputPosition(const TableCIWrapper* table, bool anyInput, const CommandInputBase* first, bool wantRow)
{
    if (!table || !table->tableCI() || !anyInput)
        return -1;
    int row = -1;
    int column = -1;
    int rowSpan = 0;
    int columnSpan = 0;
    if (!table->tableCI()->position(first, row, column, rowSpan, columnSpan))
        return -1;
    return wantRow ? row : column;
}

} // namespace

// --- Rows --------------------------------------------------------------------------------------

TableCIRowData::TableCIRowData(TableCIWrapper* table)
    : m_table(table)
{
    // Only queued here: while this constructor runs, the derived part of the row does not exist
    // yet.
    queueCompanionCreation<TableCIRowData>();
}

TableCIRowData::TableCIRowData(const TableCIRowData& other) = default;

TableCIRowData::~TableCIRowData()
{
    // Its companions go first, while the row's data is whole: one may read it as it goes.
    releaseCompanions();
}

CommandInputSet* TableCIRowData::getTableCommandCIInputSet() const
{
    return m_table ? m_table->getTableCommandCIInputSet() : nullptr;
}

int TableCIRowData::datarow() const
{
    return firstInputPosition(m_table, !m_inputs.empty(), m_inputs.front(), true);
}

bool TableCIRowData::isCurrentActiveRow() const
{
    if (!m_table)
        return false;
    const auto current = m_table->getCurrentRowData();
    // Compares row numbers, not objects, so two row objects at the same table row give the same
    // answer.
    return current && current->datarow() == datarow();
}

bool TableCIRowData::listsInput(const CommandInputBase* input) const
{
    return m_inputs.contains(input);
}

bool TableCIRowData::canHandleCommandInputEvent(CommandInputEvent* event)
{
    if (event && (listsInput(event->commandInput()) || listsInput(cellInputOf(event, true))))
        return true;
    return onCanHandleCommandInputEvent(event);
}

void TableCIRowData::onCreateRowDataCommandInputs(int, const TableCIRowData*) {}

std::vector<std::shared_ptr<TableCIRowData>> TableCIRowData::getAllRowsData() const
{
    return m_table ? m_table->getAllRowsData() : std::vector<std::shared_ptr<TableCIRowData>>();
}

void TableCIRowData::addCommandInput(CommandInputBase* input, int row, int column, bool subscribe,
                                     CommandInputEventSite* site, int columnSpan, bool isColumnInput)
{
    placeInput(m_table, input, row, column, columnSpan, isColumnInput, isColumnInput, subscribe, site);
    // Listed even when there was no table to place it in; the row then has inputs while `datarow`
    // stays -1.
    m_inputs.push_back(input);
}

void TableCIRowData::enableSelectionInput()
{
    if (m_table)
        m_table->enableSelectionInput();
}

int TableCIRowData::nextUniqueRowNameIndex(int& rowCount)
{
    if (!m_table) {
        rowCount = 0;
        return 0;
    }
    rowCount = m_table->rowCount();
    return m_table->incrementRowNameindex();
}

bool TableCIRowData::activateRow(RowActivationReason reason)
{
    TableCommandInput* tableInput = m_table ? m_table->tableCI() : nullptr;
    // Only a click on a placed row is recorded. A row number of 0 or more also proves that there
    // is a first input, whose key is read below; a missing descriptor leaves its key empty.
    if (Kr::TranscriptMgr::get().recording() && reason == eCellClicked && datarow() >= 0
        && isRowClickedEventNeededForTranscriptReplay()) {
        const std::wstring tableKey = tableInput && tableInput->info() ? tableInput->info()->key() : std::wstring();
        const std::wstring inputKey = m_inputs.front()->info() ? m_inputs.front()->info()->key() : std::wstring();
        TableCIWrapperTranscriptTrigger line(tableKey, inputKey, datarow(), 0);
    }
    // Listeners hear of the activation before the row's own hook runs and once more after it. The
    // row number is read afresh for the second event, since the hook may have changed the row's
    // inputs.
    CommandInputTableRowActivatedEvent activated(tableInput, m_table, datarow());
    CommandInputEventSource::get().fireCommandInputEvent(&activated);
    onActivateRow(reason);
    CommandInputPostRowDataActivatedEvent post(tableInput, m_table, datarow());
    CommandInputEventSource::get().fireCommandInputEvent(&post);
    return true;
}

bool TableCIRowData::deactivateRow()
{
    onDeactivateRow();
    return true;
}

void TableCIRowData::cleanupBeforeRemoval(bool removeSelections)
{
    SelectionCommandInput* selectionInput = m_table ? m_table->associatedSelCmdinput() : nullptr;
    // The selections are asked for before the clean-up hook, which may drop what they come from.
    // Without `removeSelections` only the hook runs.
    if (removeSelections && selectionInput) {
        selectionInput->enable();
        const auto selections = getRowSelections();
        selectionInput->removeSelections(Kr::SelectionList(selections.begin(), selections.end()));
    }
    onCleanupBeforeRemoval();
}

TableCIRowData::RowEventHandledStatus TableCIRowData::handleRowCommandInputEvent(CommandInputEvent* event)
{
    // Only the event's own input is looked up here, not a clicked cell's; whatever is no value
    // change of a listed input goes to the derived class.
    if (event && event->isSameOrDerivedFrom(CommandInputValueChangeEvent::interfaceId())
        && listsInput(event->commandInput())) {
        onRowCommandInputValueChanged(event);
        return eRowValueChanged;
    }
    return onHandleRowCommandInputEvent(event);
}

void TableCIRowData::rearrangeRowDataCommandInputs(const std::vector<unsigned int>& order)
{
    if (!m_table || order.size() != static_cast<std::size_t>(m_table->columnCount()))
        return;
    TableOrder::reorderAfter(m_inputs.vector(), static_cast<std::size_t>(std::max(0, m_table->fixedCols())),
                             order.size(), order);
}

// --- Columns -----------------------------------------------------------------------------------

TableCIColumnData::TableCIColumnData(TableCIWrapper* table)
    : m_table(table)
{
}

TableCIColumnData::~TableCIColumnData() = default;

void TableCIColumnData::addColumnCommandInput(CommandInputBase* input, int row, int column, bool subscribe,
                                              CommandInputEventSite* site, bool isColumnInput)
{
    placeInput(m_table, input, row, column, 1, isColumnInput, true, subscribe, site);
    m_inputs.push_back(input);
}

int TableCIColumnData::dataColumn() const
{
    // `front` on an empty vector is undefined, so null is passed instead; the helper returns -1
    // before it would use it.
    return firstInputPosition(m_table, !m_inputs.empty(), m_inputs.empty() ? nullptr : m_inputs.front(), false);
}

int TableCIColumnData::getColumnsCount() const
{
    // Unlike the row class, a column without a wrapper reports a bug before it gives its empty
    // answer.
    if (!m_table) {
        Kr::bugAlertInternal("false", "Kv::TableCIColumnData::getColumnsCount", __FILE__, __LINE__);
        return 0;
    }
    return m_table->columnCount();
}

std::vector<std::shared_ptr<TableCIColumnData>> TableCIColumnData::getAllColumnsData() const
{
    if (!m_table) {
        Kr::bugAlertInternal("false", "Kv::TableCIColumnData::getAllColumnsData", __FILE__, __LINE__);
        return {};
    }
    return m_table->getAllColumnsData();
}

CommandInputSet* TableCIColumnData::getTableCommandCIInputSet() const
{
    if (!m_table) {
        Kr::bugAlertInternal("false", "Kv::TableCIColumnData::getTableCommandCIInputSet", __FILE__, __LINE__);
        return nullptr;
    }
    return m_table->getTableCommandCIInputSet();
}

bool TableCIColumnData::canHandleCommandInputEvent(CommandInputEvent* event) const
{
    return event && (lists(m_inputs, event->commandInput()) || lists(m_inputs, cellInputOf(event, false)));
}

void TableCIColumnData::rearrangeColumnDataCommandInputs(const std::vector<unsigned int>& order)
{
    if (!m_table)
        return;
    const int f = std::max(0, m_table->fixedRows());
    // The order covers the rows after the fixed ones: with five rows, one of them fixed, it must
    // have four entries. A negative fixed count is taken as 0.
    if (order.size() != static_cast<std::size_t>(std::max(0, m_table->rowCount() - f)))
        return;
    TableOrder::reorderAfter(m_inputs, static_cast<std::size_t>(f), order.size(), order);
}

} // namespace Kv
