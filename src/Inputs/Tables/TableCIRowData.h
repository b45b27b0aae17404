#pragma once

#include "Common/CompanionClassFactory.h"
#include "Common/Export.h"
#include "Common/StateChangeNotifyUtil.h"
#include "Foundation/Object.h"
#include "Foundation/RefCounted.h"
#include "Inputs/Tables/TableRowInputs.h"
#include "Model/Selections/Selection.h"

#include <memory>
#include <vector>

namespace Kr {
struct TableProperty;
} // namespace Kr

namespace Kv {

class CommandInputBase;
class CommandInputEvent;
class CommandInputEventSite;
class CommandInputSet;
class TableCIRowData;
class TableCIWrapper;

using CompanionClassFactoryForTableCIRowData = CompanionClassFactoryFor<TableCIRowData>;

/// One row of a table wrapper: the inputs shown in one table row, which the derived class creates
/// in its hooks and places with `addCommandInput`. The input set owns the inputs; the row only
/// lists them. The row points back to its wrapper until the wrapper lets it go (removal or the
/// wrapper's destruction), after which `getTable` is null.
class KV_API TableCIRowData : public ScNotifier {
    KR_INTERFACE_ROOT(Kv::TableCIRowData)

public:
    enum RowActivationReason : int {
        eCellClicked = 0,
        eRowAdded = 1,
        eRowRemoved = 2,
        eRowInputEvent = 3,
        eActivatedByWrapper = 4,
    };
    using RowEventHandledStatus = int;
    static constexpr RowEventHandledStatus eRowValueChanged = 3;

    TableCIRowData(const TableCIRowData& other);
    ~TableCIRowData() override;

    TableCIWrapper* getTable() const { return m_table; }
    /// Lives as long as the row and follows every change of its inputs. A row of one input lists it
    /// without a vector until this is first asked for.
    const std::vector<CommandInputBase*>& getRowCommandInputs() const { return m_inputs.vector(); }
    /// Null without a wrapper or without a table.
    CommandInputSet* getTableCommandCIInputSet() const;
    /// The table row of the first input; -1 without a wrapper or without inputs.
    int datarow() const;
    bool isCurrentActiveRow() const;
    /// True when the event's input, or the clicked cell's input, is one of the row's inputs;
    /// otherwise the derived class decides.
    bool canHandleCommandInputEvent(CommandInputEvent* event);
    /// Reorders the inputs after the fixed columns; an order that is not a permutation of the
    /// wrapper's columns changes nothing.
    void rearrangeRowDataCommandInputs(const std::vector<unsigned int>& order);

    bool isDeleteableRow() const { return m_deletable; }
    void setDeletableRow(bool value) { m_deletable = value; }
    bool canDeleteRow() const { return m_removable; }
    void setCanDeleteRow(bool value) { m_removable = value; }

    virtual std::vector<Kr::StrongRef<Kr::Selection>> getRowSelections() = 0;
    virtual void updateRowData(const Kr::TableProperty&) {}
    virtual void onCreateRowDataCommandInputs(int currentRow, const TableCIRowData* templateRow);
    virtual void onCreateRowDataCommandInputs(int currentRow) = 0;
    virtual void onRowCommandInputValueChanged(CommandInputEvent* event) = 0;
    virtual void onActivateRow(RowActivationReason reason) = 0;
    virtual void onDeactivateRow() = 0;
    virtual void onCleanupBeforeRemoval() = 0;
    virtual bool onCanHandleCommandInputEvent(CommandInputEvent* event) = 0;
    virtual RowEventHandledStatus onHandleRowCommandInputEvent(CommandInputEvent* event) = 0;

protected:
    explicit TableCIRowData(TableCIWrapper* table);

    virtual bool isRowClickedEventNeededForTranscriptReplay() const { return m_transcriptFlag; }
    void setRowClickedEventNeededForTranscriptReplay(bool value) { m_transcriptFlag = value; }

    std::vector<std::shared_ptr<TableCIRowData>> getAllRowsData() const;
    /// Places the input in the wrapper's table (when there is one), lists it, and subscribes the
    /// site (by default the command of the table's input set) to its events.
    void addCommandInput(CommandInputBase* input, int row, int column, bool subscribe, CommandInputEventSite* site,
                         int columnSpan, bool isColumnInput);
    void enableSelectionInput();
    /// The wrapper's next row name number; `rowCount` receives the wrapper's row count.
    int nextUniqueRowNameIndex(int& rowCount);

private:
    friend class TableCIRowColumnModel;
    friend class TableCIWrapper;

    bool activateRow(RowActivationReason reason);
    bool deactivateRow();
    void cleanupBeforeRemoval(bool removeSelections);
    virtual RowEventHandledStatus handleRowCommandInputEvent(CommandInputEvent* event);
    bool listsInput(const CommandInputBase* input) const;

    // The flags first: they fit in the space the base leaves at its end, so that a row, made for
    // every line of a table, stays a size smaller.
    bool m_deletable = true;
    bool m_removable = true;
    bool m_further = true;
    bool m_transcriptFlag = true;
    TableCIWrapper* m_table;
    TableRowInputs m_inputs;
};

/// One data column of a column-wise table wrapper: one input per table row, in row order.
class KV_API TableCIColumnData {
public:
    TableCIColumnData(const TableCIColumnData&) = default;
    TableCIColumnData& operator=(const TableCIColumnData&) = default;
    virtual ~TableCIColumnData();

    TableCIWrapper* getTable() const { return m_table; }
    bool isDeleteableColumn() const { return m_deletable; }
    void setDeletableColumn(bool value) { m_deletable = value; }

    virtual void updateColumnData(const Kr::TableProperty&) {}
    virtual void onCreateColumnDataCommandInputs(int columnNumber) = 0;
    virtual void onCleanupBeforeRemoval() = 0;

protected:
    explicit TableCIColumnData(TableCIWrapper* table);

    const std::vector<CommandInputBase*>& getColumnCommandInputs() const { return m_inputs; }
    void addColumnCommandInput(CommandInputBase* input, int row, int column, bool subscribe,
                               CommandInputEventSite* site, bool isColumnInput);
    /// The table column of the first input; -1 without a wrapper or without inputs.
    int dataColumn() const;
    int getColumnsCount() const;
    std::vector<std::shared_ptr<TableCIColumnData>> getAllColumnsData() const;
    CommandInputSet* getTableCommandCIInputSet() const;
    /// Reorders the inputs after the fixed rows; an order that is not a permutation of the
    /// wrapper's non-fixed rows changes nothing.
    void rearrangeColumnDataCommandInputs(const std::vector<unsigned int>& order);

private:
    friend class TableCIRowColumnModel;
    friend class TableCIWrapper;

    bool canHandleCommandInputEvent(CommandInputEvent* event) const;
    void cleanupBeforeRemoval(bool) { onCleanupBeforeRemoval(); }

    TableCIWrapper* m_table;
    std::vector<CommandInputBase*> m_inputs;
    bool m_deletable = true;
};

} // namespace Kv
