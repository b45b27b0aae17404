#pragma once

#include "Common/Export.h"
#include "Common/Notification.h"
#include "Inputs/Groups/CommandInputGroupBase.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace Kv {

class MarkingMenuItem;
class TableCIWrapper;
class TableCommandInput;
class TableCommandInputImpl;

using CompanionClassFactoryForTableCommandInput = CompanionClassFactoryFor<TableCommandInput>;

/// An input that lays other inputs out in a grid under a toolbar row. Each grid child is anchored
/// at one cell and may span several rows and columns; toolbar children sit in `toolbarRow`, one
/// column per toolbar input, and are never moved by insertions, removals or reordering.
///
/// The children are the table's group items, owned by the table. Placing a child at column 0
/// inserts a row there; on a column-wise table, placing one at row 0 and another column inserts a
/// column. The table keeps the current row and column and the row and column selections, and
/// announces every change through its notifications; it fires no input event and writes no line
/// for its own value, and it is always valid. Rows and columns count from 0; -1 means none.
///
/// A child placed while the command runs, as when the command refills the rows from a count,
/// belongs to the command's set like any other but is not initialised with it: until the command
/// announces it (`createdAdHoc`), subscribes to its events and initialises it (`initialize`), it
/// stays disabled, hidden and without validation, and an enabled one holds back the commit.
class KV_API TableCommandInput : public CommandInputGroupBase {
    KR_INTERFACE(Kv::TableCommandInput, CommandInputGroupBase)

public:
    /// The row of the toolbar children.
    static constexpr int toolbarRow = 100000;

    /// The payload of the item notifications.
    struct TableItemInfo {
        int row;
        int column;
        CommandInputBase* input;
    };

    /// Interpreted by the user interface; the table only keeps it.
    enum EToolbarAllignmentStyle : int { eDefaultToolbarAllignment = 0 };

    /// How a selection click changes the selected rows or columns.
    enum ETableSelectionMode : int { eReplaceSelection = 0, eToggleSelection = 1, eRangeSelection = 2 };

    static TableCommandInput* make(CommandInputSet* set, std::uint8_t id, Info* info);
    Kr::UniqueString* factoryId() const override;

    // --- Placing and removing children -------------------------------------------------------

    /// Places the input anchored at (row, column). The column-input mark stays as given until the
    /// caller clears it. A null input only stores the mark.
    void addCommandInput(CommandInputBase* input, int row, int column, int rowSpan = 1, int columnSpan = 1,
                         bool isColumnInput = false);
    /// Appends the input to the toolbar row; a null input still uses up a toolbar index.
    void addToolbarCommandInput(CommandInputBase* input, bool groupInitialized);
    /// Removes and destroys the child anchored exactly there; false when there is none.
    bool removeCommandInput(int row, int column);
    /// Removes the children anchored in the row (destroying them unless `destroy` is 0.0) and moves
    /// the rows below up. A row that anchors no child leaves the grid untouched and answers false.
    bool removeRow(int row, double destroy);
    /// Removes and destroys the children anchored in the column and moves later columns left; only
    /// for column-wise tables. A column that anchors no child leaves the grid untouched.
    bool removeColumn(int column);
    /// Empties the grid, destroying every child placed in it; toolbar children stay.
    void clear();

    // --- Finding children ---------------------------------------------------------------------

    /// How often a placed child's place has changed: moved, reordered, removed or placed again.
    /// Placing a new child elsewhere does not count, so an unchanged count says that every child
    /// placed before is where it was.
    std::uint64_t placementChanges() const;
    /// False, leaving the outputs untouched, for an input without position.
    bool position(const CommandInputBase* input, int& row, int& column, int& rowSpan, int& columnSpan) const;
    /// The child anchored exactly at the cell; a cell only covered by a span answers null.
    CommandInputBase* commandInput(int row, int column) const;
    CommandInputBase* getCommandInputFromRowColIdx(int row, int column) const;
    /// The first group item whose placed rectangle intersects the given one.
    CommandInputBase* findOverlapAtPosition(int row, int column, int rowSpan, int columnSpan) const;

    // --- Shape and settings -------------------------------------------------------------------

    int rows() const;
    int columns() const;
    int lastRow() const;
    int lastColumn() const;
    int fixedRows() const;
    void fixedRows(int value);
    int fixedCols() const;
    void fixedCols(int value);
    int titleRow() const;
    void titleRow(int value);
    EToolbarAllignmentStyle toolbarAllignmentStyle() const;
    void toolbarAllignmentStyle(EToolbarAllignmentStyle value);
    bool isColumnInputs() const;
    void isColumnInputs(bool value);
    bool isAddGroupItemsRowColumnWise() const;
    void isAddGroupItemsRowColumnWise(bool value);
    bool supportsColumnWiseInputs() const { return m_supportsColumnWiseInputs; }
    void supportsColumnWiseInputs(bool value) { m_supportsColumnWiseInputs = value; }
    void forceShowCommandInputsOnShow(bool value) { m_forceShowCommandInputsOnShow = value; }

    /// Links kept for the table wrapper; the table never follows them.
    TableCommandInput* parentTableCI() const;
    void parentTableCI(TableCommandInput* parent);
    std::vector<TableCommandInput*> childTableCI() const;
    /// Appends, without a test for repeats.
    void childTableCI(TableCommandInput* child);

    // --- Current cell -------------------------------------------------------------------------

    int currentRow() const;
    /// With row multi-selection on and no row selected, also selects the row.
    void currentRow(int row);
    int currentCol() const;
    void currentCol(int column);

    // --- Selection and reordering -------------------------------------------------------------

    /// A click on a row; it always clears the column selection first.
    void addRemoveSelectedRow(int row, ETableSelectionMode mode);
    /// A click on a column; below the fixed columns it changes nothing at all.
    void addRemoveSelectedCol(int column, ETableSelectionMode mode);
    std::vector<int> selectedRows() const;
    /// Replaces the selection unchecked; writes the rows line while recording unless told not to.
    void selectedRows(const std::vector<int>& rows, bool noTranscript, bool notify);
    std::vector<int> selectedCols() const;
    /// Replaces the selection unchecked; writes the columns line whenever recording.
    void selectedCols(const std::vector<int>& columns, bool notify);
    void clearSelectedRows();
    void clearSelectedCols();
    /// Asks the user interface to clear what it shows as selected; neither list changes.
    void clearSelection();
    bool isRowMultiSelectable() const;
    void isRowMultiSelectable(bool on);
    bool isColumnMultiSelectable() const;
    void isColumnMultiSelectable(bool on);
    /// For each new place after the fixed rows, the old index (counted from the first non-fixed
    /// row) of the row that moves there. Rows the order does not name stay where they are.
    void rearrangeRows(const std::vector<unsigned int>& order);
    void rearrangeColumns(const std::vector<unsigned int>& order);

    // --- Presentation requests ----------------------------------------------------------------

    bool tableColumnHeaderVisible() const { return m_tableColumnHeaderVisible; }
    void tableColumnHeaderVisible(bool value) { m_tableColumnHeaderVisible.set(value); }
    bool highLightColumnHeaders() const;
    void highLightColumnHeaders(bool value);
    const std::set<int>& borderHighlightCols() const;
    void borderHighlightCols(const std::set<int>& columns);
    void clearBorderHighlightCols();
    int scrollToRow() const;
    /// A repeated request notifies -1 first, so that the view scrolls again.
    void scrollToRow(int row);
    int scrollToColumn() const;
    void scrollToColumn(int column);
    /// Stores only inside the stored widths; notifies on request in any case.
    void updateColumnWidth(int column, int width, bool notify);
    void updateColumnWidths(const std::vector<int>& widths);
    std::vector<int> getColumnWidths() const;
    void calculateWidthsForResizedColumns(const std::vector<int>& widths, bool first, bool second);
    void updateIdxVsLongestStringMap(const std::unordered_map<int, std::wstring>& map);
    std::unordered_map<int, std::wstring> getIdxVsLongestStringMap() const;
    /// The table keeps the pointers and neither makes nor frees the items.
    void tableHeaderContextMenuItems(std::vector<MarkingMenuItem*>& items);
    std::vector<MarkingMenuItem*> tableHeaderContextMenuItems() const { return m_tableHeaderContextMenuItems; }

    // --- Notifications ------------------------------------------------------------------------

    NotificationField<TableItemInfo> itemRemovedNotification;
    NotificationField<int> columnRemovedNotification;
    NotificationField<int> rowRemovedNotification;
    NotificationField<int> currentRowNotification;
    NotificationField<int> currentColNotification;
    NotificationField<std::vector<int>> selectedRowsNotification;
    NotificationField<bool> selectedRowsClearedNotification;
    NotificationField<std::vector<int>> selectedColsNotification;
    NotificationField<bool> selectedColsClearedNotification;
    NotificationField<bool> isRowMultiSelectableNotification;
    NotificationField<bool> isColumnMultiSelectableNotification;
    NotificationField<TableItemInfo> itemAddedNotification;
    NotificationField<std::vector<int>, bool, bool> resizedColumnWidthsNotification;
    NotificationField<std::set<int>> borderHighlightColsNotification;
    NotificationField<bool> highLightColumnHeadersNotification;
    NotificationField<bool> borderHighlightColsClearedNotification;
    NotificationField<bool> tableColumnHeaderVisibleNotification;
    NotificationField<std::vector<MarkingMenuItem*>&> tableHeaderContextMenuItemsNotification;
    /// Fired with null when the table goes, so that a wrapper watching it lets go.
    NotificationField<TableCIWrapper*> tableCIWrapperNotification;
    NotificationField<int> scrollToRowNotification;
    NotificationField<int> scrollToColumnNotification;
    NotificationField<bool> clearSelectionNotification;
    NotificationField<std::vector<int>> columnWidthsNotification;
    NotificationField<bool> idxVsLongestStringMapNotification;
    NotificationField<std::vector<unsigned int>> columnsRearrangedNotification;
    NotificationField<std::vector<unsigned int>> rowsRearrangedNotification;

protected:
    TableCommandInput(CommandInputSet* set, std::uint8_t id, Info* info);
    /// Announces null to `tableCIWrapperNotification`; the group base then destroys the children.
    ~TableCommandInput() override;

    void onChanged() override {}
    void onEnd() override {}
    void onCreateTranscriptEntry(std::wstring&) override {}
    void onValidate() override;
    void onShow() override;
    void onHide() override;
    void onPostAddGroupItem(CommandInputBase* input) override;
    void onPostRemoveGroupItem(CommandInputBase* input) override;

private:
    friend class TableCommandInputImpl;

    /// Tells each cell held when the walk starts and still held when its turn comes.
    void tellCells(const std::function<void(CommandInputBase*)>& tell);

    std::unique_ptr<TableCommandInputImpl> m_impl;
    bool m_forceShowCommandInputsOnShow = true;
    bool m_supportsColumnWiseInputs = false;
    NotifiedValue<bool> m_tableColumnHeaderVisible;
    std::vector<MarkingMenuItem*> m_tableHeaderContextMenuItems;
};

} // namespace Kv
