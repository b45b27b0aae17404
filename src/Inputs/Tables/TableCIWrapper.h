#pragma once

#include "Common/CompanionClassFactory.h"
#include "Common/Export.h"
#include "Common/Notification.h"
#include "Common/StateChangeNotifyUtil.h"
#include "Foundation/Object.h"
#include "Inputs/Tables/TableCIDescriptors.h"
#include "Inputs/Tables/TableCIRowColumnModel.h"
#include "Inputs/Tables/TableCIRowData.h"
#include "Inputs/Tables/TableCIToolbar.h"
#include "Inputs/Tables/TableCIWrapperLinks.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Kr {
struct TableProperty;
} // namespace Kr

namespace Kv {

class CommandInputBase;
class CommandInputGroup;
class CommandInputTableMenuActionClickedEvent;
class Info;
class MarkingMenuItem;
class SelectionCommandInput;
class TableCommandInput;

using CompanionClassFactoryForTableCIWrapper = CompanionClassFactoryFor<TableCIWrapper>;

/// Runs a table of rows in a command dialog: it makes a table input, an optional framing group and
/// a toolbar of buttons in the command's input set, keeps one row object per table row (and, on a
/// column-wise table, one column object per data column), and turns clicks, button presses and
/// row-input changes into row activations, additions and removals.
///
/// The input set owns every input; the wrapper only points to them. Rows and columns are shared;
/// each points back to the wrapper until it leaves the wrapper's lists or the wrapper goes. A
/// derived class supplies the rows' contents and what happens in add mode.
///
/// The wrapper keeps, by value, its toolbar (`TableCIToolbar`), its lists of rows and columns
/// (`TableCIRowColumnModel`) and its links to a parent and children (`TableCIWrapperLinks`). It
/// drives the table, the events and the hooks of derived classes itself, and forwards the rest.
///
/// A listener reached through the wrapper (the table's notifications, the row events, a row's
/// hooks) may destroy the table or end the command, and with a command that owns its wrapper, the
/// wrapper too: the wrapper's calls that tell listeners keep the table and that command until they
/// return, and stop once the table is destroyed.
class KV_API TableCIWrapper : public ScNotifier {
    KR_INTERFACE_ROOT(Kv::TableCIWrapper)

public:
    /// The event handled and what happened (see the status constants).
    using TableEventHandledStatus = std::pair<CommandInputEvent*, int>;
    enum EStatus : int {
        eNotHandled = 0,
        eAddModeStarted = 1,
        eRowsRemoved = 2,
        eRowActivated = 4,
        eAllRowsRemovedWithSelection = 5,
    };
    /// Byte ids of the inputs the wrapper makes.
    enum EInputId : std::uint8_t {
        eTableId = 100,
        eAddId = 200,
        eRemoveId = 201,
        eGroupId = 202,
        eRowCountValueId = 203,
        eRowCountLabelId = 204,
        eMoveRowUpId = 205,
        eMoveRowDownId = 206,
        eMoveColumnLeftId = 207,
        eMoveColumnRightId = 208,
        eSeparatorId = 209,
        eTextInputId = 210,
    };
    using RowPair = TableCIRowColumnModel::RowPair;
    using ColumnPair = TableCIRowColumnModel::ColumnPair;

    TableCIWrapper(const TableCIWrapper& other);
    /// Lets every row and column go; the inputs stay with the input set. Every parent, child or
    /// copy that links to this wrapper stops naming it.
    ~TableCIWrapper() override;

    // --- Accessors ----------------------------------------------------------------------------

    /// Null once forgotten with `clearTableCIValue`, and once the table is destroyed: the toolbar
    /// inputs, which are the table's children, are forgotten with it.
    TableCommandInput* tableCI() const { return m_tableCI; }
    CommandInputGroup* tableGroup() const { return m_tableGroup; }
    CommandInputSet* getTableCommandCIInputSet() const;
    void clearTableCIValue();
    void associatedSelCmdinput(SelectionCommandInput* input) { m_selectionInput = input; }
    SelectionCommandInput* associatedSelCmdinput() const { return m_selectionInput; }
    void enableSelectionInput();
    bool isAddRowModeActive() const { return m_addMode; }

    int rowCount() const { return static_cast<int>(m_rows.rows().size()); }
    int columnCount() const { return static_cast<int>(m_rows.columns().size()); }
    bool isEmpty() const { return m_rows.rows().empty(); }
    const std::vector<RowPair>& getTableRowData() const { return m_rows.rows(); }
    const std::vector<ColumnPair>& getTableColumnData() const { return m_rows.columns(); }
    std::vector<std::shared_ptr<TableCIRowData>> getAllRowsData() const { return m_rows.rowObjects(); }
    std::vector<std::shared_ptr<TableCIColumnData>> getAllColumnsData() const { return m_rows.columnObjects(); }
    std::shared_ptr<TableCIRowData> rowData(int number) const;
    std::shared_ptr<TableCIColumnData> colData(int number) const;
    int getRowIndex(const std::shared_ptr<TableCIRowData>& row) const;
    int getColIndex(const std::shared_ptr<TableCIColumnData>& column) const;
    std::shared_ptr<TableCIRowData> getCurrentRowData() const;
    std::shared_ptr<TableCIColumnData> getCurrentColData() const;
    int getActiveRowIndex() const;
    int currentCol() const;
    void resetTableToDefaultIndex();

    // --- Forwarded to the table; without one setters do nothing and getters answer 0 or false --

    int fixedRows() const;
    void fixedRows(int value);
    int fixedCols() const;
    void fixedCols(int value);
    bool isRowMultiSelectable() const;
    void isRowMultiSelectable(bool value);
    bool isColumnMultiSelectable() const;
    void isColumnMultiSelectable(bool value);
    /// Without a table both raise a bug alert; the getter then answers false.
    bool supportsColumnWiseInputs() const;
    void supportsColumnWiseInputs(bool value);
    std::vector<int> selectedRows() const;
    std::vector<int> selectedCols() const;
    void clearSelectedRows();
    void scrollToRow(int row);
    void scrollToColumn(int column);
    void maximumVisibleRows(unsigned int rows);
    void minimumRows(unsigned int rows);
    void needHorizontalScroll(bool value);
    void topMargin(int value);
    void columnWidthRatio(const std::string& ratio);

    /// A null input never counts as a button, whether or not the button was made.
    bool isAddButtonInput(const CommandInputBase* input) const;
    bool isRemoveButtonInput(const CommandInputBase* input) const;
    void enableTextInput(bool enable) { m_toolbar.enableTextInput(enable); }
    void updateTextInput(std::wstring text) { m_toolbar.updateTextInput(text); }

    /// Acts only while there is no parent, with a non-null one: records it, joins its children and
    /// links the tables.
    void parentTable(TableCIWrapper* parent);
    /// Null once the parent is destroyed.
    TableCIWrapper* parentTable() const { return m_links.parent(); }
    /// The children that are still alive, in the order they joined.
    std::vector<TableCIWrapper*> childTables() const { return m_links.children(); }
    /// Drops the child from the children; its parent link stays.
    void removeParentChildRelation(TableCIWrapper* child) { m_links.dropChild(child); }

    // --- Buttons and visibility ---------------------------------------------------------------

    void enableButton(CommandInputBase* button);
    /// A button already disabled stays as it is, even when asked to hide.
    void disableButton(CommandInputBase* button, bool hide);
    void enableAddButton();
    void enableRemoveButton();
    void enableAddRemoveButtons();
    void disableAddButton(bool hide);
    void disableRemoveButton(bool hide);
    void disableAddRemoveButtons(bool hide);
    void exitAddMode();
    void showTable();
    void hideTable();
    void disableTable();

    // --- Events -------------------------------------------------------------------------------

    virtual void clearSelectedCols();
    virtual bool onHandleTableContextMenuAction(const std::wstring&, const std::wstring&,
                                                CommandInputTableMenuActionClickedEvent*)
    {
        return true;
    }
    /// Reacts to an event that `canHandleCommandInputEvent` accepted. A null event goes straight to
    /// `onHandleTableEvent`.
    virtual TableEventHandledStatus handleTableEvent(CommandInputEvent* event);
    /// Whether the event concerns the table; ends add mode first when the event allows it.
    virtual bool canHandleCommandInputEvent(CommandInputEvent* event);
    virtual void updateTableData(const Kr::TableProperty&, std::wstring) {}
    virtual void clearSelectedColumnsFromOtherTables() {}
    virtual void clearSelectedRowsFromOtherTables() {}
    virtual void createMenuActions(int, int, std::vector<MarkingMenuItem*>&) {}
    virtual bool validateInputsForRequest() const { return true; }
    virtual void handleGroupHeaderClick(int, int) {}
    virtual void handleHeaderClick(int, int, int) {}
    virtual void handleTableGroupButtonAction(const std::wstring&, const std::wstring&) {}
    virtual void handleTableGroupRenameAction(const std::wstring&) {}
    virtual void handleTableKeyReleaseEvent(int, int) {}
    virtual bool performRenameOperation() { return false; }
    virtual void onCellDoubleClicked(int, int) {}
    virtual void onColumnWidthChanged(int, int, bool) {}
    virtual void onRowColSelectionChanged() {}
    virtual void updateIdxVsLongestStringMap(int) {}

    void updateTableHeaderContextMenus(int row, int column);
    /// Removes the rows whose first selection left the associated selection input; false without
    /// such an input.
    bool syncToRowDatasForRemovedSelection();

    void clearAllTableRows();

    /// Notified with the right-click events of the table.
    const NotificationField<CommandInputEvent*> commandInputEventNotification;
    /// Notified with the row (possibly null) at the start of every row removal.
    const NotificationField<TableCIRowData*> rowDataNotification;

protected:
    /// Makes the table, and as asked the group and the toolbar inputs, in the set. Null
    /// descriptors take defaults. The creator runs `postCreation`.
    TableCIWrapper(CommandInputSet* set, bool addButton, bool removeButton, bool makeGroup,
                   const std::wstring& groupName, Info* tableInfo, Info* addInfo, Info* removeInfo,
                   bool supportsColumnWiseInputs, bool unused1 = false, bool unused2 = false, Info* unused3 = nullptr,
                   Info* unused4 = nullptr, Info* groupInfo = nullptr, bool rowCount = false,
                   Info* rowCountInfo = nullptr, Info* rowCountLabelInfo = nullptr, bool moveRows = false,
                   bool moveColumns = false, Info* moveRowUpInfo = nullptr, Info* moveRowDownInfo = nullptr,
                   Info* moveColumnLeftInfo = nullptr, Info* moveColumnRightInfo = nullptr, bool textInput = false,
                   Info* textInputInfo = nullptr);

    virtual bool canExitAddModeForEvent(CommandInputEvent* event);
    virtual TableEventHandledStatus onHandleTableEvent(CommandInputEvent* event) = 0;
    virtual void onRowDataRemoved() = 0;
    virtual void onNewRowActivated(TableCIRowData::RowActivationReason reason);
    virtual void onAddModeActivated() {}
    virtual void onRowSelected() {}
    virtual void onAddColumnModeActivated() {}
    virtual void onColumnMoveLeftOrRight(bool) {}
    virtual void onRowMoveUpOrDown(bool) {}
    virtual void onCreatingMenuActions(CommandInputEvent*, std::vector<MarkingMenuItem*>&) {}
    virtual int rowIndexToActivateAfterRowRemoval(int removedRow);
    virtual void onClearAllTableRows() {}
    virtual void updateSelectedRowsCols(int index, std::int64_t modifiers, bool isRow);

    // --- Rows and columns ---------------------------------------------------------------------

    void addRowData(std::shared_ptr<TableCIRowData> row, bool activate,
                    std::shared_ptr<TableCIRowData> templateRow = nullptr);
    void removeRowData(std::shared_ptr<TableCIRowData> row, bool removeSelections, bool activateNext);
    void activateRow(std::shared_ptr<TableCIRowData> row);
    int incrementRowNameindex();
    void addColumnData(std::shared_ptr<TableCIColumnData> column);
    bool removeColumnData(std::shared_ptr<TableCIColumnData> column);
    bool removeColumnDataFromConfigTable(std::shared_ptr<TableCIColumnData> column);
    /// For each place after the fixed rows, the old place (counted after them) of the row that
    /// moves there. Anything but a permutation of the non-fixed rows changes nothing.
    void rearrangeTableRowData(const std::vector<unsigned int>& order) { m_rows.reorderRows(order, fixedRows()); }
    /// The same over the column objects.
    void rearrangeTableColumnData(const std::vector<unsigned int>& order) { m_rows.reorderColumns(order, fixedCols()); }
    void syncColumnDatasAfterRowAdd(std::shared_ptr<TableCIRowData> row) { m_rows.syncColumnsAfterRowAdd(row.get()); }
    void syncColumnDatasAfterRowRemove(std::shared_ptr<TableCIRowData> row)
    {
        m_rows.syncColumnsAfterRowRemove(row.get());
    }
    void syncRowDatasAfterColumnAdd(std::shared_ptr<TableCIColumnData> column)
    {
        m_rows.syncRowsAfterColumnAdd(column.get());
    }
    void syncRowDatasAfterColumnRemove(std::shared_ptr<TableCIColumnData> column)
    {
        m_rows.syncRowsAfterColumnRemove(column.get());
    }

private:
    friend class TableCIRowData;
    friend class TableCIColumnData;
    class Hold;

    /// True from the table's destroy until it is freed: a call of the wrapper that holds the table
    /// stops there.
    bool tableDestroyed() const;

    /// Sets every row's link back to this wrapper to null; a row that nobody else holds is let go
    /// in the same walk.
    void removeTableReferenceFromRowDatas() { m_rows.clearRows(this); }
    void watchTable();
    void forgetDestroyedTable();
    void makeCurrent(const std::shared_ptr<TableCIRowData>& row, TableCIRowData::RowActivationReason reason,
                     const std::shared_ptr<TableCIRowData>& previous);
    TableEventHandledStatus handleCellClick(CommandInputEvent* event);
    int handleRemoveButton(CommandInputEvent* event);
    TableEventHandledStatus dispatchToRows(CommandInputEvent* event);
    bool isToolbarButton(const CommandInputBase* input) const;

    CommandInputGroup* m_tableGroup = nullptr;
    SelectionCommandInput* m_selectionInput = nullptr;
    bool m_addMode = false;
    TableCIRowColumnModel m_rows;
    TableCIWrapperLinks m_links;
    TableCommandInput* m_tableCI = nullptr;
    TableCIToolbar m_toolbar;
};

} // namespace Kv
