#include "Inputs/Tables/TableCIWrapper.h"
#include "InputTestSupport.h"
#include "Inputs/Groups/CommandInputGroup.h"
#include "Inputs/Tables/TableCommandInput.h"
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

private:
    std::wstring m_key;
};

class Wrapper : public TableCIWrapper {
public:
    static std::shared_ptr<Wrapper> make(Kv::CommandInputSet* set, bool buttons)
    {
        auto wrapper = std::shared_ptr<Wrapper>(new Wrapper(set, buttons));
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
    using TableCIWrapper::rearrangeTableRowData;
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
    Wrapper(Kv::CommandInputSet* set, bool buttons)
        : TableCIWrapper(set, buttons, buttons, false, L"", nullptr, nullptr, nullptr, false)
    {
    }
    TableEventHandledStatus onHandleTableEvent(CommandInputEvent* event) override
    {
        ++unclaimed;
        return {event, 9};
    }
    void onRowDataRemoved() override {}
};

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

TEST_F(TableCIWrapperTest, DestroyingAWrapperUnlinksRowsParentAndChildren)
{
    auto row = wrapper->add(L"a");
    auto parent = Wrapper::make(holder.set, false);
    auto child = Wrapper::make(holder.set, false);
    wrapper->parentTable(parent.get());
    child->parentTable(wrapper.get());

    wrapper.reset();

    EXPECT_EQ(row->getTable(), nullptr);
    EXPECT_TRUE(parent->childTables().empty());
    EXPECT_EQ(child->parentTable(), nullptr);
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
