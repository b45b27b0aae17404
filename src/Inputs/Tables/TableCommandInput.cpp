/*
 * Keeps the children of a table input: where each is anchored, the current row and column, the
 * selection and the settings of the view. A child is placed by parking its placement and calling
 * the group's addGroupItem; the hook that follows enters it in positionMap, which holds the
 * placements, and in cells, which finds a child by its cell. Moves, removals and reorders must
 * keep those two and the last row and column in step. Listeners may destroy the table while they
 * are told, so longer operations hold a Call and stop once it no longer lives.
 */
#include "Inputs/Tables/TableCommandInput.h"

#include "CommandFramework/Interactive/InteractiveCommandBase.h"
#include "Common/CompanionClassFactoryImpl.h"
#include "Foundation/AppLog.h"
#include "Foundation/FirstThrow.h"
#include "Foundation/Text/Transcript.h"
#include "Inputs/CommandInputSet.h"
#include "Inputs/Tables/TableCellGrid.h"
#include "Inputs/Tables/TableTranscriptTriggers.h"

#include <boost/unordered/unordered_flat_map.hpp>

#include <algorithm>
#include <map>

KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::TableCommandInput);

namespace Kv {

namespace {

/// Rows and columns behave alike; an operation written for one axis serves both.
enum class Axis { Rows, Columns };

// A child's anchor cell and its extent. The cell grid is keyed by the anchor alone; the spans
// matter only for overlap tests and for callers that ask.
struct Placement {
    int row = 0;
    int column = 0;
    int rowSpan = 1;
    int columnSpan = 1;

    int& along(Axis axis) { return axis == Axis::Rows ? row : column; }
    int along(Axis axis) const { return axis == Axis::Rows ? row : column; }
    bool inToolbar() const { return row == TableCommandInput::toolbarRow; }
};

using Cell = TableCellGrid::Cell;

constexpr std::size_t initialBuckets = 8;

// An index that is not in the list is ignored.
void eraseFirst(std::vector<int>& list, int index)
{
    if (const auto it = std::find(list.begin(), list.end(), index); it != list.end())
        list.erase(it);
}

/// A selection click on `index`, with `anchor` as the start of a range; a range leaves out the
/// indices below `lowest`.
void applySelectionClick(std::vector<int>& list, int index, TableCommandInput::ETableSelectionMode mode, int anchor,
                         int lowest)
{
    switch (mode) {
    case TableCommandInput::eReplaceSelection: list = {index}; break;
    // A toggle appends at the end, so the list keeps the order of the clicks rather than sorted
    // order.
    case TableCommandInput::eToggleSelection:
        if (std::find(list.begin(), list.end(), index) != list.end())
            eraseFirst(list, index);
        else
            list.push_back(index);
        break;
    case TableCommandInput::eRangeSelection: {
        // The anchor may lie on either side of the click: anchor 5 and index 2 give the same range
        // as anchor 2 and index 5.
        const int lo = std::min(anchor, index);
        const int hi = std::max(anchor, index);
        // The loop below adds the anchor again; left in, it would be listed twice.
        eraseFirst(list, anchor);
        // An old selection reaching into the range gives way to the range.
        if (std::any_of(list.begin(), list.end(), [&](int i) { return i != anchor && i >= lo && i <= hi; }))
            list.clear();
        // With {2, 7} selected, anchor 2 and a click on 5, the result is 7, 2, 3, 4, 5. An anchor
        // of -1, meaning nothing is current, starts at the lowest index instead.
        for (int i = std::max(lo, lowest); i <= hi; ++i)
            list.push_back(i);
        break;
    }
    }
}

} // namespace

// The table's state, with the operations that treat rows and columns alike. The notified values
// are bound to the table's notifications, so changing one here can run listeners.
class TableCommandInputImpl {
public:
    explicit TableCommandInputImpl(TableCommandInput& table)
        : owner(&table)
        , currentRow(-1, table.currentRowNotification, &table)
        , currentCol(-1, table.currentColNotification, &table)
        , isRowMultiSelectable(false, table.isRowMultiSelectableNotification, &table)
        , isColumnMultiSelectable(false, table.isColumnMultiSelectableNotification, &table)
        , scrollToRow(-1, table.scrollToRowNotification, &table)
        , scrollToColumn(-1, table.scrollToColumnNotification, &table)
        , highLightColumnHeaders(false, table.highLightColumnHeadersNotification, &table)
    {
        positionMap.max_load_factor(1.0F);
        positionMap.rehash(initialBuckets);
    }

    // Only ever counts up, so the place of a removed toolbar child is not given out again.
    int toolbarCount = 0;
    TableCommandInput* owner;
    TableCommandInput* parentTableCI = nullptr;
    std::vector<TableCommandInput*> childTableCIs;
    // Open-addressed: a long table's appends then touch one slot each rather than a chain of nodes
    // spread over the heap.
    boost::unordered_flat_map<const CommandInputBase*, Placement> positionMap;
    /// Counts every change of a placed child's place: moves, reorders, removals and re-placings.
    std::uint64_t placementChanges = 0;
    // The reverse of positionMap, from anchor cell to child. Whatever changes a placement has to
    // update both.
    TableCellGrid cells;
    bool isColumnInputs = false;
    // Set around addGroupItem so that onPostAddGroupItem can tell which child is being placed, and
    // where.
    CommandInputBase* pendingItem = nullptr;
    Placement pendingPlacement;
    TableCommandInput::EToolbarAllignmentStyle toolbarAllignmentStyle = TableCommandInput::eDefaultToolbarAllignment;
    NotifiedValue<int> currentRow;
    NotifiedValue<int> currentCol;
    int fixedRows = 0;
    int fixedCols = 0;
    // The highest anchored row, or -1 without any. Spans do not count, and it can lie above the
    // highest anchor after single cells were removed.
    int lastRow = -1;
    int lastColumn = -1;
    std::vector<int> selectedRows;
    std::vector<int> resizedColumnWidths;
    std::vector<int> columnWidths;
    std::unordered_map<int, std::wstring> idxVsLongestStringMap;
    std::vector<int> selectedCols;
    NotifiedValue<bool> isRowMultiSelectable;
    NotifiedValue<bool> isColumnMultiSelectable;
    bool isAddGroupItemsRowColumnWise = false;
    int titleRow = -1;
    std::set<int> borderHighlightCols;
    NotifiedValue<int> scrollToRow;
    NotifiedValue<int> scrollToColumn;
    NotifiedValue<bool> highLightColumnHeaders;

    int& last(Axis axis) { return axis == Axis::Rows ? lastRow : lastColumn; }
    int fixed(Axis axis) const { return axis == Axis::Rows ? fixedRows : fixedCols; }
    int current(Axis axis) const { return axis == Axis::Rows ? currentRow : currentCol; }

    CommandInputBase* at(int row, int column) const { return cells.at({row, column}); }

    /// The grid children whose anchor on the axis passes the test, in map order.
    template <class Test>
    std::vector<CommandInputBase*> gridChildren(Axis axis, Test test) const
    {
        // The result is a copy of the pointers, so callers may change positionMap while they go
        // through it. Toolbar children are left out since their row is not a place in the grid.
        std::vector<CommandInputBase*> found;
        for (const auto& [input, placement] : positionMap)
            if (!placement.inToolbar() && test(placement.along(axis)))
                found.push_back(const_cast<CommandInputBase*>(input));
        return found;
    }

    /// Moves the children along the axis, their cell entries with them. All leave their old cells
    /// before any takes a new one, so that a child moving onto a neighbour's old cell keeps it.
    int move(const std::vector<CommandInputBase*>& inputs, Axis axis, int delta)
    {
        // Returned as -1 when there is nothing to move, which the caller's std::max ignores.
        int highest = -1;
        if (!inputs.empty())
            ++placementChanges;
        for (CommandInputBase* input : inputs) {
            const Placement& p = positionMap.at(input);
            cells.release({p.row, p.column}, input);
        }
        for (CommandInputBase* input : inputs) {
            // at() throws for a child without a placement, so callers pass only children that are
            // in the map.
            Placement& p = positionMap.at(input);
            p.along(axis) += delta;
            highest = std::max(highest, p.along(axis));
            cells.set({p.row, p.column}, input);
        }
        return highest;
    }

    /// Makes room for a new row or column at `index`. `last` never lies below an anchor, so an
    /// index past it, as when appending, moves nothing and scans nothing.
    void insertLine(Axis axis, int index)
    {
        if (index > last(axis))
            return;
        // With rows 0 to 4, a new row at 2 moves rows 2 to 4 to 3 to 5 and leaves row 2 free for
        // the caller to fill; last becomes 5.
        const auto later = gridChildren(axis, [index](int i) { return i >= index; });
        last(axis) = std::max(last(axis), move(later, axis, 1));
    }

    // Scans all placements, which suits a reorder, where no single shift tells the new highest
    // anchor. Without grid children the answer is -1.
    void recomputeLast(Axis axis)
    {
        int highest = -1;
        for (const auto& [input, placement] : positionMap)
            if (!placement.inToolbar())
                highest = std::max(highest, placement.along(axis));
        last(axis) = highest;
    }

    void rebuildCells()
    {
        // Starts from empty because entries under old places would otherwise remain. Toolbar
        // children are entered again as well.
        cells.clear();
        for (const auto& [input, placement] : positionMap)
            cells.set({placement.row, placement.column}, const_cast<CommandInputBase*>(input));
    }

    bool removeLine(Axis axis, int index, bool destroy);
    void followRemoval(Axis axis, int index);
    void rearrange(Axis axis, const std::vector<unsigned int>& order);
    int groupIndexFor(int row, int column) const;
};

// ---------------------------------------------------------------------------------------------
// Removal and reordering, for either axis

bool TableCommandInputImpl::removeLine(Axis axis, int index, bool destroy)
{
    // The removal hook erases positions; the children to act on are taken first.
    const auto removed = gridChildren(axis, [index](int i) { return i == index; });
    // Also the answer for a line within range that holds no anchor, in which case nothing shifts
    // and no one is told.
    if (removed.empty())
        return false;
    // Collected before the removals too, while the anchors still have their old numbers.
    const auto later = gridChildren(axis, [index](int i) { return i > index; });

    // A listener of the removal may destroy the table or end its command: the removal stops.
    const Lifetime::Call call(*owner);
    for (CommandInputBase* input : removed) {
        // A listener of an earlier removal in this loop may already have taken this child out; the
        // map tells without touching the child.
        if (positionMap.count(input))
            owner->removeGroupItem(input, destroy, false);
        // Answers true because children were already removed, and returns before any member of the
        // table is used again.
        if (!call.lives())
            return true;
    }

    // A listener of the removal may have taken other children away too.
    std::vector<CommandInputBase*> moving;
    // The pointers serve only as keys here, so one whose child is gone is dropped without being
    // followed.
    for (CommandInputBase* input : later)
        if (positionMap.count(input))
            moving.push_back(input);
    // The gap is closed before the line's removal is told, so listeners find the later children at
    // their new places.
    move(moving, axis, -1);

    if (axis == Axis::Rows) {
        owner->rowRemovedNotification->notify(index);
        if (!call.lives())
            return true;
        --lastRow;
        std::erase(selectedRows, index);
    } else {
        owner->columnRemovedNotification->notify(index);
        if (!call.lives())
            return true;
        --lastColumn;
        std::erase(selectedCols, index);
        owner->selectedColsNotification->notify(selectedCols);
        if (!call.lives())
            return true;
    }
    // Comes after the last index was lowered, as the choice of the next current line depends on
    // it.
    followRemoval(axis, index);
    return true;
}

void TableCommandInputImpl::followRemoval(Axis axis, int index)
{
    const int current = this->current(axis);
    // Of five rows with row 3 current, removing row 1 makes 2 current. Removing the current row 4
    // gives min(4, 3) = 3, and removing the only row gives min(0, -1) = -1.
    int next = current;
    if (current > index)
        next = current - 1;
    else if (current == index)
        next = std::min(index, last(axis)); // the row that took its place, or the new last one
    if (next == current)
        return;
    // Rows go through the table's setter, which also fills an empty selection when several rows
    // may be selected; columns have no such step.
    if (axis == Axis::Rows)
        owner->currentRow(next);
    else
        currentCol.change(next);
}

// order[i] names the old line, counted after the fixed ones, that goes to place i. With one fixed
// row, {2, 0, 1} sends row 3 to 1, row 1 to 2 and row 2 to 3. An empty order changes nothing and
// tells no one.
void TableCommandInputImpl::rearrange(Axis axis, const std::vector<unsigned int>& order)
{
    if (order.empty())
        return;
    const int first = fixed(axis);
    std::map<int, int> newIndexOf;
    for (std::size_t i = 0; i < order.size(); ++i)
        newIndexOf[static_cast<int>(order[i]) + first] = static_cast<int>(i) + first;
    // Fixed lines, and lines the order does not name, keep their number.
    const auto renumbered = [&](int index) {
        const auto it = index >= first ? newIndexOf.find(index) : newIndexOf.end();
        return it == newIndexOf.end() ? index : it->second;
    };

    ++placementChanges;
    // Places are rewritten straight in the map, where two children may trade cells, so the grid is
    // rebuilt as a whole afterwards instead of being patched child by child.
    for (auto& [input, placement] : positionMap)
        if (!placement.inToolbar())
            placement.along(axis) = renumbered(placement.along(axis));
    rebuildCells();
    // Rows the order leaves out keep their place, so the highest anchor decides.
    recomputeLast(axis);

    // A listener of what follows may destroy the table: the reordering stops there.
    const Lifetime::Call call(*owner);
    NotifiedValue<int>& current = axis == Axis::Rows ? currentRow : currentCol;
    // The current index follows its line to the new place; a fixed current line stays.
    if (current >= first && newIndexOf.count(current))
        current.set(newIndexOf.at(current));
    if (!call.lives())
        return;

    // A renumbered copy. The stored selection keeps the old numbers until it is cleared and set
    // anew below, after the listeners have heard of the new order.
    std::vector<int> selection = axis == Axis::Rows ? selectedRows : selectedCols;
    for (int& index : selection)
        index = renumbered(index);

    if (axis == Axis::Rows) {
        owner->rowsRearrangedNotification->notify(order);
        if (call.lives() && !selection.empty()) {
            owner->clearSelectedRows();
            // Written to the transcript (second argument false) and told to listeners (third
            // argument true).
            if (call.lives())
                owner->selectedRows(selection, false, true);
        }
    } else {
        owner->columnsRearrangedNotification->notify(order);
        if (call.lives() && !selection.empty()) {
            owner->clearSelectedCols();
            if (call.lives())
                owner->selectedCols(selection, true);
        }
    }
}

/// Where a new child enters the group's list when the list follows the grid row by row.
int TableCommandInputImpl::groupIndexFor(int row, int column) const
{
    // -1 is also what the toolbar path hands to addGroupItem as the index.
    if (row == TableCommandInput::toolbarRow || !isAddGroupItemsRowColumnWise)
        return -1;
    // For row 1, column 2 the predecessor is (1, 1); for row 1, column 0 it is the last column of
    // row 0. For (0, 0) the row comes out as -1, and the child goes to the front of the list.
    const Cell predecessor = column > 0 ? Cell{row, column - 1} : Cell{row - 1, lastColumn};
    if (predecessor.row == -1)
        return 0;
    int index = -1;
    // The group's list, not the grid, gives the index, so the child lands right behind its
    // predecessor there.
    if (CommandInputBase* input = at(predecessor.row, predecessor.column); input && owner->hasGroupItem(input, &index))
        return index + 1;
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Life

TableCommandInput* TableCommandInput::make(CommandInputSet* set, std::uint8_t id, Info* info)
{
    auto* table = new TableCommandInput(set, id, info);
    return table->postCreation() ? table : nullptr;
}

TableCommandInput::TableCommandInput(CommandInputSet* set, std::uint8_t id, Info* info)
    : CommandInputGroupBase(set, id, info)
    , m_impl(std::make_unique<TableCommandInputImpl>(*this))
    , m_tableColumnHeaderVisible(false, tableColumnHeaderVisibleNotification, this)
{
    queueCompanionCreation<TableCommandInput>();
}

TableCommandInput::~TableCommandInput()
{
    // Told while m_impl still exists, so that a listener can still query the table.
    tableCIWrapperNotification->notify(nullptr);
    // The group base destroys the children next; this table's hooks no longer run then.
    m_impl.reset();
}

Kr::UniqueString* TableCommandInput::factoryId() const
{
    // Looked up once, on the first call, and kept for all tables.
    static Kr::UniqueString* const id = Kr::UniqueString::find("crva::core::TableCommandInput");
    return id;
}

// ---------------------------------------------------------------------------------------------
// Hooks

void TableCommandInput::onValidate()
{
    valid(true);
}

void TableCommandInput::tellCells(const std::function<void(CommandInputBase*)>& tell)
{
    // A cell's listener may destroy another cell, take it out or destroy the table: each cell
    // still held is told once, and the walk stops with the table. One that throws keeps no later
    // cell from being told; the first throw goes on after.
    Walk<CommandInputBase> walk(*this);
    // The items are gathered before the first one is told, so a listener that changes the group
    // does not disturb the indices of this loop.
    walk.reserve(static_cast<std::size_t>(numberOfGroupItems()));
    for (int i = 0; i < numberOfGroupItems(); ++i)
        walk.keep(groupItemAt(i));
    Kr::FirstThrow thrown;
    walk.tell([this, &tell, &thrown](CommandInputBase* cell) {
        // A cell that an earlier listener took out of this table no longer names it as its group
        // and is passed over.
        if (cell->commandInputGroup() == this)
            thrown.run([&tell, cell] { tell(cell); });
    });
    thrown.rethrow();
}

void TableCommandInput::onShow()
{
    // Copied before the walk, so the lambda does not need the table once listeners have run.
    const bool force = m_forceShowCommandInputsOnShow;
    tellCells([force](CommandInputBase* cell) { cell->show(force); });
}

void TableCommandInput::onHide()
{
    // A command that is being destroyed takes its inputs with it; hiding them first is wasted.
    // A set without a command, as every panel's, hides them as usual.
    const CommandInputSet* set = commandInputSet();
    // A missing set or a missing command both give a null command here and lead on to hiding the
    // cells.
    if (const auto* command = set ? set->command() : nullptr; command && command->commandDestroyInProgress())
        return;
    tellCells([](CommandInputBase* cell) { cell->hide(); });
}

void TableCommandInput::onPostAddGroupItem(CommandInputBase* input)
{
    // Items added to the group by another route than the two placing methods have no parked
    // placement, so they stay without a position and no addition is told.
    if (!input || input != m_impl->pendingItem)
        return;
    const Placement& p = m_impl->pendingPlacement;
    // One probe of the index: a child placed anew takes its slot, one placed before is re-placed.
    if (const auto [slot, placedNow] = m_impl->positionMap.try_emplace(input, p); !placedNow) {
        // A first placement is not counted, since it leaves the numbers of the other children as
        // they are. This lets a wrapper append rows without reading its numbers again.
        ++m_impl->placementChanges;
        slot->second = p;
    }
    m_impl->cells.set({p.row, p.column}, input);
    // Told last, so a listener can already find the child by position and by cell.
    itemAddedNotification->notify({p.row, p.column, input});
}

void TableCommandInput::onPostRemoveGroupItem(CommandInputBase* input)
{
    const auto it = m_impl->positionMap.find(input);
    if (it == m_impl->positionMap.end())
        return;
    // Copied because the listener below may change the map and so invalidate the iterator; for the
    // same reason the erase goes by key.
    const Placement p = it->second;
    // A destroyed table lets its children go without a word, as its destructor does. A listener
    // that throws keeps the child placed no more, where it would be found after it went; the throw
    // goes on after.
    Kr::FirstThrow thrown;
    // Told before the entry is erased, so a listener can still ask for the child's position.
    if (!destroyed())
        thrown.run([this, &p, input] { itemRemovedNotification->notify({p.row, p.column, input}); });
    ++m_impl->placementChanges;
    m_impl->positionMap.erase(input);
    // Releases the cell only if it still holds this child, which spares one that took the place
    // meanwhile.
    m_impl->cells.release({p.row, p.column}, input);
    thrown.rethrow();
}

// ---------------------------------------------------------------------------------------------
// Placing and removing children

void TableCommandInput::addCommandInput(CommandInputBase* input, int row, int column, int rowSpan, int columnSpan,
                                        bool isColumnInput)
{
    TableCommandInputImpl& impl = *m_impl;
    impl.isColumnInputs = isColumnInput;
    // Read before any listener can run, and handed on to the group with the new item.
    const bool wasInitialized = initialized();
    if (!input)
        return;
    // Listeners of the move out of another group, or of the new item, may destroy this table.
    const Call call(*this);
    // Taken out without being destroyed. The group may be this very table, and its removal hook
    // then clears the old place before the new one is set.
    if (CommandInputGroupBase* group = input->commandInputGroup())
        group->removeGroupItem(input, false, true);
    if (!call.lives())
        return;
    if (row != toolbarRow) {
        // Only column 0 opens a new row, so a row has to be filled starting with that column.
        // Placing at (2, 0) pushes rows 2 and up down by one; (2, 1) then joins the new row
        // without moving anything. With column-wise inputs, row 0 opens columns in the same way.
        if (column == 0)
            impl.insertLine(Axis::Rows, row);
        else if (m_supportsColumnWiseInputs && row == 0)
            impl.insertLine(Axis::Columns, column);
        impl.lastRow = std::max(impl.lastRow, row);
        // Raised before groupIndexFor runs, which uses the last column to find the end of the row
        // above.
        impl.lastColumn = std::max(impl.lastColumn, column);
    }
    impl.pendingItem = input;
    // Has to be in place before addGroupItem, because the hook that reads it runs inside that
    // call.
    impl.pendingPlacement = {row, column, rowSpan, columnSpan};
    addGroupItem(input, wasInitialized, impl.groupIndexFor(row, column));
    impl.pendingItem = nullptr;
    impl.pendingPlacement = {};
}

void TableCommandInput::addToolbarCommandInput(CommandInputBase* input, bool groupInitialized)
{
    TableCommandInputImpl& impl = *m_impl;
    // The place is counted even for a null input, which therefore leaves a gap in the toolbar's
    // numbering.
    const int index = impl.toolbarCount++;
    if (!input)
        return;
    const Call call(*this);
    if (CommandInputGroupBase* group = input->commandInputGroup())
        group->removeGroupItem(input, false, true);
    if (!call.lives())
        return;
    impl.pendingItem = input;
    // Toolbar children take their index as the column and one cell each. They do not raise the
    // last row or column and no line moves for them.
    impl.pendingPlacement = {toolbarRow, index, 1, 1};
    addGroupItem(input, groupInitialized, -1);
    impl.pendingItem = nullptr;
    impl.pendingPlacement = {};
}

// Empties a single cell and destroys its child. Neighbours do not move up, and the last row and
// column keep their values even if the line is now empty.
bool TableCommandInput::removeCommandInput(int row, int column)
{
    CommandInputBase* input = m_impl->at(row, column);
    if (!input)
        return false;
    // When the group does not remove the child, its removal hook cannot be relied on to clear the
    // place, so the child is destroyed and both indexes are cleared here. The pointer serves only
    // as a key after destroy().
    if (!removeGroupItem(input, true, false)) {
        input->destroy();
        if (m_impl->positionMap.erase(input))
            ++m_impl->placementChanges;
        m_impl->cells.erase({row, column});
    }
    return true;
}

bool TableCommandInput::removeRow(int row, double destroy)
{
    if (destroyed())
        return false;
    // Any value but 0.0, NaN included, destroys.
    return m_impl->removeLine(Axis::Rows, row, !(destroy == 0.0));
}

bool TableCommandInput::removeColumn(int column)
{
    // Without column-wise inputs the request is reported and refused. Unlike removeRow there is no
    // choice to keep the children; they are always destroyed.
    if (!m_supportsColumnWiseInputs) {
        Kr::bugAlertInternal("false", "Kv::TableCommandInputImpl::removeColumn", __FILE__, __LINE__);
        return false;
    }
    if (destroyed())
        return false;
    return m_impl->removeLine(Axis::Columns, column, true);
}

void TableCommandInput::clear()
{
    if (destroyed())
        return;
    // A listener of a removal may destroy the table: the clearing stops there.
    const Call call(*this);
    TableCommandInputImpl& impl = *m_impl;
    // Goes from the last row up, so no removal has later rows to shift. Rows without children
    // answer false and are passed over, and toolbar children stay.
    for (int row = impl.lastRow; row >= 0 && call.lives(); --row)
        removeRow(row, 1.0);
    if (!call.lives())
        return;
    // Removal lowers the last row only for rows that held children. With children in rows 0 and 2
    // it would end at 0, so it is set outright.
    impl.lastRow = -1;
    impl.currentRow.set(-1);
    // A table without column-wise inputs keeps its last column and current column.
    if (!call.lives() || !m_supportsColumnWiseInputs)
        return;
    impl.lastColumn = -1;
    impl.currentCol.set(-1);
}

// ---------------------------------------------------------------------------------------------
// Finding children

std::uint64_t TableCommandInput::placementChanges() const
{
    // A caller that keeps numbers read from the table stores this count with them; an equal count
    // later means no placed child has moved or left.
    return m_impl->placementChanges;
}

bool TableCommandInput::position(const CommandInputBase* input, int& row, int& column, int& rowSpan,
                                 int& columnSpan) const
{
    // When the child has no placement, the four results are left untouched.
    const auto it = m_impl->positionMap.find(input);
    if (it == m_impl->positionMap.end())
        return false;
    row = it->second.row;
    column = it->second.column;
    rowSpan = it->second.rowSpan;
    columnSpan = it->second.columnSpan;
    return true;
}

CommandInputBase* TableCommandInput::commandInput(int row, int column) const
{
    // Finds a child by its anchor only; another cell that its span covers reads as null.
    return m_impl->at(row, column);
}

CommandInputBase* TableCommandInput::getCommandInputFromRowColIdx(int row, int column) const
{
    return m_impl->at(row, column);
}

CommandInputBase* TableCommandInput::findOverlapAtPosition(int row, int column, int rowSpan, int columnSpan) const
{
    // Goes in group order and answers the first hit, so its cost grows with the number of
    // children.
    for (int i = 0; i < numberOfGroupItems(); ++i) {
        CommandInputBase* item = groupItemAt(i);
        const auto it = m_impl->positionMap.find(item);
        if (it == m_impl->positionMap.end())
            continue;
        const Placement& p = it->second;
        // Ranges include their start and exclude their end. An item at column 1 with a span of 2
        // covers columns 1 and 2: in a shared row, a query at column 2 meets it and one at column
        // 3 does not.
        if (row < p.row + p.rowSpan && p.row < row + rowSpan && column < p.column + p.columnSpan
            && p.column < column + columnSpan)
            return item;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Shape and settings

int TableCommandInput::rows() const
{
    // Derived from the highest anchor, so fixed rows and empty rows in between count as well, and
    // an empty table gives 0.
    return m_impl->lastRow + 1;
}
int TableCommandInput::columns() const
{
    return m_impl->lastColumn + 1;
}
int TableCommandInput::lastRow() const
{
    return m_impl->lastRow;
}
int TableCommandInput::lastColumn() const
{
    return m_impl->lastColumn;
}
int TableCommandInput::fixedRows() const
{
    return m_impl->fixedRows;
}
void TableCommandInput::fixedRows(int value)
{
    // Stored without telling anyone or moving children. Reordering reads it as the first row that
    // may move.
    m_impl->fixedRows = value;
}
int TableCommandInput::fixedCols() const
{
    return m_impl->fixedCols;
}
void TableCommandInput::fixedCols(int value)
{
    // Besides bounding a reorder, this is the lowest column that a selection click accepts.
    m_impl->fixedCols = value;
}
int TableCommandInput::titleRow() const
{
    return m_impl->titleRow;
}
void TableCommandInput::titleRow(int value)
{
    m_impl->titleRow = value;
}
bool TableCommandInput::isColumnInputs() const
{
    return m_impl->isColumnInputs;
}
void TableCommandInput::isColumnInputs(bool value)
{
    m_impl->isColumnInputs = value;
}
bool TableCommandInput::isAddGroupItemsRowColumnWise() const
{
    return m_impl->isAddGroupItemsRowColumnWise;
}
void TableCommandInput::isAddGroupItemsRowColumnWise(bool value)
{
    m_impl->isAddGroupItemsRowColumnWise = value;
}
TableCommandInput* TableCommandInput::parentTableCI() const
{
    return m_impl->parentTableCI;
}
void TableCommandInput::parentTableCI(TableCommandInput* parent)
{
    // Sets this side only; the parent's list of children is filled separately through
    // childTableCI.
    m_impl->parentTableCI = parent;
}
std::vector<TableCommandInput*> TableCommandInput::childTableCI() const
{
    return m_impl->childTableCIs;
}
void TableCommandInput::childTableCI(TableCommandInput* child)
{
    // Appended as given, so a child passed twice is listed twice.
    m_impl->childTableCIs.push_back(child);
}

TableCommandInput::EToolbarAllignmentStyle TableCommandInput::toolbarAllignmentStyle() const
{
    return m_impl->toolbarAllignmentStyle;
}

void TableCommandInput::toolbarAllignmentStyle(EToolbarAllignmentStyle value)
{
    m_impl->toolbarAllignmentStyle = value;
}

// ---------------------------------------------------------------------------------------------
// Current cell and selection

int TableCommandInput::currentRow() const
{
    return m_impl->currentRow;
}
int TableCommandInput::currentCol() const
{
    return m_impl->currentCol;
}
void TableCommandInput::currentCol(int column)
{
    // Unlike the setter for the row, this leaves the column selection alone.
    if (!destroyed())
        m_impl->currentCol.change(column);
}

// Each operation below that tells more than once runs inside a call of the table: a listener may
// destroy it, and the operation then stops.

void TableCommandInput::currentRow(int row)
{
    if (destroyed())
        return;
    const Call call(*this);
    TableCommandInputImpl& impl = *m_impl;
    impl.currentRow.change(row);
    // With several rows selectable, an empty selection starts with the new current row. For a
    // negative row the list stays empty, yet the listeners are still told.
    if (call.lives() && impl.isRowMultiSelectable && impl.selectedRows.empty()) {
        if (row >= 0)
            impl.selectedRows = {row};
        selectedRowsNotification->notify(impl.selectedRows);
    }
}

void TableCommandInput::addRemoveSelectedRow(int row, ETableSelectionMode mode)
{
    if (destroyed())
        return;
    const Call call(*this);
    TableCommandInputImpl& impl = *m_impl;
    // Rows and columns are not selected together. The column selection goes even when the row then
    // proves to be out of range.
    clearSelectedCols();
    if (!call.lives() || row < 0 || row >= rows())
        return;
    // The current row serves as the start of a range, and 0 as the lowest index, so fixed rows can
    // be selected by a click.
    applySelectionClick(impl.selectedRows, row, mode, impl.currentRow, 0);
    selectedRowsNotification->notify(impl.selectedRows);
    // The click changes the selection in any case; it is recorded only when several rows may be
    // selected.
    if (call.lives() && Kr::TranscriptMgr::get().recording() && impl.isRowMultiSelectable)
        TableCIWrapperMultiSelectionTrigger::write(key(), impl.selectedRows, true);
}

void TableCommandInput::addRemoveSelectedCol(int column, ETableSelectionMode mode)
{
    if (destroyed())
        return;
    const Call call(*this);
    TableCommandInputImpl& impl = *m_impl;
    // A click on a fixed column ends here, before the row selection is cleared.
    if (column < impl.fixedCols)
        return;
    clearSelectedRows();
    if (!call.lives() || column >= columns())
        return;
    // With no column selected, a range has no start of its own, so the clicked column becomes
    // current and the range is that column alone. With column 0 current, a click on 4 selects just
    // 4 instead of 0 to 4.
    if (mode == eRangeSelection && impl.selectedCols.empty() && impl.currentCol != column) {
        impl.currentCol.change(column);
        if (!call.lives())
            return;
    }
    applySelectionClick(impl.selectedCols, column, mode, impl.currentCol, impl.fixedCols);
    selectedColsNotification->notify(impl.selectedCols);
    if (call.lives() && Kr::TranscriptMgr::get().recording() && impl.isColumnMultiSelectable)
        TableCIWrapperMultiSelectionTrigger::write(key(), impl.selectedCols, false);
}

std::vector<int> TableCommandInput::selectedRows() const
{
    // A copy, so the caller may change the selection while going through the result.
    return m_impl->selectedRows;
}
std::vector<int> TableCommandInput::selectedCols() const
{
    return m_impl->selectedCols;
}

void TableCommandInput::selectedRows(const std::vector<int>& rows, bool noTranscript, bool notify)
{
    if (destroyed())
        return;
    const Call call(*this);
    // Taken as given: indices are not checked against the table, and it does not matter whether
    // several rows may be selected. Nor is the current row changed.
    m_impl->selectedRows = rows;
    if (notify)
        selectedRowsNotification->notify(m_impl->selectedRows);
    if (call.lives() && !noTranscript && Kr::TranscriptMgr::get().recording())
        TableCIWrapperMultiSelectionTrigger::write(key(), m_impl->selectedRows, true);
}

void TableCommandInput::selectedCols(const std::vector<int>& columns, bool notify)
{
    if (destroyed())
        return;
    const Call call(*this);
    m_impl->selectedCols = columns;
    if (notify)
        selectedColsNotification->notify(m_impl->selectedCols);
    // There is no argument to keep a column selection out of the transcript, so while recording it
    // is written each time.
    if (call.lives() && Kr::TranscriptMgr::get().recording())
        TableCIWrapperMultiSelectionTrigger::write(key(), m_impl->selectedCols, false);
}

void TableCommandInput::clearSelectedRows()
{
    // Listeners hear of a clearing only when something was selected.
    if (destroyed() || m_impl->selectedRows.empty())
        return;
    m_impl->selectedRows.clear();
    // Clearing has a notification of its own; the one that carries the selected rows is not sent.
    selectedRowsClearedNotification->notify(true);
}

void TableCommandInput::clearSelectedCols()
{
    if (destroyed() || m_impl->selectedCols.empty())
        return;
    m_impl->selectedCols.clear();
    selectedColsClearedNotification->notify(true);
}

void TableCommandInput::clearSelection()
{
    // Passes the request to the listeners and does not touch the stored selections itself.
    clearSelectionNotification->notify(true);
}

bool TableCommandInput::isRowMultiSelectable() const
{
    return m_impl->isRowMultiSelectable;
}
bool TableCommandInput::isColumnMultiSelectable() const
{
    return m_impl->isColumnMultiSelectable;
}

// Switching off reduces the selection to the current row; switching on with nothing selected
// starts with the current row.
void TableCommandInput::isRowMultiSelectable(bool on)
{
    if (destroyed())
        return;
    const Call call(*this);
    TableCommandInputImpl& impl = *m_impl;
    impl.isRowMultiSelectable.set(on);
    if (!call.lives())
        return;
    if (!on) {
        clearSelectedRows();
        // Also clears the column selection, and selects nothing when no row is current, since -1
        // is turned away there.
        if (call.lives())
            addRemoveSelectedRow(impl.currentRow, eReplaceSelection);
    } else if (impl.selectedRows.empty()) {
        if (impl.currentRow >= 0)
            impl.selectedRows = {impl.currentRow.get()};
        // Sent even when no row is current and the list is still empty.
        selectedRowsNotification->notify(impl.selectedRows);
    }
}

void TableCommandInput::isColumnMultiSelectable(bool on)
{
    if (destroyed())
        return;
    const Call call(*this);
    m_impl->isColumnMultiSelectable.set(on);
    // Switching on selects nothing by itself, in contrast to the rows.
    if (call.lives() && !on)
        clearSelectedCols();
}

void TableCommandInput::rearrangeRows(const std::vector<unsigned int>& order)
{
    if (!destroyed())
        m_impl->rearrange(Axis::Rows, order);
}

void TableCommandInput::rearrangeColumns(const std::vector<unsigned int>& order)
{
    // The order counts from the first column that is not fixed, as for rows.
    if (!destroyed())
        m_impl->rearrange(Axis::Columns, order);
}

// ---------------------------------------------------------------------------------------------
// Presentation requests

bool TableCommandInput::highLightColumnHeaders() const
{
    return m_impl->highLightColumnHeaders;
}
void TableCommandInput::highLightColumnHeaders(bool value)
{
    m_impl->highLightColumnHeaders.set(value);
}
const std::set<int>& TableCommandInput::borderHighlightCols() const
{
    return m_impl->borderHighlightCols;
}
int TableCommandInput::scrollToRow() const
{
    return m_impl->scrollToRow;
}
int TableCommandInput::scrollToColumn() const
{
    return m_impl->scrollToColumn;
}
std::vector<int> TableCommandInput::getColumnWidths() const
{
    return m_impl->columnWidths;
}

void TableCommandInput::borderHighlightCols(const std::set<int>& columns)
{
    // The getter hands out a reference to this very set, so a caller can pass it straight back;
    // copying is then skipped, but listeners are still told.
    if (&columns != &m_impl->borderHighlightCols)
        m_impl->borderHighlightCols = columns;
    borderHighlightColsNotification->notify(m_impl->borderHighlightCols);
}

void TableCommandInput::clearBorderHighlightCols()
{
    m_impl->borderHighlightCols.clear();
    borderHighlightColsClearedNotification->notify(true);
}

namespace {

/// The view scrolls only on a change, so a repeated request passes through -1. A listener of the
/// -1 may destroy the table.
void requestScroll(TableCommandInput& table, NotifiedValue<int>& target, int index)
{
    if (table.destroyed())
        return;
    const Lifetime::Call call(table);
    // Asking for row 5 twice gives 5 the first time, then -1 and 5, so the second request is a
    // change too.
    if (target == index)
        target.set(-1);
    if (call.lives())
        target.set(index);
}

} // namespace

void TableCommandInput::scrollToRow(int row)
{
    requestScroll(*this, m_impl->scrollToRow, row);
}
void TableCommandInput::scrollToColumn(int column)
{
    requestScroll(*this, m_impl->scrollToColumn, column);
}

void TableCommandInput::updateColumnWidth(int column, int width, bool notify)
{
    auto& widths = m_impl->columnWidths;
    // A column outside the stored widths is ignored and the list does not grow, though listeners
    // are told if asked for. The list gets its length from updateColumnWidths.
    if (column >= 0 && column < static_cast<int>(widths.size()))
        widths[static_cast<std::size_t>(column)] = width;
    if (notify)
        columnWidthsNotification->notify(widths);
}

void TableCommandInput::updateColumnWidths(const std::vector<int>& widths)
{
    m_impl->columnWidths = widths;
    columnWidthsNotification->notify(m_impl->columnWidths);
}

void TableCommandInput::calculateWidthsForResizedColumns(const std::vector<int>& widths, bool first, bool second)
{
    // Kept apart from the plain column widths, so getColumnWidths does not show these. The two
    // flags go to the listeners unchanged.
    m_impl->resizedColumnWidths = widths;
    resizedColumnWidthsNotification->notify(m_impl->resizedColumnWidths, first, second);
}

void TableCommandInput::updateIdxVsLongestStringMap(const std::unordered_map<int, std::wstring>& map)
{
    if (&map != &m_impl->idxVsLongestStringMap)
        m_impl->idxVsLongestStringMap = map;
    // The notification carries only a flag; a listener gets the strings from
    // getIdxVsLongestStringMap.
    idxVsLongestStringMapNotification->notify(true);
}

std::unordered_map<int, std::wstring> TableCommandInput::getIdxVsLongestStringMap() const
{
    return m_impl->idxVsLongestStringMap;
}

void TableCommandInput::tableHeaderContextMenuItems(std::vector<MarkingMenuItem*>& items)
{
    // Copies the list of pointers, not the menu items, so later changes to the caller's vector
    // have no effect here.
    m_tableHeaderContextMenuItems = items;
    tableHeaderContextMenuItemsNotification->notify(m_tableHeaderContextMenuItems);
}

} // namespace Kv
