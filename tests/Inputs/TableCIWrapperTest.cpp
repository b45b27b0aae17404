#include "Inputs/Tables/TableCIWrapper.h"
#include "Foundation/AppLog.h"
#include "InputTestSupport.h"
#include "Inputs/Groups/CommandInputGroup.h"
#include "Inputs/Tables/TableCommandInput.h"
#include "Support/GoingWithItsNotifier.h"
#include "Support/InstanceBodies.h"
#include "Support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace KvTest;
using Kv::CommandInputBase;
using Kv::CommandInputEvent;
using Kv::TableCIRowData;
using Kv::TableCIWrapper;

namespace {

/// A row of one cell, appended below the rows already there.
class OneCellRow : public TableCIRowData {
public:
    explicit OneCellRow(TableCIWrapper* table, std::wstring key)
        : TableCIRowData(table)
        , m_key(std::move(key))
    {
    }

    std::vector<std::string> log;

    std::vector<Kr::StrongRef<Kr::Selection>> getRowSelections() override { return {}; }
    void onCreateRowDataCommandInputs(int) override
    {
        auto* input = LoggingInput::make(getTableCommandCIInputSet(), m_key);
        addCommandInput(input, getTable()->tableCI()->rows(), 0, false, nullptr, 1, false);
    }
    void onRowCommandInputValueChanged(CommandInputEvent*) override { log.push_back("valueChanged"); }
    void onActivateRow(RowActivationReason reason) override { log.push_back("activate" + std::to_string(reason)); }
    void onDeactivateRow() override { log.push_back("deactivate"); }
    void onCleanupBeforeRemoval() override { log.push_back("cleanup"); }
    bool onCanHandleCommandInputEvent(CommandInputEvent*) override { return false; }
    RowEventHandledStatus onHandleRowCommandInputEvent(CommandInputEvent*) override { return 0; }

    using TableCIRowData::addCommandInput;

private:
    std::wstring m_key;
};

class Wrapper : public TableCIWrapper {
public:
    static std::shared_ptr<Wrapper> make(Kv::CommandInputSet* set, bool buttons, bool columnWise = false)
    {
        auto wrapper = std::shared_ptr<Wrapper>(new Wrapper(set, buttons, columnWise));
        wrapper->postCreation();
        return wrapper;
    }

    int unclaimed = 0;

    std::shared_ptr<OneCellRow> add(const std::wstring& key, bool activate = true)
    {
        auto row = std::make_shared<OneCellRow>(this, key);
        addRowData(row, activate);
        return row;
    }
    using TableCIWrapper::addColumnData;
    using TableCIWrapper::addRowData;
    using TableCIWrapper::rearrangeTableColumnData;
    using TableCIWrapper::rearrangeTableRowData;
    using TableCIWrapper::removeColumnData;
    using TableCIWrapper::removeRowData;

    std::vector<std::wstring> keysInTableOrder() const
    {
        std::vector<std::wstring> keys;
        for (const auto& [number, row] : getTableRowData()) {
            EXPECT_EQ(number, row->datarow());
            keys.push_back(row->getRowCommandInputs().front()->key());
        }
        return keys;
    }

protected:
    Wrapper(Kv::CommandInputSet* set, bool buttons, bool columnWise)
        : TableCIWrapper(set, buttons, buttons, false, L"", nullptr, nullptr, nullptr, columnWise)
    {
    }
    TableEventHandledStatus onHandleTableEvent(CommandInputEvent* event) override
    {
        ++unclaimed;
        return {event, 9};
    }
    void onRowDataRemoved() override {}
};

/// A row of a column-wise table: one input in each of the first `cells` columns (all columns by
/// default), appended below the rows already there.
class GridRow : public OneCellRow {
public:
    GridRow(TableCIWrapper* table, std::wstring key, int cells = -1)
        : OneCellRow(table, L"")
        , m_key(std::move(key))
        , m_cells(cells)
    {
    }

    void onCreateRowDataCommandInputs(int) override
    {
        Kv::TableCommandInput* table = getTable()->tableCI();
        const int row = table->rows();
        const int cells = m_cells >= 0 ? m_cells : std::max(1, table->columns());
        for (int column = 0; column < cells; ++column)
            addCommandInput(LoggingInput::make(getTableCommandCIInputSet(), m_key + std::to_wstring(column)), row,
                            column, false, nullptr, 1, false);
    }

private:
    std::wstring m_key;
    int m_cells;
};

/// A column appended right of the others, with one input in each row there is.
class GridColumn : public Kv::TableCIColumnData {
public:
    GridColumn(TableCIWrapper* table, std::wstring key)
        : TableCIColumnData(table)
        , m_key(std::move(key))
    {
    }

    void onCreateColumnDataCommandInputs(int) override
    {
        Kv::TableCommandInput* table = getTable()->tableCI();
        const int column = table->columns();
        for (int row = 0; row < table->rows(); ++row)
            addColumnCommandInput(LoggingInput::make(getTableCommandCIInputSet(), m_key + std::to_wstring(row)), row,
                                  column, false, nullptr, true);
    }
    void onCleanupBeforeRemoval() override {}

    using TableCIColumnData::dataColumn;
    using TableCIColumnData::getColumnCommandInputs;

private:
    std::wstring m_key;
};

std::wstring keysOf(const std::vector<CommandInputBase*>& inputs)
{
    std::wstring keys;
    for (const auto* input : inputs)
        keys += (keys.empty() ? L"" : L" ") + input->key();
    return keys;
}

struct TableCIWrapperTest : ::testing::Test {
    SetHolder holder;
    std::shared_ptr<Wrapper> wrapper = Wrapper::make(holder.set, true);
};

TEST_F(TableCIWrapperTest, AddingRowsKeepsNumbersCellsAndCurrentRowInStep)
{
    auto a = wrapper->add(L"a");
    auto b = wrapper->add(L"b");
    auto c = wrapper->add(L"c");

    EXPECT_EQ(wrapper->keysInTableOrder(), (std::vector<std::wstring>{L"a", L"b", L"c"}));
    EXPECT_EQ(wrapper->getCurrentRowData(), c);
    EXPECT_EQ(wrapper->tableCI()->commandInput(1, 0), b->getRowCommandInputs().front());
    // Adding with activation does not deactivate the row that was current.
    EXPECT_EQ(a->log, (std::vector<std::string>{"activate1"}));
    EXPECT_EQ(c->log, (std::vector<std::string>{"activate1"}));
}

TEST_F(TableCIWrapperTest, ARowsListOfInputsFollowsEveryChangeAndACopyKeepsItsOwn)
{
    auto a = wrapper->add(L"a");
    auto b = wrapper->add(L"b");
    const OneCellRow copyOfOne(*b);
    EXPECT_EQ(keysOf(copyOfOne.getRowCommandInputs()), L"b");
    EXPECT_EQ(b->datarow(), 1);

    // The list handed out follows the inputs added after it, and a copy made then keeps its own.
    const std::vector<CommandInputBase*>& listed = a->getRowCommandInputs();
    a->addCommandInput(LoggingInput::make(holder.set, L"a1"), 0, 1, false, nullptr, 1, false);
    const OneCellRow copyOfTwo(*a);
    a->addCommandInput(LoggingInput::make(holder.set, L"a2"), 0, 2, false, nullptr, 1, false);
    EXPECT_EQ(keysOf(listed), L"a a1 a2");
    EXPECT_EQ(&listed, &a->getRowCommandInputs());
    EXPECT_EQ(keysOf(copyOfTwo.getRowCommandInputs()), L"a a1");
    EXPECT_EQ(a->datarow(), 0);
    EXPECT_EQ(copyOfTwo.datarow(), 0);

    // A null input is listed like any other and gives the row no place.
    auto empty = std::make_shared<OneCellRow>(wrapper.get(), L"unused");
    empty->addCommandInput(nullptr, 5, 0, false, nullptr, 1, false);
    ASSERT_EQ(empty->getRowCommandInputs().size(), 1U);
    EXPECT_EQ(empty->getRowCommandInputs().front(), nullptr);
    EXPECT_EQ(empty->datarow(), -1);
}

TEST_F(TableCIWrapperTest, RemovingARowRenumbersTheRestAndLetsTheRowGo)
{
    auto a = wrapper->add(L"a");
    auto b = wrapper->add(L"b");
    auto c = wrapper->add(L"c");
    wrapper->tableCI()->currentRow(b->datarow());

    wrapper->removeRowData(b, false, true);

    EXPECT_EQ(wrapper->keysInTableOrder(), (std::vector<std::wstring>{L"a", L"c"}));
    EXPECT_EQ(b->getTable(), nullptr);
    EXPECT_TRUE(b->getRowCommandInputs().empty()); // the table destroyed them
    EXPECT_EQ(wrapper->tableCI()->rows(), 2);
    EXPECT_EQ(wrapper->getCurrentRowData(), c); // the row that moved into the removed place
    EXPECT_EQ(b->log.back(), "cleanup");

    // A second removal of the same row, or of a null one, only announces it.
    int announced = 0;
    wrapper->rowDataNotification->subscribe(this, [&announced](TableCIRowData*) { ++announced; });
    wrapper->removeRowData(b, false, true);
    wrapper->removeRowData(nullptr, false, true);
    EXPECT_EQ(announced, 2);
    EXPECT_EQ(wrapper->rowCount(), 2);
    EXPECT_EQ(b->log.back(), "cleanup");
    EXPECT_EQ(std::count(b->log.begin(), b->log.end(), "cleanup"), 1);
}

TEST_F(TableCIWrapperTest, TheCurrentRowIsTheRowThatSitsInTheTablesCurrentRow)
{
    /// A row that places nothing in the table.
    class EmptyRow : public OneCellRow {
    public:
        using OneCellRow::OneCellRow;
        void onCreateRowDataCommandInputs(int) override {}
    };
    Kv::TableCommandInput* table = wrapper->tableCI();
    // A heading the command placed itself: the rows stand one table row below their places.
    table->addCommandInput(LoggingInput::make(holder.set, L"heading"), 0, 0);
    auto a = wrapper->add(L"a", false);
    auto b = wrapper->add(L"b", false);
    auto empty = std::make_shared<EmptyRow>(wrapper.get(), L"");
    wrapper->addRowData(empty, false);
    auto c = wrapper->add(L"c", false);
    ASSERT_EQ(table->currentRow(), -1);

    const auto currentAt = [&](int tableRow) {
        table->currentRow(tableRow);
        return wrapper->getCurrentRowData();
    };
    // Without a current row, the row without inputs stands for it.
    EXPECT_EQ(currentAt(-1), empty);
    EXPECT_EQ(currentAt(0), nullptr);
    EXPECT_EQ(currentAt(1), a);
    EXPECT_EQ(currentAt(3), c);
    EXPECT_EQ(currentAt(4), nullptr);

    // The table reorders its rows on its own, behind the wrapper's list.
    table->rearrangeRows({0, 3, 1, 2});
    const std::vector<std::pair<int, std::shared_ptr<OneCellRow>>> expected{
        {-1, empty}, {0, nullptr}, {1, c}, {2, a}, {3, b}};
    for (const auto& [tableRow, row] : expected)
        EXPECT_EQ(currentAt(tableRow), row) << "table row " << tableRow;

    // Adding with activation makes the new row current, whatever stood before it.
    auto d = wrapper->add(L"d");
    EXPECT_EQ(table->currentRow(), 4);
    EXPECT_EQ(wrapper->getCurrentRowData(), d);
    EXPECT_EQ(currentAt(2), a);
}

TEST_F(TableCIWrapperTest, OfTwoRowsInOneTableRowTheFirstListedIsCurrent)
{
    /// A row whose one cell joins a table row that is there already, right of its first cell.
    class JoiningRow : public OneCellRow {
    public:
        JoiningRow(TableCIWrapper* table, int tableRow)
            : OneCellRow(table, L"")
            , m_tableRow(tableRow)
        {
        }
        void onCreateRowDataCommandInputs(int) override
        {
            addCommandInput(LoggingInput::make(getTableCommandCIInputSet(), L"joining"), m_tableRow, 1, false, nullptr,
                            1, false);
        }

    private:
        int m_tableRow;
    };
    Kv::TableCommandInput* table = wrapper->tableCI();
    // Two headings the command placed itself: the rows stand two table rows below their places.
    table->addCommandInput(LoggingInput::make(holder.set, L"title"), 0, 0);
    table->addCommandInput(LoggingInput::make(holder.set, L"heading"), 1, 0);
    auto a = wrapper->add(L"a", false);
    auto b = wrapper->add(L"b", false);
    auto c = wrapper->add(L"c", false);
    auto joining = std::make_shared<JoiningRow>(wrapper.get(), a->datarow());
    wrapper->addRowData(joining, false);
    ASSERT_EQ(joining->datarow(), a->datarow());

    const auto currentAt = [&](int tableRow) {
        table->currentRow(tableRow);
        return wrapper->getCurrentRowData();
    };
    const auto expectEachFound = [&](const char* when) {
        EXPECT_EQ(currentAt(a->datarow()), a) << when;
        EXPECT_EQ(currentAt(b->datarow()), b) << when;
        EXPECT_EQ(currentAt(c->datarow()), c) << when;
        EXPECT_EQ(currentAt(1), nullptr) << when;
    };
    expectEachFound("as added");

    // Swapping the headings moves no row of the wrapper, but leaves its numbers to be read again.
    table->rearrangeRows({1, 0, 2, 3, 4});
    expectEachFound("after the table reordered its rows");

    // Another row, added after them, is found as well.
    auto d = wrapper->add(L"d");
    EXPECT_EQ(wrapper->getCurrentRowData(), d);
    expectEachFound("after one more row");
}

TEST_F(TableCIWrapperTest, ReorderingTakesOnlyAPermutationOfTheRows)
{
    wrapper->add(L"a");
    wrapper->add(L"b");
    wrapper->add(L"c");
    const auto before = wrapper->keysInTableOrder();

    for (const auto& bad : std::vector<std::vector<unsigned int>>{{}, {0, 1}, {0, 1, 3}, {2, 2, 0}})
        wrapper->rearrangeTableRowData(bad);
    EXPECT_EQ(wrapper->getAllRowsData().front()->getRowCommandInputs().front()->key(), before.front());
    std::vector<std::wstring> keys;
    for (const auto& row : wrapper->getAllRowsData())
        keys.push_back(row->getRowCommandInputs().front()->key());
    EXPECT_EQ(keys, before);

    wrapper->rearrangeTableRowData({2, 0, 1});
    keys.clear();
    for (const auto& [number, row] : wrapper->getTableRowData())
        keys.push_back(std::to_wstring(number) + row->getRowCommandInputs().front()->key());
    EXPECT_EQ(keys, (std::vector<std::wstring>{L"0c", L"1a", L"2b"}));
}

TEST_F(TableCIWrapperTest, RowsAndColumnsOfAColumnWiseTableKeepEachOthersInputs)
{
    auto grid = Wrapper::make(holder.set, false, true);
    Kv::TableCommandInput* table = grid->tableCI();
    auto a = std::make_shared<GridRow>(grid.get(), L"A");
    auto b = std::make_shared<GridRow>(grid.get(), L"B");
    grid->addRowData(a, false);
    grid->addRowData(b, false);
    auto x = std::make_shared<GridColumn>(grid.get(), L"X");
    auto y = std::make_shared<GridColumn>(grid.get(), L"Y");
    grid->addColumnData(x);
    grid->addColumnData(y);
    auto c = std::make_shared<GridRow>(grid.get(), L"C");
    grid->addRowData(c, false);

    EXPECT_EQ(keysOf(a->getRowCommandInputs()), L"A0 X0 Y0");
    EXPECT_EQ(keysOf(c->getRowCommandInputs()), L"C0 C1 C2");
    EXPECT_EQ(keysOf(x->getColumnCommandInputs()), L"X0 X1 C1");
    EXPECT_EQ(keysOf(y->getColumnCommandInputs()), L"Y0 Y1 C2");
    EXPECT_EQ(table->currentCol(), 2);

    // Only a permutation of the column objects reorders; the table follows with its own order.
    grid->fixedCols(1);
    for (const auto& bad : std::vector<std::vector<unsigned int>>{{0}, {0, 0}, {0, 2}})
        grid->rearrangeTableColumnData(bad);
    EXPECT_EQ(keysOf(a->getRowCommandInputs()), L"A0 X0 Y0");
    grid->rearrangeTableColumnData({1, 0});
    table->rearrangeColumns({1, 0});
    EXPECT_EQ(keysOf(a->getRowCommandInputs()), L"A0 Y0 X0");
    for (const auto& [number, column] : grid->getTableColumnData())
        EXPECT_EQ(number, std::static_pointer_cast<GridColumn>(column)->dataColumn());
    EXPECT_EQ(grid->colData(1), y);

    grid->removeRowData(b, false, false);
    EXPECT_EQ(keysOf(x->getColumnCommandInputs()), L"X0 C1");
    EXPECT_EQ(keysOf(y->getColumnCommandInputs()), L"Y0 C2");
    EXPECT_TRUE(b->getRowCommandInputs().empty());

    EXPECT_TRUE(grid->removeColumnData(x));
    EXPECT_EQ(keysOf(a->getRowCommandInputs()), L"A0 Y0");
    EXPECT_EQ(keysOf(c->getRowCommandInputs()), L"C0 C2");
    EXPECT_TRUE(x->getColumnCommandInputs().empty()); // the table destroyed them
    EXPECT_EQ(x->getTable(), nullptr);
    EXPECT_EQ(grid->columnCount(), 1);
    EXPECT_EQ(table->columns(), 2);
    EXPECT_EQ(table->commandInput(1, 1)->key(), L"C2");
}

TEST_F(TableCIWrapperTest, SynchronisingSkipsAPlaceOutsideTheOtherInputs)
{
    KvTest::expectBugAlerts();
    auto grid = Wrapper::make(holder.set, false, true);
    grid->addRowData(std::make_shared<GridRow>(grid.get(), L"A"), false);
    auto y = std::make_shared<GridColumn>(grid.get(), L"Y");
    grid->addColumnData(y);
    const auto alertsBefore = Kr::bugAlerts().size();

    // A row without a cell in the column, then a row below a place the column never had.
    grid->addRowData(std::make_shared<GridRow>(grid.get(), L"B", 1), false);
    grid->addRowData(std::make_shared<GridRow>(grid.get(), L"C"), false);

    EXPECT_EQ(Kr::bugAlerts().size(), alertsBefore + 2);
    EXPECT_EQ(Kr::bugAlerts().back().function, "Kv::TableCIWrapper::syncColumnDatasAfterRowAdd");
    EXPECT_EQ(keysOf(y->getColumnCommandInputs()), L"Y0");
}

TEST_F(TableCIWrapperTest, EventsWithoutAnInputAreClaimedByNoButton)
{
    auto bare = Wrapper::make(holder.set, false); // no add or remove button
    bare->add(L"x");
    Kv::CommandInputValueChangeEvent orphan(nullptr, Kv::ValueChangeContext::Changed);

    EXPECT_FALSE(bare->canHandleCommandInputEvent(&orphan));
    EXPECT_FALSE(bare->isAddButtonInput(nullptr));
    const auto status = bare->handleTableEvent(&orphan);
    EXPECT_EQ(status.second, 9);
    EXPECT_FALSE(bare->isAddRowModeActive());
    EXPECT_EQ(bare->rowCount(), 1);

    bare->handleTableEvent(nullptr);
    EXPECT_EQ(bare->unclaimed, 2);
}

TEST_F(TableCIWrapperTest, AForgottenTableAnswersZeroAndIgnoresSettings)
{
    wrapper->clearTableCIValue();
    wrapper->fixedRows(2);
    wrapper->scrollToRow(3);
    wrapper->needHorizontalScroll(true);
    EXPECT_EQ(wrapper->fixedRows(), 0);
    EXPECT_EQ(wrapper->fixedCols(), 0);
}

TEST_F(TableCIWrapperTest, AWrapperAndItsCopyLetGoOfADestroyedTable)
{
    auto row = wrapper->add(L"a");
    Wrapper copy(*wrapper);
    wrapper->tableCI()->destroy();

    for (Wrapper* each : {wrapper.get(), &copy}) {
        EXPECT_EQ(each->tableCI(), nullptr);
        EXPECT_EQ(each->getActiveRowIndex(), -1);
        EXPECT_EQ(row->datarow(), -1);
        // The buttons went with the table; nothing reaches them any more.
        each->exitAddMode();
        each->hideTable();
        each->showTable();
        EXPECT_FALSE(each->isAddButtonInput(nullptr));
    }
}

TEST_F(TableCIWrapperTest, DestroyingAWrapperUnlinksRowsParentAndChildren)
{
    auto row = wrapper->add(L"a");
    const std::weak_ptr<Kv::TableCIRowData> alone = wrapper->add(L"b");
    auto parent = Wrapper::make(holder.set, false);
    auto child = Wrapper::make(holder.set, false);
    wrapper->parentTable(parent.get());
    child->parentTable(wrapper.get());

    wrapper.reset();

    EXPECT_EQ(row->getTable(), nullptr);
    EXPECT_TRUE(alone.expired()) << "a row nobody else holds goes with its wrapper";
    EXPECT_TRUE(parent->childTables().empty());
    EXPECT_EQ(child->parentTable(), nullptr);
}

TEST_F(TableCIWrapperTest, ParentAndChildLinksStaySafeWhateverGoesFirst)
{
    // A parent that let its child go, then went; the child still names it and goes last.
    {
        auto parent = Wrapper::make(holder.set, false);
        auto child = Wrapper::make(holder.set, false);
        child->parentTable(parent.get());
        parent->removeParentChildRelation(child.get());
        EXPECT_EQ(child->parentTable(), parent.get()) << "letting a child go leaves its parent link";
        parent.reset();
        EXPECT_EQ(child->parentTable(), nullptr);
        child.reset();
    }
    // A copy of the parent lists the child too; the child goes first, then the copy.
    {
        auto parent = Wrapper::make(holder.set, false);
        auto child = Wrapper::make(holder.set, false);
        child->parentTable(parent.get());
        auto copy = std::make_unique<Wrapper>(*parent);
        EXPECT_EQ(copy->childTables(), std::vector<TableCIWrapper*>{child.get()});
        child.reset();
        EXPECT_TRUE(parent->childTables().empty());
        EXPECT_TRUE(copy->childTables().empty());
        copy.reset();
    }
    // A copy of the child names the parent, which goes first; a new parent may then be taken.
    {
        auto parent = Wrapper::make(holder.set, false);
        auto child = Wrapper::make(holder.set, false);
        child->parentTable(parent.get());
        auto copy = std::make_unique<Wrapper>(*child);
        EXPECT_EQ(copy->parentTable(), parent.get());
        parent.reset();
        EXPECT_EQ(copy->parentTable(), nullptr);
        EXPECT_EQ(child->parentTable(), nullptr);
        auto other = Wrapper::make(holder.set, false);
        child->parentTable(other.get());
        EXPECT_EQ(other->childTables(), std::vector<TableCIWrapper*>{child.get()});
    }
}

TEST_F(TableCIWrapperTest, AFullToolbarStandsInOrderWithItsDefaultsAndOnlyItsButtonsClaimEvents)
{
    class Full : public TableCIWrapper {
    public:
        Full(Kv::CommandInputSet* set, bool moveRows)
            : TableCIWrapper(set, true, true, false, L"", nullptr, nullptr, nullptr, false, false, false, nullptr,
                             nullptr, nullptr, true, nullptr, nullptr, moveRows, true, nullptr, nullptr, nullptr,
                             nullptr, true)
        {
        }
        TableEventHandledStatus onHandleTableEvent(CommandInputEvent* event) override { return {event, 0}; }
        void onRowDataRemoved() override {}
    };
    // Each toolbar input as "key name [resource id]", and whether a change of it concerns the table.
    const auto toolbarOf = [](TableCIWrapper& wrapper) {
        std::vector<std::pair<std::wstring, bool>> toolbar;
        for (int column = 0;; ++column) {
            CommandInputBase* input = wrapper.tableCI()->commandInput(Kv::TableCommandInput::toolbarRow, column);
            if (!input)
                return toolbar;
            Kv::CommandInputValueChangeEvent change(input, Kv::ValueChangeContext::Changed);
            toolbar.emplace_back(input->key() + L" " + input->name() + L" [" + input->resourceId() + L"]",
                                 wrapper.canHandleCommandInputEvent(&change));
        }
    };

    Full withRowCountLabel(holder.set, false);
    EXPECT_EQ(toolbarOf(withRowCountLabel), (std::vector<std::pair<std::wstring, bool>>{
                                                {L"AddTIRowCountLabel Add Rows []", false},
                                                {L"AddTIRowCount Add Row Count []", false},
                                                {L"AddTCIRow Add [Add]", true},
                                                {L"RemoveTCIRow Remove [Remove]", true},
                                                {L"AddTCIMoveColumnLeft Move Left [MoveLeft]", true},
                                                {L"AddTCIMoveColumnRight Move Right [MoveRight]", true},
                                                {L"TableTextInput Click Add Button []", false},
                                            }));

    // Moving rows brings the separator and two buttons, and leaves the row count without a label.
    Full movingRows(holder.set, true);
    EXPECT_EQ(toolbarOf(movingRows), (std::vector<std::pair<std::wstring, bool>>{
                                         {L"AddTIRowCount Add Row Count []", false},
                                         {L"AddTCIRow Add [Add]", true},
                                         {L"RemoveTCIRow Remove [Remove]", true},
                                         {L"TCIVSeparatorBtnInfo  [VSeparator]", false},
                                         {L"AddTCIMoveRowUp Move Up [MoveUp]", true},
                                         {L"AddTCIMoveRowDown Move Down [MoveDown]", true},
                                         {L"AddTCIMoveColumnLeft Move Left [MoveLeft]", true},
                                         {L"AddTCIMoveColumnRight Move Right [MoveRight]", true},
                                         {L"TableTextInput Click Add Button []", false},
                                     }));
    EXPECT_EQ(movingRows.tableCI()->key(), L"infoTable");
}

TEST_F(TableCIWrapperTest, EachGroupKeepsItsOwnName)
{
    class Named : public TableCIWrapper {
    public:
        Named(Kv::CommandInputSet* set, const std::wstring& name)
            : TableCIWrapper(set, false, false, true, name, nullptr, nullptr, nullptr, false)
        {
        }
        TableEventHandledStatus onHandleTableEvent(CommandInputEvent* event) override { return {event, 0}; }
        void onRowDataRemoved() override {}
    };
    Named first(holder.set, L"First");
    Named second(holder.set, L"Second");
    EXPECT_EQ(first.tableGroup()->name(), L"First");
    EXPECT_EQ(second.tableGroup()->name(), L"Second");
    EXPECT_EQ(first.tableGroup()->key(), second.tableGroup()->key());
}

} // namespace

// A companion of a table that reads it as it goes with it finds it whole, with its rows.
KV_TEST_F_IN_AN_INSTANCE(TableCIWrapperTest, ACompanionFindsTheTableWholeAsItGoes)
{
    using GoingWithItsTable = KvTest::GoingWithItsNotifier<TableCIWrapper>;
    GoingWithItsTable::addForThisTest();
    std::shared_ptr<Wrapper> going = Wrapper::make(holder.set, true);
    going->add(L"a");
    going->add(L"b");
    std::size_t rows = 0;
    bool read = false;
    GoingWithItsTable::asItGoes = [table = going.get(), &rows, &read] {
        rows = table->getTableRowData().size();
        read = true;
    };
    going.reset();
    EXPECT_TRUE(read) << "the road was reached";
    EXPECT_EQ(rows, 2u);
}

// A companion of a row's data that reads it as it goes with it finds it whole, naming its table.
KV_TEST_F_IN_AN_INSTANCE(TableCIWrapperTest, ACompanionFindsARowsDataWholeAsItGoes)
{
    using GoingWithItsRow = KvTest::GoingWithItsNotifier<TableCIRowData>;
    GoingWithItsRow::addForThisTest();
    auto row = std::make_shared<OneCellRow>(wrapper.get(), L"a");
    row->postCreation();
    const TableCIWrapper* named = nullptr;
    bool read = false;
    GoingWithItsRow::asItGoes = [going = row.get(), &named, &read] {
        named = going->getTable();
        read = true;
    };
    row.reset();
    EXPECT_TRUE(read) << "the road was reached";
    EXPECT_EQ(named, wrapper.get());
}
