#pragma once

// Which child of a table is anchored at each cell.

#include <boost/unordered/unordered_flat_map.hpp>

#include <cstddef>
#include <functional>
#include <vector>

namespace Kv {

class CommandInputBase;

/// The child anchored at each cell of a table, at most one a cell; it does not own them. Setting
/// a cell replaces what it held, and a null child leaves it empty.
///
/// The cells of the rows and columns from 0 up sit in a grid, row after row, so that a table that
/// grows by a row at a time writes each new row beside the one before and finds a cell by its
/// place. The grid grows only while at least a quarter of it stays in use; any other cell (the
/// toolbar row, a negative place, a place far beyond the others) sits in a map beside it.
class TableCellGrid {
public:
    struct Cell {
        int row;
        int column;
        bool operator==(const Cell&) const = default;
    };

    /// Null for an empty cell.
    CommandInputBase* at(Cell cell) const;
    void set(Cell cell, CommandInputBase* input);
    /// Empties the cell when it holds this input, and leaves it alone otherwise.
    void release(Cell cell, const CommandInputBase* input);
    void erase(Cell cell);
    void clear();

private:
    struct CellHash {
        std::size_t operator()(const Cell& cell) const
        {
            return std::hash<int>{}(cell.row) ^ (std::hash<int>{}(cell.column) << 1);
        }
    };

    /// The cell's index in the grid; -1 outside it.
    std::ptrdiff_t indexOf(Cell cell) const;
    /// Grows the grid to take the cell in when it stays dense enough; false otherwise.
    bool growFor(Cell cell);
    void reshape(int rows, int columns);

    /// Row after row, `m_columns` cells each.
    std::vector<CommandInputBase*> m_cells;
    int m_rows = 0;
    int m_columns = 0;
    /// The cells of the grid that hold a child.
    std::size_t m_held = 0;
    boost::unordered_flat_map<Cell, CommandInputBase*, CellHash> m_elsewhere;
};

} // namespace Kv
