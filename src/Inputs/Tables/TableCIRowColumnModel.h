#pragma once

#include "Common/Export.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace Kv {

class CommandInputBase;
class TableCIColumnData;
class TableCIRowData;
class TableCIWrapper;
class TableCommandInput;

/// The row objects of a table wrapper, and on a column-wise table its column objects, in table
/// order, each with its number: the table row or column it was last seen in. The numbers are read
/// again from the table when a row or column joins, lowered for those after one that leaves and
/// rewritten by a reordering; in between they may lag behind the table.
///
/// The objects are shared with whoever else holds them. The model keeps the inputs of rows and
/// columns in step with each other, and lets an object go (clears its link to the wrapper) when it
/// leaves; it never fires events or runs the wrapper's hooks, which is the wrapper's business.
class KV_API TableCIRowColumnModel {
public:
    using RowPair = std::pair<int, std::shared_ptr<TableCIRowData>>;
    using ColumnPair = std::pair<int, std::shared_ptr<TableCIColumnData>>;

    const std::vector<RowPair>& rows() const { return m_rows; }
    const std::vector<ColumnPair>& columns() const { return m_columns; }
    std::vector<std::shared_ptr<TableCIRowData>> rowObjects() const;
    std::vector<std::shared_ptr<TableCIColumnData>> columnObjects() const;

    /// The first row or column listed with the number; null when none.
    std::shared_ptr<TableCIRowData> rowNumbered(int number) const;
    std::shared_ptr<TableCIColumnData> columnNumbered(int number) const;
    /// The number the row or column is listed with; -1 when it is not listed.
    int numberOf(const std::shared_ptr<TableCIRowData>& row) const;
    int numberOf(const std::shared_ptr<TableCIColumnData>& column) const;
    bool lists(const TableCIRowData* row) const;

    /// The first row whose inputs sit in table row `tableRow` of `table`. The listed numbers serve
    /// while they are fresh; otherwise each row is asked where it is.
    std::shared_ptr<TableCIRowData> rowIn(const TableCommandInput& table, int tableRow) const;
    /// The first column whose inputs sit in table column `tableColumn`.
    std::shared_ptr<TableCIColumnData> columnIn(int tableColumn) const;

    /// Lists a row whose inputs `table` (possibly null) has placed, at the place of its table row
    /// or else at the end. The other rows' numbers are read again first, unless no placed input of
    /// `table` moved or left since they were last read: appending row after row stays linear.
    void insertRow(std::shared_ptr<TableCIRowData> row, const TableCommandInput* table);
    /// Lists a column whose inputs are placed, next to the column before or after its table column.
    /// False, and the column is not listed, when it joins none of them.
    bool insertColumn(std::shared_ptr<TableCIColumnData> column);
    /// Lets the row go and lowers the numbers of the rows after it; nothing for a row not listed.
    void eraseRow(const std::shared_ptr<TableCIRowData>& row);
    void eraseColumn(const std::shared_ptr<TableCIColumnData>& column);

    /// For each place after the first `fixedRows` rows, the old place (counted after them) of the
    /// row that moves there; the columns' inputs follow. Anything but a permutation of those rows
    /// changes nothing.
    void reorderRows(const std::vector<unsigned int>& order, int fixedRows);
    /// The same over the columns, whose numbers start after `fixedCols`; the rows' inputs follow.
    void reorderColumns(const std::vector<unsigned int>& order, int fixedCols);

    /// Each column takes the row's input at the column's number into its own inputs, at the row's
    /// place; a number outside the row's inputs, or a place outside the column's, raises a bug
    /// alert and skips the column. Nothing for a null row.
    void syncColumnsAfterRowAdd(const TableCIRowData* row);
    /// Each of the row's inputs leaves every column. Nothing for a null row.
    void syncColumnsAfterRowRemove(const TableCIRowData* row);
    /// The same with rows and columns the other way round.
    void syncRowsAfterColumnAdd(const TableCIColumnData* column);
    void syncRowsAfterColumnRemove(const TableCIColumnData* column);

    /// Lets go every row (or column) that still names `owner`, and with `clear…` empties the list.
    void releaseRows(const TableCIWrapper* owner);
    void releaseColumns(const TableCIWrapper* owner);
    void clearRows(const TableCIWrapper* owner);
    void clearColumns(const TableCIWrapper* owner);

    /// The next number for a row's name; the numbering restarts at 0 while no row is listed.
    int nextRowNameIndex();
    void restartRowNames() { m_rowNameIndex = -1; }

private:
    static std::vector<CommandInputBase*>& inputsOf(TableCIRowData& row);
    static std::vector<CommandInputBase*>& inputsOf(TableCIColumnData& column);
    template <class Pair>
    static void insertIntoEach(std::vector<Pair>& pairs, const std::vector<CommandInputBase*>& inputs, int place,
                               const char* function);
    template <class Pair>
    static void eraseFromEach(std::vector<Pair>& pairs, const std::vector<CommandInputBase*>& inputs);
    template <class Pair>
    static void release(std::vector<Pair>& pairs, const TableCIWrapper* owner);

    bool rowNumbersFresh(const TableCommandInput* table) const;
    /// Notes a row numbered `number` listed after all the others.
    void riseWith(int number);
    /// Whether the numbers still rise across the row just listed at `at`.
    bool risesAround(std::vector<RowPair>::const_iterator at) const;

    std::vector<RowPair> m_rows;
    std::vector<ColumnPair> m_columns;
    /// The table, and its count of placement changes, when the rows' numbers were last read from
    /// it; null once anything else renumbered the rows.
    const TableCommandInput* m_numberedTable = nullptr;
    std::uint64_t m_numberedAtChanges = 0;
    /// Whether the numbers of 0 and over rise strictly along the list, and the highest of them:
    /// kept by `insertRow`, and read only while the numbers are fresh, as every other change of
    /// them makes them stale.
    bool m_numbersRise = true;
    int m_highestNumber = -1;
    int m_rowNameIndex = -1;
};

} // namespace Kv
