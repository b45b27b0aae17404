// Adding, removing and reordering the rows and columns of a table wrapper.

#include "Inputs/Tables/TableCIWrapper.h"

#include "Foundation/AppLog.h"
#include "Inputs/CommandInputEvents.h"
#include "Inputs/Tables/TableCommandInput.h"
#include "Inputs/Tables/TableOrder.h"

#include <algorithm>

namespace Kv {

namespace {

// The temporary event lives until the call returns, so its address may be passed on.
void fire(CommandInputEvent&& event)
{
    CommandInputEventSource::get().fireCommandInputEvent(&event);
}

// Inserts the input at the position unless the position lies outside the vector.
bool insertAt(std::vector<CommandInputBase*>& inputs, int position, CommandInputBase* input)
{
    // A position equal to the size is allowed and appends; anything beyond it would be an invalid
    // iterator.
    if (position < 0 || position > static_cast<int>(inputs.size()))
        return false;
    inputs.insert(inputs.begin() + position, input);
    return true;
}

void eraseFirst(std::vector<CommandInputBase*>& inputs, const CommandInputBase* input)
{
    const auto found = std::find(inputs.begin(), inputs.end(), input);
    if (found != inputs.end())
        inputs.erase(found);
}

// Erases the pair of the object and lowers the numbers of the pairs after it.
template <class Pair, class Object>
void eraseAndRenumber(std::vector<Pair>& pairs, const Object* object)
{
    const auto found =
        std::find_if(pairs.begin(), pairs.end(), [object](const Pair& pair) { return pair.second.get() == object; });
    if (found == pairs.end())
        return;
    // erase returns the pair after the gap, so the loop lowers just the later ones: numbers 0, 1,
    // 2, 3 without 1 become 0, 1, 2.
    for (auto later = pairs.erase(found); later != pairs.end(); ++later)
        --later->first;
}

} // namespace

// The row creates its inputs first, because its place in the list is read back from datarow()
// afterwards. Listing, the added event and activation follow, and the column lists are brought in
// line last.
void TableCIWrapper::addRowData(std::shared_ptr<TableCIRowData> row, bool activate,
                                std::shared_ptr<TableCIRowData> templateRow)
{
    if (!row)
        return;
    const auto current = getCurrentRowData();
    const int c = current ? current->datarow() : -1;
    if (templateRow)
        row->onCreateRowDataCommandInputs(c, templateRow.get());
    else
        row->onCreateRowDataCommandInputs(c);

    // The numbers of the rows already listed are read again only when a placed input has moved or
    // left since they were last read: appending row after row stays linear.
    if (!rowNumbersFresh())
        for (auto& pair : m_tableRowDatas)
            pair.first = pair.second ? pair.second->datarow() : -1;
    // With three rows listed, p 1 goes between the first two; p 3 or a negative p goes to the end.
    const int p = row->datarow();
    if (p >= 0 && p < static_cast<int>(m_tableRowDatas.size()))
        m_tableRowDatas.insert(m_tableRowDatas.begin() + p, {p, row});
    else
        m_tableRowDatas.emplace_back(p, row);
    // Remembers for which table, and at which change count, the numbers were read. Removing and
    // reordering rows reset the table to null.
    m_numberedTable = m_tableCI;
    m_numberedAtChanges = m_tableCI ? m_tableCI->placementChanges() : 0;
    if (m_tableRowDatas.empty())
        Kr::bugAlertInternal("!m_tableRowDatas.empty()", "Kv::TableCIWrapper::addRowData", __FILE__, __LINE__);

    CommandInputTableRowAddedEvent added(m_tableCI, this, row->datarow());
    if (!activate) {
        CommandInputEventSource::get().fireCommandInputEvent(&added);
    } else {
        // The row becomes current before the event goes out, so listeners of an activating add
        // already find it current. Without activation the current row stays as it was.
        if (m_tableCI)
            m_tableCI->currentRow(row->datarow());
        CommandInputEventSource::get().fireCommandInputEvent(&added);
        // The selection is told to listeners but kept out of the transcript (second argument
        // true).
        if (m_tableCI && m_tableCI->isRowMultiSelectable())
            m_tableCI->selectedRows({row->datarow()}, true, true);
        row->activateRow(TableCIRowData::eRowAdded);
        onNewRowActivated(TableCIRowData::eRowAdded);
    }
    if (supportsColumnWiseInputs())
        syncColumnDatasAfterRowAdd(row);
}

// Works in two stages, since the row may still refuse: the notification, the event and the
// clean-up run while it is listed, and only then is it taken out of the lists and the table. The
// row is passed by value, which keeps it alive when a listener drops it from the list.
void TableCIWrapper::removeRowData(std::shared_ptr<TableCIRowData> row, bool removeSelections, bool activateNext)
{
    rowDataNotification->notify(row.get());
    // A listener, or the row's own clean-up, may already have taken the row out.
    if (!isListed(row.get()))
        return;
    fire(CommandInputTableRowRemovedEvent(m_tableCI, this, row->datarow(), !removeSelections));
    row->cleanupBeforeRemoval(removeSelections);
    if (!isListed(row.get()) || !row->canDeleteRow())
        return;

    // Read while the row is still in the table; the table removal and the choice of the next row
    // both need the old number.
    const int r = row->datarow();
    // Comes before the table removal because the cells to drop from the columns are found through
    // the row's own input pointers.
    if (supportsColumnWiseInputs())
        syncColumnDatasAfterRowRemove(row);
    row->m_table = nullptr;
    eraseAndRenumber(m_tableRowDatas, row.get());
    m_numberedTable = nullptr;
    // A non-zero second argument makes the table destroy the inputs. When the table removes
    // nothing, the row keeps its list.
    if (m_tableCI && m_tableCI->removeRow(r, 1.0))
        row->m_inputs.clear(); // the table destroyed them
    onRowDataRemoved();

    if (!activateNext || m_tableRowDatas.empty() || !m_tableCI)
        return;
    // The row has already left the list. Of five rows, removing row 2 leaves four and activates
    // the new row 2; removing row 4 activates row 3.
    const int n = rowIndexToActivateAfterRowRemoval(r);
    m_tableCI->currentRow(n);
    // A single selected row follows the new current row; a selection of several rows is left
    // alone.
    const auto selected = m_tableCI->selectedRows();
    if (selected.size() == 1 && selected.front() != n)
        m_tableCI->selectedRows({n}, false, true);
    onNewRowActivated(TableCIRowData::eRowRemoved);
    if (const auto current = getCurrentRowData())
        current->activateRow(TableCIRowData::eRowRemoved);
}

void TableCIWrapper::clearAllTableRows()
{
    if (!m_tableCI)
        return;
    // Passing false for activateNext keeps each removal from activating a neighbour that is about
    // to go as well.
    for (const auto& row : getAllRowsData())
        removeRowData(row, false, false);
    onClearAllTableRows();
    // Rows that refused removal leave the list too, and so let go of the wrapper.
    removeTableReferenceFromRowDatas();
    m_tableRowDatas.clear();
    m_numberedTable = nullptr;
    // Tested again because the removals and the clearing hook have run since the first test.
    if (!m_tableCI)
        return;
    m_tableCI->currentRow(-1);
    // The next call of incrementRowNameindex then answers 0.
    m_rowNameIndex = -1;
    m_tableCI->clearSelectedRows();
    if (m_tableCI->supportsColumnWiseInputs()) {
        for (const auto& column : getAllColumnsData())
            removeColumnData(column);
        // Columns that could not be removed are still listed here. They let go of the wrapper
        // before the list is emptied, but only where they point to this one.
        for (auto& [number, column] : m_tableColumnDatas)
            if (column && column->m_table == this)
                column->m_table = nullptr;
        m_tableColumnDatas.clear();
        m_tableCI->currentCol(-1);
    }
}

// Does nothing for the row that is already current. Otherwise the old row is deactivated while the
// table still names it as current, then the table moves, and then the new row and the wrapper's
// hook are told.
void TableCIWrapper::activateRow(std::shared_ptr<TableCIRowData> row)
{
    if (!row || !m_tableCI)
        return;
    const auto current = getCurrentRowData();
    if (row == current)
        return;
    if (current)
        current->onDeactivateRow();
    m_tableCI->currentRow(row->datarow());
    row->activateRow(TableCIRowData::eActivatedByWrapper);
    onNewRowActivated(TableCIRowData::eActivatedByWrapper);
}

// Expects the row to have left already, so that an index still in range names the row that moved
// up. Removing the last row steps back by one, which gives -1 when none is left.
int TableCIWrapper::rowIndexToActivateAfterRowRemoval(int removedRow)
{
    return removedRow >= 0 && removedRow < rowCount() ? removedRow : removedRow - 1;
}

// Numbers are not reused while rows remain: after 0, 1 and 2 the next is 3 even if a row was
// removed, and an emptied list starts again at 0.
int TableCIWrapper::incrementRowNameindex()
{
    if (m_tableRowDatas.empty())
        m_rowNameIndex = -1;
    return ++m_rowNameIndex;
}

void TableCIWrapper::addColumnData(std::shared_ptr<TableCIColumnData> column)
{
    if (!supportsColumnWiseInputs() || !column) {
        Kr::bugAlertInternal("false", "Kv::TableCIWrapper::addColumnData", __FILE__, __LINE__);
        return;
    }
    const int k = m_tableColumnDatas.empty() ? -1 : columnCount() + 1;
    column->onCreateColumnDataCommandInputs(k);
    // Read again after the new column has made its inputs, since placing them can shift the
    // columns already listed.
    for (auto& pair : m_tableColumnDatas)
        pair.first = pair.second ? pair.second->dataColumn() : -1;

    const int c = column->dataColumn();
    // The list stays in column order. With 0, 1, 3 listed, column 2 goes after 1 and column 4 at
    // the end; with 1 in front, column 0 goes first. A number with no neighbour in the list is
    // reported and not listed.
    if (m_tableColumnDatas.empty() || m_tableColumnDatas.back().first + 1 == c) {
        m_tableColumnDatas.emplace_back(c, column);
    } else {
        const auto before = std::find_if(m_tableColumnDatas.begin(), m_tableColumnDatas.end(),
                                         [c](const ColumnPair& pair) { return pair.first == c - 1; });
        if (before != m_tableColumnDatas.end())
            m_tableColumnDatas.insert(before + 1, {c, column});
        else if (m_tableColumnDatas.front().first == c + 1)
            m_tableColumnDatas.insert(m_tableColumnDatas.begin(), {c, column});
        else
            Kr::bugAlertInternal("false", "Kv::TableCIWrapper::addColumnData", __FILE__, __LINE__);
    }
    if (m_tableCI)
        m_tableCI->currentCol(column->dataColumn());
    syncRowDatasAfterColumnAdd(column);
}

bool TableCIWrapper::removeColumnData(std::shared_ptr<TableCIColumnData> column)
{
    if (!supportsColumnWiseInputs() || !column || m_tableColumnDatas.empty()) {
        Kr::bugAlertInternal("false", "Kv::TableCIWrapper::removeColumnData", __FILE__, __LINE__);
        return false;
    }
    // The clean-up runs before the column is asked whether it may be deleted, so a column that
    // refuses has been cleaned up too.
    column->cleanupBeforeRemoval(true);
    return removeColumnDataFromConfigTable(column);
}

bool TableCIWrapper::removeColumnDataFromConfigTable(std::shared_ptr<TableCIColumnData> column)
{
    if (!supportsColumnWiseInputs() || !column || m_tableColumnDatas.empty()) {
        Kr::bugAlertInternal("false", "Kv::TableCIWrapper::removeColumnDataFromConfigTable", __FILE__, __LINE__);
        return false;
    }
    // Taken before the inputs go, as the table needs it further down.
    const int c = column->dataColumn();
    if (!column->isDeleteableColumn())
        return false;
    // The rows find the cells to drop through the column's inputs, so this must run before the
    // table destroys them.
    syncRowDatasAfterColumnRemove(column);
    column->m_table = nullptr;
    eraseAndRenumber(m_tableColumnDatas, column.get());
    // False when there is no table or it removes nothing; the column then keeps its inputs
    // although it has left the list.
    const bool removed = m_tableCI && m_tableCI->removeColumn(c);
    if (removed)
        column->m_inputs.clear(); // the table destroyed them
    return removed;
}

// Fixed rows at the front keep their place and the order applies to the rest. Each column then
// reorders its own inputs by the same order, since its list runs by row.
void TableCIWrapper::rearrangeTableRowData(const std::vector<unsigned int>& order)
{
    const int f = std::max(0, fixedRows());
    const int n = rowCount();
    // The test of f against n comes first because n - f, if negative, would turn into a huge
    // std::size_t.
    if (f > n
        || !TableOrder::reorderAfter(m_tableRowDatas, static_cast<std::size_t>(f), static_cast<std::size_t>(n - f),
                                     order))
        return;
    for (int i = f; i < n; ++i)
        m_tableRowDatas[static_cast<std::size_t>(i)].first = i;
    m_numberedTable = nullptr;
    for (const auto& column : getAllColumnsData())
        if (column)
            column->rearrangeColumnDataCommandInputs(order);
}

void TableCIWrapper::rearrangeTableColumnData(const std::vector<unsigned int>& order)
{
    if (!TableOrder::reorderAfter(m_tableColumnDatas, 0, m_tableColumnDatas.size(), order))
        return;
    // The list starts with the first column after the fixed ones, so with one fixed column three
    // entries are numbered 1, 2, 3.
    const int f = fixedCols();
    for (std::size_t i = 0; i < m_tableColumnDatas.size(); ++i)
        m_tableColumnDatas[i].first = f + static_cast<int>(i);
    for (const auto& row : getAllRowsData())
        if (row)
            row->rearrangeRowDataCommandInputs(order);
}

// A column's number picks the input out of the row, and the row's number is where it enters the
// column: for row 2 and column 1, inputs[1] goes in at position 2 of the column. A pair that does
// not fit is reported and the loop goes on.
void TableCIWrapper::syncColumnDatasAfterRowAdd(std::shared_ptr<TableCIRowData> row)
{
    if (!row)
        return;
    const auto& inputs = row->getRowCommandInputs();
    for (auto& [k, column] : m_tableColumnDatas) {
        if (!column || k < 0 || k >= static_cast<int>(inputs.size())
            || !insertAt(column->m_inputs, row->datarow(), inputs[static_cast<std::size_t>(k)]))
            Kr::bugAlertInternal("false", "Kv::TableCIWrapper::syncColumnDatasAfterRowAdd", __FILE__, __LINE__);
    }
}

// Looks for each input in every column by pointer, so it does not depend on the numbers being up
// to date.
void TableCIWrapper::syncColumnDatasAfterRowRemove(std::shared_ptr<TableCIRowData> row)
{
    if (!row)
        return;
    for (const auto* input : row->getRowCommandInputs())
        for (auto& [k, column] : m_tableColumnDatas)
            if (column)
                eraseFirst(column->m_inputs, input);
}

// The mirror of syncColumnDatasAfterRowAdd: the row's number picks the input out of the column,
// and dataColumn() is where it enters the row.
void TableCIWrapper::syncRowDatasAfterColumnAdd(std::shared_ptr<TableCIColumnData> column)
{
    if (!column)
        return;
    const auto& inputs = column->getColumnCommandInputs();
    for (auto& [k, row] : m_tableRowDatas) {
        if (!row || k < 0 || k >= static_cast<int>(inputs.size())
            || !insertAt(row->m_inputs, column->dataColumn(), inputs[static_cast<std::size_t>(k)]))
            Kr::bugAlertInternal("false", "Kv::TableCIWrapper::syncRowDatasAfterColumnAdd", __FILE__, __LINE__);
    }
}

// Must run while the column still lists its inputs and they exist in the rows.
void TableCIWrapper::syncRowDatasAfterColumnRemove(std::shared_ptr<TableCIColumnData> column)
{
    if (!column)
        return;
    for (const auto* input : column->getColumnCommandInputs())
        for (auto& [k, row] : m_tableRowDatas)
            if (row)
                eraseFirst(row->m_inputs, input);
}

} // namespace Kv
