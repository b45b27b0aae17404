/*
 * Drives a table command input through its public calls and checks where cells end up, what gets
 * announced and what is recorded. The fixture gives every test a fresh table and subscribes to its
 * add, remove and row-remove notifications before the test body runs, so the logs cover the whole
 * test. Tests place logging inputs and then check the grid from both sides: from a cell to the
 * input it holds, and from an input back to its cell. Inputs are compared by pointer, since a
 * moved input keeps the key made from its first position. Some tests also record transcript lines
 * or subscribe to further notifications.
 */
#include "Inputs/Tables/TableCommandInput.h"
#include "Foundation/AppLog.h"
#include "Foundation/Text/Transcript.h"
#include "Foundation/TextConversion.h"
#include "InputTestSupport.h"
#include "Inputs/Tables/TableCommandInputUIData.h"
#include "Support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

using namespace KvTest;
using Kv::CommandInputBase;
using Kv::TableCommandInput;

namespace {

/// A table in a set of its own, with helpers that place small inputs and read the grid back.
struct TableFixture : ::testing::Test {
    // Must stay declared ahead of the table: members initialise in declaration order, and the
    // table is made in this holder's set.
    SetHolder holder;
    TableCommandInput* table = TableCommandInput::make(holder.set, 1, makeInfo(L"abc"));
    std::vector<std::pair<int, int>> added;
    std::vector<std::pair<int, int>> removed;
    std::vector<int> rowsRemoved;

    TableFixture()
    {
        table->itemAddedNotification->subscribe(
            this, [this](TableCommandInput::TableItemInfo i) { added.emplace_back(i.row, i.column); });
        table->itemRemovedNotification->subscribe(this, [this](TableCommandInput::TableItemInfo i) {
            // The child still exists and still has its place while it is announced.
            int r = -2, c = -2, rs = 0, cs = 0;
            EXPECT_TRUE(table->position(i.input, r, c, rs, cs));
            EXPECT_FALSE(i.input->key().empty());
            removed.emplace_back(i.row, i.column);
        });
        table->rowRemovedNotification->subscribe(this, [this](int row) { rowsRemoved.push_back(row); });
    }

    // The key comes from the requested cell, so place(1, 0) asks for "c1_0". Placing twice at one
    // position asks for the same key twice, and an inserted row leaves the key naming the old
    // place.
    LoggingInput* place(int row, int column, int rowSpan = 1, int columnSpan = 1)
    {
        auto* input = LoggingInput::make(holder.set, L"c" + std::to_wstring(row) + L"_" + std::to_wstring(column));
        table->addCommandInput(input, row, column, rowSpan, columnSpan, false);
        return input;
    }

    /// A grid of plain cells, placed row by row as a wrapper appends them.
    std::vector<std::vector<LoggingInput*>> grid(int rows, int columns)
    {
        // The result is indexed by where a cell was first placed: after rows move, cells[2][1] is
        // still the input that began at row 2, column 1. Column 0 goes first in each row because
        // placing it in a row that already has cells would insert another row.
        std::vector<std::vector<LoggingInput*>> cells(static_cast<std::size_t>(rows));
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c)
                cells[static_cast<std::size_t>(r)].push_back(place(r, c));
        return cells;
    }

    // A failed lookup yields {-9, -9}, distinct from the starting -1 values, so a test can assert
    // that an input has no place. The spans are read only because the call requires them.
    std::pair<int, int> at(const CommandInputBase* input) const
    {
        int r = -1, c = -1, rs = 0, cs = 0;
        if (!table->position(input, r, c, rs, cs))
            return {-9, -9};
        return {r, c};
    }
};

// Ties recording to a scope: the destructor stops it even when an ASSERT leaves the test early, so
// the shared transcript manager does not carry on recording into the next test.
struct Recording {
    Recording() { Kr::TranscriptMgr::get().startRecording(); }
    ~Recording() { Kr::TranscriptMgr::get().stopRecording(); }
    std::vector<std::wstring> lines() const { return Kr::TranscriptMgr::get().lines(); }
};

} // namespace

TEST_F(TableFixture, PlacingAtColumnZeroInsertsARowAndBothLookupsFollowTheCells)
{
    auto cells = grid(2, 2);
    // Row 1 is already occupied, so a new row opens there and the old row 1 becomes row 2. The new
    // row holds only this input, which leaves (1, 1) empty.
    LoggingInput* inserted = place(1, 0);

    EXPECT_EQ(table->rows(), 3);
    EXPECT_EQ(table->columns(), 2);
    EXPECT_EQ(table->commandInput(2, 1), cells[1][1]);
    EXPECT_EQ(table->getCommandInputFromRowColIdx(2, 1), cells[1][1]);
    EXPECT_EQ(table->commandInput(1, 0), inserted);
    EXPECT_EQ(table->commandInput(1, 1), nullptr);
    EXPECT_EQ(at(cells[1][0]), std::make_pair(2, 0));
    EXPECT_EQ(at(cells[0][1]), std::make_pair(0, 1));
    EXPECT_EQ(cells[1][1]->commandInputGroup(), table);
    // Four cells from the grid plus the inserted one: cells pushed down by the insertion are not
    // announced again.
    EXPECT_EQ(added.size(), 5U);
}

TEST_F(TableFixture, OnlyAColumnWiseTableInsertsAColumnAtRowZero)
{
    for (bool columnWise : {false, true}) {
        table->clear();
        table->supportsColumnWiseInputs(columnWise);
        auto cells = grid(1, 2);
        // The target cell is occupied. A column-wise table shifts its old input to column 2;
        // otherwise that input stays at column 1 and the new one is placed on the same cell.
        place(0, 1);
        EXPECT_EQ(at(cells[0][1]), std::make_pair(0, columnWise ? 2 : 1)) << columnWise;
    }
}

TEST_F(TableFixture, SpansCoverCellsForOverlapsButNotForLookups)
{
    // Two rows by three columns from the origin covers rows 0 to 1 and columns 0 to 2. So (1, 2)
    // is the last covered cell, while (2, 0) and (0, 3) lie just outside. Cell lookups answer only
    // for the starting cell.
    LoggingInput* wide = place(0, 0, 2, 3);
    EXPECT_EQ(table->findOverlapAtPosition(1, 2, 1, 1), wide);
    EXPECT_EQ(table->findOverlapAtPosition(2, 0, 1, 1), nullptr);
    EXPECT_EQ(table->findOverlapAtPosition(0, 3, 1, 1), nullptr);
    EXPECT_EQ(table->commandInput(1, 2), nullptr);
    EXPECT_EQ(table->getCommandInputFromRowColIdx(1, 2), nullptr);
}

TEST_F(TableFixture, ACellFarFromTheOthersIsFoundBeforeAndAfterTheRowsReachIt)
{
    // Placed in column 1, the rows insert nothing and leave the far cell where it is.
    LoggingInput* far = place(500, 0);
    EXPECT_EQ(table->commandInput(500, 0), far);
    std::vector<LoggingInput*> rows;
    // The bound is inclusive, so the last pass places a cell right beside the far one at row 500.
    for (int row = 0; row <= 500; ++row) {
        rows.push_back(place(row, 1));
        ASSERT_EQ(table->commandInput(500, 0), far) << "after row " << row;
    }
    EXPECT_EQ(table->commandInput(250, 1), rows[250]);
    EXPECT_EQ(table->commandInput(501, 0), nullptr);
    EXPECT_EQ(table->commandInput(500, 2), nullptr);

    // Moving every row down one takes the far cell along.
    LoggingInput* first = place(0, 0);
    EXPECT_EQ(table->commandInput(501, 0), far);
    EXPECT_EQ(table->commandInput(500, 0), nullptr);
    EXPECT_EQ(table->commandInput(0, 0), first);
    EXPECT_EQ(table->commandInput(501, 1), rows[500]);
    // Only the one cell is taken out; its neighbour in column 1 stays at row 501, so no rows close
    // up.
    EXPECT_TRUE(table->removeCommandInput(501, 0));
    EXPECT_EQ(table->commandInput(501, 0), nullptr);
    EXPECT_EQ(table->commandInput(501, 1), rows[500]);
}

TEST_F(TableFixture, AColumnPlacedBesideEarlierRowsLeavesEveryCellWhereItWas)
{
    // Row after row first, then one row grows wider than the rows before and after it.
    auto cells = grid(3, 2);
    // Column 2 is skipped, so the gap must read as empty in this row, as must column 3 in the rows
    // above and below.
    LoggingInput* wide = place(1, 3);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 2; ++column)
            EXPECT_EQ(table->commandInput(row, column),
                      cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)])
                << row << "," << column;
    EXPECT_EQ(table->commandInput(1, 3), wide);
    EXPECT_EQ(table->commandInput(1, 2), nullptr);
    EXPECT_EQ(table->commandInput(0, 3), nullptr);
    EXPECT_EQ(table->commandInput(2, 3), nullptr);
}

TEST_F(TableFixture, TheLastChildPlacedOnACellHoldsItAndLeavingFreesOnlyItsOwnCell)
{
    // Near the other cells and far from them alike; column 0 would insert a row instead.
    place(0, 0);
    // The positions run from next to the first cell to the largest int row, where computing row +
    // 1 in an int would overflow. Each pass empties its cell again, so the cases do not build on
    // one another.
    for (const auto& [row, column] :
         {std::pair{0, 1}, std::pair{3, 2}, std::pair{9000, 7}, std::pair{std::numeric_limits<int>::max(), 3}}) {
        auto* older = LoggingInput::make(holder.set, L"older");
        auto* newer = LoggingInput::make(holder.set, L"newer");
        table->addCommandInput(older, row, column, 1, 1, false);
        table->addCommandInput(newer, row, column, 1, 1, false);
        EXPECT_EQ(table->commandInput(row, column), newer) << row << "," << column;

        // The older child leaving leaves the newer in the cell; the newer leaving empties it.
        table->removeGroupItem(older, true, false);
        EXPECT_EQ(table->commandInput(row, column), newer) << row << "," << column;
        table->removeGroupItem(newer, true, false);
        EXPECT_EQ(table->commandInput(row, column), nullptr) << row << "," << column;
    }
}

TEST_F(TableFixture, ToolbarInputsTakeTheirOwnRowAndSurviveClearing)
{
    auto* first = LoggingInput::make(holder.set, L"t0");
    auto* third = LoggingInput::make(holder.set, L"t2");
    table->addToolbarCommandInput(first, false);
    // A null still uses up a toolbar column, which is why the next input lands in column 2, but it
    // does not count as a group item.
    table->addToolbarCommandInput(nullptr, false);
    table->addToolbarCommandInput(third, false);
    grid(2, 2);

    EXPECT_EQ(at(first), std::make_pair(TableCommandInput::toolbarRow, 0));
    EXPECT_EQ(at(third), std::make_pair(TableCommandInput::toolbarRow, 2));
    // The toolbar row is left out of the row count: only the two grid rows are counted.
    EXPECT_EQ(table->rows(), 2);
    table->clear();
    EXPECT_EQ(table->rows(), 0);
    EXPECT_EQ(table->commandInput(TableCommandInput::toolbarRow, 2), third);
    EXPECT_EQ(table->numberOfGroupItems(), 2);
}

TEST_F(TableFixture, RemovingARowAnnouncesItsInputsAndMovesLaterRowsUp)
{
    auto cells = grid(3, 2);
    // Removing row 1 drops 1 from this selection and leaves the entry 2 as it is, whereas the
    // current row is renumbered from 2 to 1.
    table->selectedRows({1, 2}, true, false);
    table->currentRow(2);

    ASSERT_TRUE(table->removeRow(1, 1.0));
    EXPECT_EQ(removed.size(), 2U);
    EXPECT_EQ(rowsRemoved, std::vector<int>{1});
    EXPECT_EQ(table->rows(), 2);
    EXPECT_EQ(table->commandInput(1, 1), cells[2][1]);
    EXPECT_EQ(table->selectedRows(), std::vector<int>{2});
    EXPECT_EQ(table->currentRow(), 1);
    EXPECT_EQ(table->numberOfGroupItems(), 4);
}

// The second argument decides the fate of the inputs: exactly 0.0 takes them out of the table but
// keeps them alive, and other values destroy them.
TEST_F(TableFixture, RemovingWithZeroOnlyDetachesTheInputs)
{
    auto cells = grid(2, 1);
    ASSERT_TRUE(table->removeRow(0, 0.0));
    EXPECT_EQ(cells[0][0]->commandInputGroup(), nullptr);
    EXPECT_EQ(at(cells[0][0]), std::make_pair(-9, -9));
    // Once detached, the input has no group, so the test destroys it itself. The remaining row has
    // moved up, so the next removal targets row 0 again.
    cells[0][0]->destroy();
    // NaN is not 0.0, so it destroys.
    ASSERT_TRUE(table->removeRow(0, std::nan("")));
    EXPECT_EQ(table->numberOfGroupItems(), 0);
}

TEST_F(TableFixture, ARemovalThatFindsNothingLeavesTheGridAlone)
{
    LoggingInput* tall = place(0, 0, 2, 1);
    LoggingInput* below = place(2, 0);
    // Row 1 is covered by the tall input but no input starts there, so there is nothing to remove.
    // Rows -1 and 7 lie outside the grid. A refused removal must neither shift the input below nor
    // announce a row.
    for (int row : {1, -1, 7})
        EXPECT_FALSE(table->removeRow(row, 1.0)) << row;
    EXPECT_EQ(at(tall), std::make_pair(0, 0));
    EXPECT_EQ(at(below), std::make_pair(2, 0));
    EXPECT_TRUE(rowsRemoved.empty());

    table->clear();
    EXPECT_EQ(table->rows(), 0);
    EXPECT_EQ(table->currentRow(), -1);
}

TEST_F(TableFixture, RemovingAColumnNeedsAColumnWiseTable)
{
    grid(1, 3);
    // Has to precede the refused removal, which raises the single bug alert counted below.
    KvTest::expectBugAlerts();
    EXPECT_FALSE(table->removeColumn(1));
    EXPECT_EQ(Kr::bugAlerts().size(), 1U);
    table->clear();
    // Clearing empties the cells but keeps the column count, unlike the row count, which drops to
    // zero.
    EXPECT_EQ(table->columns(), 3);

    table->supportsColumnWiseInputs(true);
    auto cells = grid(2, 3);
    std::vector<std::vector<int>> selections;
    // Subscribed before the selection is set, yet just one entry is expected: setting {1, 2} with
    // false sends nothing, while removing column 1 sends the remaining {2}.
    table->selectedColsNotification->subscribe(this, [&](std::vector<int> s) { selections.push_back(s); });
    table->selectedCols({1, 2}, false);
    ASSERT_TRUE(table->removeColumn(1));
    EXPECT_EQ(table->columns(), 2);
    EXPECT_EQ(table->commandInput(1, 1), cells[1][2]);
    EXPECT_EQ(selections, std::vector<std::vector<int>>{{2}});
}

TEST_F(TableFixture, RowClicksReplaceToggleAndExtendTheSelection)
{
    grid(10, 1);
    // One click: the current row and selection beforehand, the row and mode clicked, and the
    // selection expected afterwards. A current row of -1 means none.
    struct Case {
        int current;
        std::vector<int> before;
        int row;
        TableCommandInput::ETableSelectionMode mode;
        std::vector<int> after;
    };
    // Order counts in the comparison. A range going down from 2 to 4 keeps the earlier 7 and
    // appends 2, 3, 4, while one going up from 6 to 3 drops the earlier 1 and leaves 3 to 6
    // ascending. With no current row the range starts at 0. Row 10 is one past the last row, so
    // the selection stays {4}.
    const Case cases[] = {
        {-1, {2}, 5, TableCommandInput::eReplaceSelection, {5}},
        {-1, {2}, 5, TableCommandInput::eToggleSelection, {2, 5}},
        {-1, {2, 5}, 2, TableCommandInput::eToggleSelection, {5}},
        {2, {2}, 5, TableCommandInput::eRangeSelection, {2, 3, 4, 5}},
        {2, {7}, 4, TableCommandInput::eRangeSelection, {7, 2, 3, 4}},
        {6, {1, 4}, 3, TableCommandInput::eRangeSelection, {3, 4, 5, 6}},
        {-1, {}, 3, TableCommandInput::eRangeSelection, {0, 1, 2, 3}},
        {-1, {4}, 10, TableCommandInput::eReplaceSelection, {4}},
    };
    for (const auto& c : cases) {
        table->currentRow(c.current);
        table->selectedRows(c.before, true, false);
        table->selectedCols({0}, false);
        table->addRemoveSelectedRow(c.row, c.mode);
        EXPECT_EQ(table->selectedRows(), c.after) << c.current << " " << c.row;
        EXPECT_TRUE(table->selectedCols().empty());
    }
}

TEST_F(TableFixture, ColumnClicksRespectTheFixedColumns)
{
    table->supportsColumnWiseInputs(true);
    grid(1, 6);
    table->fixedCols(1);
    table->selectedRows({0}, true, false);
    // Column 0 is fixed, so clicking it does nothing, and even the row selection survives.
    table->addRemoveSelectedCol(0, TableCommandInput::eReplaceSelection);
    EXPECT_EQ(table->selectedRows(), std::vector<int>{0});

    table->currentCol(0);
    table->selectedCols({1}, false);
    // The range runs from current column 0 but leaves out the fixed column, giving 1, 2, 3. A
    // column click that takes effect also clears the row selection.
    table->addRemoveSelectedCol(3, TableCommandInput::eRangeSelection);
    EXPECT_EQ(table->selectedCols(), (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(table->selectedRows().empty());

    table->clearSelectedCols();
    table->currentCol(5);
    // Going left from column 5 selects just the clicked column and makes it current; it does not
    // fill the range as an upward row range does.
    table->addRemoveSelectedCol(2, TableCommandInput::eRangeSelection);
    EXPECT_EQ(table->currentCol(), 2);
    EXPECT_EQ(table->selectedCols(), std::vector<int>{2});
}

TEST_F(TableFixture, SelectionLinesAreWrittenOnlyWhereTheyReplay)
{
    grid(4, 1);
    // Opened after the grid is built, so the lines hold only what the selection calls write.
    Recording recording;
    table->currentRow(1);
    table->addRemoveSelectedRow(3, TableCommandInput::eRangeSelection);
    EXPECT_TRUE(recording.lines().empty());
    table->selectedRows({0, 11, 3}, true, true);
    EXPECT_TRUE(recording.lines().empty());
    // The same rows are written once the second argument is false. They are recorded in the given
    // order and unfiltered, even though row 11 does not exist in a table of four rows.
    table->selectedRows({0, 11, 3}, false, true);
    // An empty selection is recorded too, as a line that ends in the space after the table's key.
    table->selectedCols({}, false);
    EXPECT_EQ(recording.lines(), (std::vector<std::wstring>{L"Commands.SelectTableCommandInputMultiRows abc 0,11,3",
                                                            L"Commands.SelectTableCommandInputMultiColumns abc "}));
}

TEST_F(TableFixture, RearrangingRowsMovesCellsCurrentRowAndSelection)
{
    auto cells = grid(4, 1);
    table->fixedRows(1);
    table->currentRow(3);
    table->selectedRows({1, 3}, true, false);
    std::vector<std::vector<unsigned>> orders;
    table->rowsRearrangedNotification->subscribe(this, [&](std::vector<unsigned> o) { orders.push_back(o); });

    Recording recording;
    // Entries count from the first row after the fixed one, and entry i names the old row that
    // moves to place i. So {2, 0, 1} puts old row 3 at row 1, old row 1 at row 2 and old row 2 at
    // row 3. The selection {1, 3} maps entry by entry to {2, 1}, unsorted.
    table->rearrangeRows({2, 0, 1});
    EXPECT_EQ(table->commandInput(1, 0), cells[3][0]);
    EXPECT_EQ(table->commandInput(2, 0), cells[1][0]);
    EXPECT_EQ(table->commandInput(3, 0), cells[2][0]);
    EXPECT_EQ(table->commandInput(0, 0), cells[0][0]);
    EXPECT_EQ(table->currentRow(), 1);
    EXPECT_EQ(table->selectedRows(), (std::vector<int>{2, 1}));
    EXPECT_EQ(orders, (std::vector<std::vector<unsigned>>{{2, 0, 1}}));
    EXPECT_EQ(recording.lines(), std::vector<std::wstring>{L"Commands.SelectTableCommandInputMultiRows abc 2,1"});
}

TEST_F(TableFixture, APartialColumnOrderKeepsTheColumnsItLeavesOut)
{
    table->supportsColumnWiseInputs(true);
    auto cells = grid(1, 5);
    // Only the first two of five columns are named, so they swap and the other three keep their
    // places. Clearing down to zero items afterwards shows that none of them dropped out of the
    // grid.
    table->rearrangeColumns({1, 0});
    EXPECT_EQ(table->columns(), 5);
    EXPECT_EQ(table->commandInput(0, 0), cells[0][1]);
    EXPECT_EQ(table->commandInput(0, 4), cells[0][4]);
    table->clear();
    EXPECT_EQ(table->numberOfGroupItems(), 0);
}

TEST_F(TableFixture, HidingWithoutACommandHidesTheChildren)
{
    auto cells = grid(1, 2);
    // Shown first and asserted, since cells that were never visible would pass the hidden checks
    // without the table doing anything.
    table->show(true);
    ASSERT_TRUE(cells[0][1]->visible());
    table->hide();
    EXPECT_FALSE(cells[0][0]->visible());
    EXPECT_FALSE(cells[0][1]->visible());
}

TEST_F(TableFixture, RepeatedScrollRequestsPassThroughMinusOne)
{
    std::vector<int> seen;
    table->scrollToRowNotification->subscribe(this, [&](int row) { seen.push_back(row); });
    table->scrollToRow(5);
    // Asking for the same row again sends -1 before 5, so a listener that reacts only to a changed
    // value still sees a change.
    table->scrollToRow(5);
    EXPECT_EQ(seen, (std::vector<int>{5, -1, 5}));

    std::vector<int> widths;
    table->updateColumnWidths({1, 2, 3});
    table->columnWidthsNotification->subscribe(this, [&](std::vector<int> w) { widths = w; });
    // Index 7 is beyond the three widths: nothing is changed, but the listener still receives the
    // full list. It subscribes after the widths are set, so this call is what fills it.
    table->updateColumnWidth(7, 9, true);
    EXPECT_EQ(widths, (std::vector<int>{1, 2, 3}));
}

TEST_F(TableFixture, UIDataReadersAskTheViewAndNeverTheStoredValue)
{
    auto data = Kv::TableCommandInputUIData::make(table);
    // The setter does not feed the getter. With no subscriber answering the query, readers fall
    // back to false, zero or an empty list.
    data->hasGrid(true);
    EXPECT_FALSE(data->hasGrid());
    EXPECT_EQ(data->topMargin(), 0);
    EXPECT_TRUE(data->columnWidthRatio().empty());

    int notified = 0;
    data->maximumVisibleRowsNotification->subscribe(this, [&](int rows) { notified = rows; });
    data->maximumVisibleRows(15);
    EXPECT_EQ(notified, 15);

    // These serve only as two distinct subscriber identities; their values are not used.
    int a = 0, b = 0;
    data->topMarginQuery->subscribe(&a, [](int& margin) { margin = 7; });
    // Both listeners change the same int in subscription order: 7, then 8. The reverse order would
    // end at 7.
    data->topMarginQuery->subscribe(&b, [](int& margin) { margin += 1; });
    EXPECT_EQ(data->topMargin(), 8);
}

TEST_F(TableFixture, ShowingOrHidingTheTableTellsEveryCellStillThereWhateverACellsListenerDestroysOrThrows)
{
    // The second cell's listener destroys the first cell, a later cell, or the table, or throws,
    // which comes out of the showing or hiding once every cell was told.
    enum class Destroys { AnEarlierCell, ALaterCell, TheTable, NothingButThrows };
    for (const bool showing : {true, false}) {
        for (const Destroys destroys :
             {Destroys::AnEarlierCell, Destroys::ALaterCell, Destroys::TheTable, Destroys::NothingButThrows}) {
            SCOPED_TRACE(std::string(showing ? "show" : "hide") + ", case "
                         + std::to_string(static_cast<int>(destroys)));
            // A separate table for each pass, because one of the cases destroys it.
            TableCommandInput* shown = TableCommandInput::make(holder.set, 2, makeInfo(L"Shown"));
            std::vector<LoggingInput*> cells;
            for (int column = 0; column < 4; ++column) {
                cells.push_back(LoggingInput::make(holder.set, L"Cell" + std::to_wstring(column)));
                shown->addCommandInput(cells.back(), 0, column, 1, 1, false);
            }
            // Starts from the opposite state so that the tested call really changes visibility,
            // and does so before the subscription so that this setup cannot trigger the listener.
            if (showing)
                shown->hide();
            else
                shown->show(true);
            bool acted = false;
            cells[1]->visibleNotification()->subscribe(&acted, [&](bool) {
                // Acts only on the first notification; a second one would destroy an input that is
                // already gone.
                if (std::exchange(acted, true))
                    return;
                switch (destroys) {
                case Destroys::AnEarlierCell: cells[0]->destroy(); break;
                case Destroys::ALaterCell: cells[2]->destroy(); break;
                // The table goes away while its own show or hide call is still running, so that
                // call must not touch it once the listener returns.
                case Destroys::TheTable: shown->destroy(); break;
                case Destroys::NothingButThrows: throw std::runtime_error("told");
                }
            });
            if (destroys == Destroys::NothingButThrows)
                EXPECT_THROW(showing ? shown->show(true) : shown->hide(), std::runtime_error);
            else
                showing ? shown->show(true) : shown->hide();
            ASSERT_TRUE(acted);
            // The pointer is dangling in this case, so the checks and the final destroy are
            // skipped.
            if (destroys == Destroys::TheTable)
                continue;
            // Destroying one cell leaves three of four; throwing removes none, so all four must
            // still have reached the new state.
            EXPECT_EQ(shown->numberOfGroupItems(), destroys == Destroys::NothingButThrows ? 4 : 3);
            for (int i = 0; i < shown->numberOfGroupItems(); ++i)
                EXPECT_EQ(shown->groupItemAt(i)->visible(), showing) << Kr::toUtf8(shown->groupItemAt(i)->key());
            shown->destroy();
        }
    }
}
