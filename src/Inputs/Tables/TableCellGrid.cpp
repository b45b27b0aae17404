/*
 * Finds the input at a cell through a dense vector, with a hash map for cells outside it. Each
 * lookup or change asks indexOf first and turns to the map only on -1, so a cell must not sit in
 * both; reshape keeps this by moving newly covered entries over. m_held counts the filled slots
 * and sets how far the grid may grow.
 */
#include "Inputs/Tables/TableCellGrid.h"

#include <algorithm>

namespace Kv {

namespace {

// A grid may hold this many cells, or four for each child it holds, whichever is more.
constexpr std::size_t smallestGrid = 64;
constexpr std::size_t cellsPerChild = 4;

} // namespace

CommandInputBase* TableCellGrid::at(Cell cell) const
{
    if (const auto index = indexOf(cell); index >= 0)
        return m_cells[static_cast<std::size_t>(index)];
    // Spares hashing the cell when nothing lies beside the grid.
    if (m_elsewhere.empty())
        return nullptr;
    const auto found = m_elsewhere.find(cell);
    return found == m_elsewhere.end() ? nullptr : found->second;
}

void TableCellGrid::set(Cell cell, CommandInputBase* input)
{
    if (!input) {
        erase(cell);
        return;
    }
    auto index = indexOf(cell);
    if (index < 0 && growFor(cell))
        index = indexOf(cell);
    if (index < 0) {
        m_elsewhere[cell] = input;
        return;
    }
    // Replacing one input by another leaves the count alone; only filling an empty slot raises it.
    CommandInputBase*& held = m_cells[static_cast<std::size_t>(index)];
    if (!held)
        ++m_held;
    held = input;
}

void TableCellGrid::release(Cell cell, const CommandInputBase* input)
{
    if (!input)
        return;
    if (const auto index = indexOf(cell); index >= 0) {
        CommandInputBase*& held = m_cells[static_cast<std::size_t>(index)];
        // A cell that another input has since taken over stays as it is.
        if (held == input) {
            held = nullptr;
            --m_held;
        }
        return;
    }
    if (const auto found = m_elsewhere.find(cell); found != m_elsewhere.end() && found->second == input)
        m_elsewhere.erase(found);
}

void TableCellGrid::erase(Cell cell)
{
    if (const auto index = indexOf(cell); index >= 0) {
        CommandInputBase*& held = m_cells[static_cast<std::size_t>(index)];
        if (held) {
            held = nullptr;
            --m_held;
        }
        return;
    }
    m_elsewhere.erase(cell);
}

void TableCellGrid::clear()
{
    m_cells.clear();
    m_rows = 0;
    m_columns = 0;
    m_held = 0;
    m_elsewhere.clear();
}

std::ptrdiff_t TableCellGrid::indexOf(Cell cell) const
{
    if (cell.row < 0 || cell.column < 0 || cell.row >= m_rows || cell.column >= m_columns)
        return -1;
    // With three columns, row 2, column 1 is 2 * 3 + 1 = 7. The cast comes before the product so
    // that it is not computed in int.
    return static_cast<std::ptrdiff_t>(cell.row) * m_columns + cell.column;
}

bool TableCellGrid::growFor(Cell cell)
{
    if (cell.row < 0 || cell.column < 0)
        return false;
    // The + 1 counts the child about to enter. Up to 15 held children give 64 cells; 20 give 4 *
    // 21 = 84.
    const std::size_t limit = std::max(smallestGrid, cellsPerChild * (m_held + 1));
    // In unsigned arithmetic: a place may be the last an int can name.
    const std::size_t columns =
        std::max(static_cast<std::size_t>(m_columns), static_cast<std::size_t>(cell.column) + 1);
    const std::size_t needed = std::max(static_cast<std::size_t>(m_rows), static_cast<std::size_t>(cell.row) + 1);
    if (needed * columns > limit)
        return false;
    // Rows double, so that appending row after row copies the grid a few times in all.
    const std::size_t doubled = std::max(needed, 2 * static_cast<std::size_t>(m_rows));
    // A full grid of 8 rows by 4 columns has a limit of 132, so row 8 grows it to 16 rows, 64
    // cells. When doubling would pass the limit, it takes just the rows needed.
    reshape(static_cast<int>(doubled * columns <= limit ? doubled : needed), static_cast<int>(columns));
    return true;
}

void TableCellGrid::reshape(int rows, int columns)
{
    const auto newSize = static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns);
    // With the width unchanged each index stays valid, so the vector can simply be extended.
    if (columns == m_columns) {
        m_cells.resize(newSize, nullptr);
    } else {
        std::vector<CommandInputBase*> cells(newSize, nullptr);
        for (int row = 0; row < m_rows; ++row)
            std::copy_n(m_cells.begin() + static_cast<std::ptrdiff_t>(row) * m_columns, m_columns,
                        cells.begin() + static_cast<std::ptrdiff_t>(row) * columns);
        m_cells = std::move(cells);
    }
    m_rows = rows;
    m_columns = columns;

    // Cells kept beside the grid that it now covers move into it.
    std::vector<Cell> covered;
    // The cells are collected first because moving them erases from the map being walked.
    for (const auto& [cell, input] : m_elsewhere)
        if (indexOf(cell) >= 0)
            covered.push_back(cell);
    for (const Cell cell : covered) {
        const auto found = m_elsewhere.find(cell);
        CommandInputBase* input = found->second;
        m_elsewhere.erase(found);
        set(cell, input);
    }
}

} // namespace Kv
