#include "Inputs/Tables/TableCIRowColumnModel.h"

#include "Foundation/AppLog.h"
#include "Inputs/Tables/TableCIRowData.h"
#include "Inputs/Tables/TableCommandInput.h"
#include "Inputs/Tables/TableOrder.h"

#include <algorithm>
#include <iterator>

namespace Kv {

namespace {

template <class Pair>
auto objectsOf(const std::vector<Pair>& pairs)
{
    std::vector<typename Pair::second_type> objects;
    objects.reserve(pairs.size());
    for (const auto& pair : pairs)
        objects.push_back(pair.second);
    return objects;
}

template <class Pair>
typename Pair::second_type numbered(const std::vector<Pair>& pairs, int number)
{
    for (const auto& [n, object] : pairs)
        if (n == number)
            return object;
    return nullptr;
}

template <class Pair>
int numberIn(const std::vector<Pair>& pairs, const typename Pair::second_type& object)
{
    for (const auto& [n, listed] : pairs)
        if (listed == object)
            return n;
    return -1;
}

// Inserts the input at the position unless the position lies outside the vector.
bool insertAt(std::vector<CommandInputBase*>& inputs, int position, CommandInputBase* input)
{
    if (position < 0 || position > static_cast<int>(inputs.size()))
        return false;
    inputs.insert(inputs.begin() + position, input);
    return true;
}

// Erases the pair of the object and lowers the numbers of the pairs after it.
template <class Pair, class Object>
void eraseAndRenumber(std::vector<Pair>& pairs, const Object* object)
{
    const auto found =
        std::find_if(pairs.begin(), pairs.end(), [object](const Pair& pair) { return pair.second.get() == object; });
    if (found == pairs.end())
        return;
    for (auto later = pairs.erase(found); later != pairs.end(); ++later)
        --later->first;
}

} // namespace

std::vector<CommandInputBase*>& TableCIRowColumnModel::inputsOf(TableCIRowData& row)
{
    return row.m_inputs.vector();
}

std::vector<CommandInputBase*>& TableCIRowColumnModel::inputsOf(TableCIColumnData& column)
{
    return column.m_inputs;
}

std::vector<std::shared_ptr<TableCIRowData>> TableCIRowColumnModel::rowObjects() const
{
    return objectsOf(m_rows);
}

std::vector<std::shared_ptr<TableCIColumnData>> TableCIRowColumnModel::columnObjects() const
{
    return objectsOf(m_columns);
}

std::shared_ptr<TableCIRowData> TableCIRowColumnModel::rowNumbered(int number) const
{
    return numbered(m_rows, number);
}

std::shared_ptr<TableCIColumnData> TableCIRowColumnModel::columnNumbered(int number) const
{
    return numbered(m_columns, number);
}

int TableCIRowColumnModel::numberOf(const std::shared_ptr<TableCIRowData>& row) const
{
    return numberIn(m_rows, row);
}

int TableCIRowColumnModel::numberOf(const std::shared_ptr<TableCIColumnData>& column) const
{
    return numberIn(m_columns, column);
}

bool TableCIRowColumnModel::lists(const TableCIRowData* row) const
{
    return row
        && std::any_of(m_rows.begin(), m_rows.end(), [row](const RowPair& pair) { return pair.second.get() == row; });
}

std::shared_ptr<TableCIRowData> TableCIRowColumnModel::rowIn(const TableCommandInput& table, int tableRow) const
{
    const bool fresh = rowNumbersFresh(&table);
    const auto sitsIn = [fresh, tableRow](const RowPair& pair) {
        return pair.second && (fresh ? pair.first : pair.second->datarow()) == tableRow;
    };
    // While the numbers rise along the list, no two rows share a table row, so that a row found at
    // its own table row's place, where it usually stands, is the only one there.
    const auto place = static_cast<std::size_t>(tableRow);
    if (fresh && m_numbersRise && tableRow >= 0 && place < m_rows.size() && sitsIn(m_rows[place]))
        return m_rows[place].second;
    const auto found = std::find_if(m_rows.begin(), m_rows.end(), sitsIn);
    return found == m_rows.end() ? nullptr : found->second;
}

std::shared_ptr<TableCIColumnData> TableCIRowColumnModel::columnIn(int tableColumn) const
{
    for (const auto& [n, column] : m_columns)
        if (column && column->dataColumn() == tableColumn)
            return column;
    return nullptr;
}

bool TableCIRowColumnModel::rowNumbersFresh(const TableCommandInput* table) const
{
    return table && table == m_numberedTable && table->placementChanges() == m_numberedAtChanges;
}

void TableCIRowColumnModel::insertRow(std::shared_ptr<TableCIRowData> row, const TableCommandInput* table)
{
    if (!rowNumbersFresh(table)) {
        m_numbersRise = true;
        m_highestNumber = -1;
        for (auto& pair : m_rows) {
            pair.first = pair.second ? pair.second->datarow() : -1;
            riseWith(pair.first);
        }
    }
    const int p = row->datarow();
    if (p >= 0 && p < static_cast<int>(m_rows.size())) {
        const auto at = m_rows.insert(m_rows.begin() + p, {p, std::move(row)});
        m_numbersRise = m_numbersRise && risesAround(at);
        m_highestNumber = std::max(m_highestNumber, p);
    } else {
        m_rows.emplace_back(p, std::move(row));
        riseWith(p);
    }
    m_numberedTable = table;
    m_numberedAtChanges = table ? table->placementChanges() : 0;
}

void TableCIRowColumnModel::riseWith(int number)
{
    if (number < 0)
        return;
    m_numbersRise = m_numbersRise && number > m_highestNumber;
    m_highestNumber = std::max(m_highestNumber, number);
}

bool TableCIRowColumnModel::risesAround(std::vector<RowPair>::const_iterator at) const
{
    // Rows without a table row (numbered -1) take no part in the order.
    const auto placed = [](const RowPair& pair) { return pair.first >= 0; };
    const auto before = std::find_if(std::make_reverse_iterator(at), m_rows.crend(), placed);
    const auto after = std::find_if(std::next(at), m_rows.cend(), placed);
    return (before == m_rows.crend() || before->first < at->first)
        && (after == m_rows.cend() || at->first < after->first);
}

bool TableCIRowColumnModel::insertColumn(std::shared_ptr<TableCIColumnData> column)
{
    for (auto& pair : m_columns)
        pair.first = pair.second ? pair.second->dataColumn() : -1;
    const int c = column->dataColumn();
    if (m_columns.empty() || m_columns.back().first + 1 == c) {
        m_columns.emplace_back(c, std::move(column));
        return true;
    }
    const auto before =
        std::find_if(m_columns.begin(), m_columns.end(), [c](const ColumnPair& pair) { return pair.first == c - 1; });
    if (before != m_columns.end())
        m_columns.insert(before + 1, {c, std::move(column)});
    else if (m_columns.front().first == c + 1)
        m_columns.insert(m_columns.begin(), {c, std::move(column)});
    else
        return false;
    return true;
}

void TableCIRowColumnModel::eraseRow(const std::shared_ptr<TableCIRowData>& row)
{
    row->m_table = nullptr;
    eraseAndRenumber(m_rows, row.get());
    m_numberedTable = nullptr;
}

void TableCIRowColumnModel::eraseColumn(const std::shared_ptr<TableCIColumnData>& column)
{
    column->m_table = nullptr;
    eraseAndRenumber(m_columns, column.get());
}

void TableCIRowColumnModel::reorderRows(const std::vector<unsigned int>& order, int fixedRows)
{
    const int f = std::max(0, fixedRows);
    const int n = static_cast<int>(m_rows.size());
    if (f > n || !TableOrder::reorderAfter(m_rows, static_cast<std::size_t>(f), static_cast<std::size_t>(n - f), order))
        return;
    for (int i = f; i < n; ++i)
        m_rows[static_cast<std::size_t>(i)].first = i;
    m_numberedTable = nullptr;
    for (const auto& column : columnObjects())
        if (column)
            column->rearrangeColumnDataCommandInputs(order);
}

void TableCIRowColumnModel::reorderColumns(const std::vector<unsigned int>& order, int fixedCols)
{
    if (!TableOrder::reorderAfter(m_columns, 0, m_columns.size(), order))
        return;
    for (std::size_t i = 0; i < m_columns.size(); ++i)
        m_columns[i].first = fixedCols + static_cast<int>(i);
    for (const auto& row : rowObjects())
        if (row)
            row->rearrangeRowDataCommandInputs(order);
}

// Each listed object takes the input at its own number into its inputs at `place`.
template <class Pair>
void TableCIRowColumnModel::insertIntoEach(std::vector<Pair>& pairs, const std::vector<CommandInputBase*>& inputs,
                                           int place, const char* function)
{
    for (auto& [k, object] : pairs)
        if (!object || k < 0 || k >= static_cast<int>(inputs.size())
            || !insertAt(inputsOf(*object), place, inputs[static_cast<std::size_t>(k)]))
            Kr::bugAlertInternal("false", function, __FILE__, __LINE__);
}

// Each of the inputs leaves every listed object, where it first stands.
template <class Pair>
void TableCIRowColumnModel::eraseFromEach(std::vector<Pair>& pairs, const std::vector<CommandInputBase*>& inputs)
{
    for (const auto* input : inputs)
        for (auto& [k, object] : pairs) {
            if (!object)
                continue;
            auto& from = inputsOf(*object);
            if (const auto found = std::find(from.begin(), from.end(), input); found != from.end())
                from.erase(found);
        }
}

void TableCIRowColumnModel::syncColumnsAfterRowAdd(const TableCIRowData* row)
{
    if (row)
        insertIntoEach(m_columns, row->m_inputs.vector(), row->datarow(),
                       "Kv::TableCIWrapper::syncColumnDatasAfterRowAdd");
}

void TableCIRowColumnModel::syncColumnsAfterRowRemove(const TableCIRowData* row)
{
    if (row)
        eraseFromEach(m_columns, row->m_inputs.vector());
}

void TableCIRowColumnModel::syncRowsAfterColumnAdd(const TableCIColumnData* column)
{
    if (column)
        insertIntoEach(m_rows, column->m_inputs, column->dataColumn(),
                       "Kv::TableCIWrapper::syncRowDatasAfterColumnAdd");
}

void TableCIRowColumnModel::syncRowsAfterColumnRemove(const TableCIColumnData* column)
{
    if (column)
        eraseFromEach(m_rows, column->m_inputs);
}

template <class Pair>
void TableCIRowColumnModel::release(std::vector<Pair>& pairs, const TableCIWrapper* owner)
{
    for (auto& [number, object] : pairs)
        if (object && object->m_table == owner)
            object->m_table = nullptr;
}

void TableCIRowColumnModel::releaseRows(const TableCIWrapper* owner)
{
    release(m_rows, owner);
}

void TableCIRowColumnModel::releaseColumns(const TableCIWrapper* owner)
{
    release(m_columns, owner);
}

void TableCIRowColumnModel::clearRows(const TableCIWrapper* owner)
{
    // One row at a time: a long table's rows are each reached once, let go and, when nobody else
    // holds them, freed, rather than walked twice.
    for (auto& [number, row] : m_rows) {
        if (row && row->m_table == owner)
            row->m_table = nullptr;
        row.reset();
    }
    m_rows.clear();
    m_numberedTable = nullptr;
}

void TableCIRowColumnModel::clearColumns(const TableCIWrapper* owner)
{
    releaseColumns(owner);
    m_columns.clear();
}

int TableCIRowColumnModel::nextRowNameIndex()
{
    if (m_rows.empty())
        m_rowNameIndex = -1;
    return ++m_rowNameIndex;
}

} // namespace Kv
