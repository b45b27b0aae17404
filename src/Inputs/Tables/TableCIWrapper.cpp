#include "Inputs/Tables/TableCIWrapper.h"

#include "Common/CompanionClassFactoryImpl.h"
#include "Common/Info/Info.h"
#include "Common/Info/LocalizedString.h"
#include "Common/Info/ToolTipInfo.h"
#include "Common/Resources/Resources.h"
#include "Foundation/AppLog.h"
#include "Inputs/Choices/ButtonCommandInput.h"
#include "Inputs/CommandInputEvents.h"
#include "Inputs/CommandInputSet.h"
#include "Inputs/Groups/CommandInputGroup.h"
#include "Inputs/Selection/SelectionCommandInput.h"
#include "Inputs/Tables/TableCommandInput.h"
#include "Inputs/Tables/TableCommandInputUIData.h"
#include "Inputs/Tables/TableOrder.h"
#include "Inputs/Text/StringCommandInput.h"
#include "Inputs/Text/StringCommandInputUIData.h"
#include "Inputs/Values/RealValueCommandInput.h"
#include "Model/Selections/Selection.h"
#include "Model/Selections/SelectionSet.h"

#include <algorithm>

KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::TableCIWrapper);

namespace Kv {

const std::wstring& tableTextInput()
{
    static const std::wstring text = localizedString("TableTextInput", "Click Add Button");
    return text;
}

namespace {

constexpr std::int64_t controlModifier = 0x04000000;
constexpr std::int64_t shiftModifier = 0x02000000;
constexpr CommandInputGroup::EGroupBehaviour tableGroupBehaviour = static_cast<CommandInputGroup::EGroupBehaviour>(
    CommandInputGroup::eGroupSelected | CommandInputGroup::eGroupTableWrapper);

ToolTipInfo tooltipOf(const std::wstring& text)
{
    return ToolTipInfo(text, L"", nullptr, "", ToolTipFormatAuto);
}

Info* describe(const wchar_t* key, const std::wstring& name, Kr::ImageSetResource* icon = nullptr)
{
    return new Info(key, name, icon);
}

Info* describe(const wchar_t* key, const std::wstring& name, const std::wstring& tooltip,
               Kr::ImageSetResource* icon = nullptr)
{
    return new Info(key, name, icon, tooltipOf(tooltip));
}

// The default descriptors, each built once on first use and kept until unload.
Info* defaultTableInfo()
{
    static Info* const info = describe(L"infoTable", localizedString("TableCIWrapper", "TableCIWrapper"));
    return info;
}
Info* defaultGroupInfo()
{
    static Info* const info = describe(L"TalvexTableGroup", localizedString("TalvexTableGroup", ""));
    return info;
}
Info* defaultAddInfo()
{
    static Info* const info = describe(L"AddTCIRow", localizedString("AddTCI", "Add"),
                                       localizedString("AddTableButton", "Add new selection"), Resources::AddButton());
    return info;
}
Info* defaultRemoveInfo()
{
    static Info* const info =
        describe(L"RemoveTCIRow", localizedString("RemoveTCI", "Remove"),
                 localizedString("RemoveTableButton", "Remove Selection"), Resources::RemoveButton());
    return info;
}
Info* defaultRowCountInfo()
{
    static Info* const info = describe(L"AddTIRowCount", localizedString("AddDCTIRowCount", "Add Row Count"),
                                       localizedString("AddRowCount", "Add Row Count"));
    return info;
}
Info* defaultRowCountLabelInfo()
{
    static Info* const info = describe(L"AddTIRowCountLabel", localizedString("AddDCTIRowCountLabel", "Add Rows"),
                                       localizedString("AddRowCountLabel", "Add Rows"));
    return info;
}
Info* defaultMoveRowUpInfo()
{
    static Info* const info = describe(L"AddTCIMoveRowUp", localizedString("AddTCIRowMoveUp", "Move Up"),
                                       localizedString("TCIMoveRowUp", "Move Up"), Resources::MoveRowUpButton());
    return info;
}
Info* defaultMoveRowDownInfo()
{
    static Info* const info = describe(L"AddTCIMoveRowDown", localizedString("AddTCIRowMoveDown", "Move Down"),
                                       localizedString("TCIMoveRowDown", "Move Down"), Resources::MoveRowDownButton());
    return info;
}
Info* defaultMoveColumnLeftInfo()
{
    static Info* const info =
        describe(L"AddTCIMoveColumnLeft", localizedString("AddTCIColumnMoveLeft", "Move Left"),
                 localizedString("TCIMoveColumnLeft", "Move Left"), Resources::MoveColumnLeftButton());
    return info;
}
Info* defaultMoveColumnRightInfo()
{
    static Info* const info =
        describe(L"AddTCIMoveColumnRight", localizedString("AddTCIColumnMoveRight", "Move Right"),
                 localizedString("TCIMoveColumnRight", "Move Right"), Resources::MoveColumnRightButton());
    return info;
}
Info* defaultSeparatorInfo()
{
    static Info* const info = describe(L"TCIVSeparatorBtnInfo", localizedString("TCIVSeparatorBtnInfo", ""),
                                       localizedString("TCIVSepResource", ""), Resources::VerticalSeparatorButton());
    return info;
}
Info* defaultTextInputInfo()
{
    static Info* const info = describe(L"TableTextInput", tableTextInput(), tableTextInput());
    return info;
}

Info* orDefault(Info* given, Info* (*fallback)())
{
    return given ? given : fallback();
}

ButtonCommandInput* makeToolbarButton(CommandInputSet* set, TableCommandInput* table, std::uint8_t id, Info* info,
                                      const wchar_t* resource)
{
    auto* button = ButtonCommandInput::make(set, id, info);
    if (!button)
        return nullptr;
    table->addToolbarCommandInput(button, false);
    button->resourceId(resource);
    return button;
}

// The selections that the associated selection input stands for, groups taken whole when they
// are selections themselves.
Kr::SelectionList flattenedSelections(const SelectionCommandInput& input)
{
    Kr::SelectionList flattened;
    for (const auto& selection : input.value().selections()) {
        if (!selection)
            continue;
        if (const auto* group = dynamic_cast<const Kr::GroupSelection*>(selection.get());
            group && selection->compare(*group) != 0) {
            for (const auto& member : group->members())
                if (member)
                    flattened.push_back(member);
            continue;
        }
        flattened.push_back(selection);
    }
    return flattened;
}

} // namespace

TableCIWrapper::TableCIWrapper(CommandInputSet* set, bool addButton, bool removeButton, bool makeGroup,
                               const std::wstring& groupName, Info* tableInfo, Info* addInfo, Info* removeInfo,
                               bool supportsColumnWise, bool, bool, Info*, Info*, Info* groupInfo, bool rowCount,
                               Info* rowCountInfo, Info* rowCountLabelInfo, bool moveRows, bool moveColumns,
                               Info* moveRowUpInfo, Info* moveRowDownInfo, Info* moveColumnLeftInfo,
                               Info* moveColumnRightInfo, bool textInput, Info* textInputInfo)
{
    if (makeGroup) {
        // Each group names itself: a copy of the default descriptor, owned by the group.
        Info* info = groupInfo;
        if (!info) {
            info = new Info(*defaultGroupInfo());
            info->name(groupName);
            info->markAsNeedingDeletion(true);
        }
        m_tableGroup = CommandInputGroup::makeGroup(set, eGroupId, info, tableGroupBehaviour);
        if (m_tableGroup)
            m_tableGroup->tableWrapperNotification->notify(this);
    }

    m_tableCI = TableCommandInput::make(set, eTableId, orDefault(tableInfo, defaultTableInfo));
    if (!m_tableCI)
        return;
    watchTable();
    if (auto uiData = TableCommandInputUIData::make(m_tableCI)) {
        uiData->hasGrid(false);
        uiData->minimumVisibleRows(3);
        uiData->maximumVisibleRows(4);
    }
    m_tableCI->supportsColumnWiseInputs(supportsColumnWise);

    set->setIsActiveInputInGroup();
    if (addButton) {
        if (rowCount) {
            if (!moveRows) {
                m_rowCountLabel = StringCommandInput::make(set, eRowCountLabelId,
                                                           orDefault(rowCountLabelInfo, defaultRowCountLabelInfo));
                if (m_rowCountLabel) {
                    m_rowCountLabel->readOnly(true);
                    m_tableCI->addToolbarCommandInput(m_rowCountLabel, false);
                }
            }
            m_rowCountValue = RealValueCommandInput::make(set, eRowCountValueId,
                                                          orDefault(rowCountInfo, defaultRowCountInfo), nullptr, true);
            if (m_rowCountValue) {
                m_rowCountValue->setUseManipulator(false);
                m_rowCountValue->wantsMRU(false);
                m_tableCI->addToolbarCommandInput(m_rowCountValue, false);
            }
        }
        m_addButton = makeToolbarButton(set, m_tableCI, eAddId, orDefault(addInfo, defaultAddInfo), L"Add");
    }
    if (removeButton)
        m_removeButton =
            makeToolbarButton(set, m_tableCI, eRemoveId, orDefault(removeInfo, defaultRemoveInfo), L"Remove");
    if (moveRows) {
        m_separator = ButtonCommandInput::make(set, eSeparatorId, defaultSeparatorInfo());
        if (m_separator) {
            m_separator->disable();
            m_separator->resourceId(L"VSeparator");
            m_tableCI->addToolbarCommandInput(m_separator, false);
        }
        m_moveRowUpButton =
            makeToolbarButton(set, m_tableCI, eMoveRowUpId, orDefault(moveRowUpInfo, defaultMoveRowUpInfo), L"MoveUp");
        m_moveRowDownButton = makeToolbarButton(set, m_tableCI, eMoveRowDownId,
                                                orDefault(moveRowDownInfo, defaultMoveRowDownInfo), L"MoveDown");
    }
    if (moveColumns) {
        m_moveColumnLeftButton = makeToolbarButton(
            set, m_tableCI, eMoveColumnLeftId, orDefault(moveColumnLeftInfo, defaultMoveColumnLeftInfo), L"MoveLeft");
        m_moveColumnRightButton =
            makeToolbarButton(set, m_tableCI, eMoveColumnRightId,
                              orDefault(moveColumnRightInfo, defaultMoveColumnRightInfo), L"MoveRight");
    }
    if (textInput) {
        m_textInput = StringCommandInput::make(set, eTextInputId, orDefault(textInputInfo, defaultTextInputInfo));
        if (m_textInput) {
            m_tableCI->addToolbarCommandInput(m_textInput, false);
            if (auto uiData = StringCommandInputUIData::make(m_textInput))
                uiData->textFormat(static_cast<StringCommandInputUIData::ETextFormatDI>(1));
            m_textInput->value(std::wstring());
            m_textInput->readOnly(true);
            m_textInput->selectionDependant(false);
        }
    }
    set->resetIsActiveInputInGroup();

    if (m_tableGroup)
        m_tableGroup->addGroupItem(m_tableCI, false, -1);
    queueCompanionCreation<TableCIWrapper>();
}

TableCIWrapper::TableCIWrapper(const TableCIWrapper& other)
    : ScNotifier(other)
    , commandInputEventNotification(other.commandInputEventNotification)
    , rowDataNotification(other.rowDataNotification)
    , m_tableGroup(other.m_tableGroup)
    , m_selectionInput(other.m_selectionInput)
    , m_addMode(other.m_addMode)
    , m_tableRowDatas(other.m_tableRowDatas)
    , m_tableColumnDatas(other.m_tableColumnDatas)
    , m_childTables(other.m_childTables)
    , m_parentTable(other.m_parentTable)
    , m_rowNameIndex(other.m_rowNameIndex)
    , m_tableCI(other.m_tableCI)
    , m_addButton(other.m_addButton)
    , m_removeButton(other.m_removeButton)
    , m_rowCountValue(other.m_rowCountValue)
    , m_rowCountLabel(other.m_rowCountLabel)
    , m_moveRowUpButton(other.m_moveRowUpButton)
    , m_moveRowDownButton(other.m_moveRowDownButton)
    , m_moveColumnLeftButton(other.m_moveColumnLeftButton)
    , m_moveColumnRightButton(other.m_moveColumnRightButton)
    , m_separator(other.m_separator)
    , m_textInput(other.m_textInput)
{
    // The copy points to the same table and must let go of it as well when it goes.
    watchTable();
}

void TableCIWrapper::watchTable()
{
    if (m_tableCI)
        m_tableCI->tableCIWrapperNotification->subscribe(this, [this](TableCIWrapper* wrapper) {
            if (!wrapper)
                forgetDestroyedTable();
        });
}

void TableCIWrapper::forgetDestroyedTable()
{
    // The toolbar inputs are the table's children and go with it.
    m_tableCI = nullptr;
    m_addButton = m_removeButton = m_moveRowUpButton = m_moveRowDownButton = nullptr;
    m_moveColumnLeftButton = m_moveColumnRightButton = m_separator = nullptr;
    m_rowCountValue = nullptr;
    m_rowCountLabel = m_textInput = nullptr;
    m_addMode = false;
}

void TableCIWrapper::clearTableCIValue()
{
    if (m_tableCI)
        m_tableCI->tableCIWrapperNotification->unsubscribe(this);
    m_tableCI = nullptr;
}

TableCIWrapper::~TableCIWrapper()
{
    if (m_tableCI)
        m_tableCI->tableCIWrapperNotification->unsubscribe(this);
    removeTableReferenceFromRowDatas();
    for (auto& [number, column] : m_tableColumnDatas)
        if (column && column->m_table == this)
            column->m_table = nullptr;
}

void TableCIWrapper::removeTableReferenceFromRowDatas()
{
    for (auto& [number, row] : m_tableRowDatas)
        if (row && row->m_table == this)
            row->m_table = nullptr;
}

// --- Accessors ---------------------------------------------------------------------------------

CommandInputSet* TableCIWrapper::getTableCommandCIInputSet() const
{
    return m_tableCI ? m_tableCI->commandInputSet() : nullptr;
}

void TableCIWrapper::enableSelectionInput()
{
    if (m_selectionInput)
        m_selectionInput->enable();
}

std::vector<std::shared_ptr<TableCIRowData>> TableCIWrapper::getAllRowsData() const
{
    std::vector<std::shared_ptr<TableCIRowData>> rows;
    rows.reserve(m_tableRowDatas.size());
    for (const auto& pair : m_tableRowDatas)
        rows.push_back(pair.second);
    return rows;
}

std::vector<std::shared_ptr<TableCIColumnData>> TableCIWrapper::getAllColumnsData() const
{
    std::vector<std::shared_ptr<TableCIColumnData>> columns;
    columns.reserve(m_tableColumnDatas.size());
    for (const auto& pair : m_tableColumnDatas)
        columns.push_back(pair.second);
    return columns;
}

std::shared_ptr<TableCIRowData> TableCIWrapper::rowData(int number) const
{
    if (!m_tableCI)
        return nullptr;
    for (const auto& [n, row] : m_tableRowDatas)
        if (n == number)
            return row;
    return nullptr;
}

std::shared_ptr<TableCIColumnData> TableCIWrapper::colData(int number) const
{
    if (!m_tableCI)
        return nullptr;
    for (const auto& [n, column] : m_tableColumnDatas)
        if (n == number)
            return column;
    return nullptr;
}

int TableCIWrapper::getRowIndex(const std::shared_ptr<TableCIRowData>& row) const
{
    if (!m_tableCI)
        return -1;
    for (const auto& [n, listed] : m_tableRowDatas)
        if (listed == row)
            return n;
    return -1;
}

int TableCIWrapper::getColIndex(const std::shared_ptr<TableCIColumnData>& column) const
{
    if (!m_tableCI)
        return -1;
    for (const auto& [n, listed] : m_tableColumnDatas)
        if (listed == column)
            return n;
    return -1;
}

std::shared_ptr<TableCIRowData> TableCIWrapper::getCurrentRowData() const
{
    if (!m_tableCI)
        return nullptr;
    const int current = m_tableCI->currentRow();
    const bool fresh = rowNumbersFresh();
    for (const auto& [n, row] : m_tableRowDatas)
        if (row && (fresh ? n : row->datarow()) == current)
            return row;
    return nullptr;
}

bool TableCIWrapper::rowNumbersFresh() const
{
    return m_tableCI && m_tableCI == m_numberedTable && m_tableCI->placementChanges() == m_numberedAtChanges;
}

std::shared_ptr<TableCIColumnData> TableCIWrapper::getCurrentColData() const
{
    if (!m_tableCI)
        return nullptr;
    const int current = m_tableCI->currentCol();
    for (const auto& [n, column] : m_tableColumnDatas)
        if (column && column->dataColumn() == current)
            return column;
    return nullptr;
}

int TableCIWrapper::getActiveRowIndex() const
{
    return m_tableCI ? m_tableCI->currentRow() : -1;
}

int TableCIWrapper::currentCol() const
{
    return m_tableCI ? m_tableCI->currentCol() : -1;
}

void TableCIWrapper::resetTableToDefaultIndex()
{
    if (m_tableCI)
        m_tableCI->currentRow(-1);
}

// --- Forwarding --------------------------------------------------------------------------------

int TableCIWrapper::fixedRows() const
{
    return m_tableCI ? m_tableCI->fixedRows() : 0;
}

void TableCIWrapper::fixedRows(int value)
{
    if (m_tableCI)
        m_tableCI->fixedRows(value);
}

int TableCIWrapper::fixedCols() const
{
    return m_tableCI ? m_tableCI->fixedCols() : 0;
}

void TableCIWrapper::fixedCols(int value)
{
    if (m_tableCI)
        m_tableCI->fixedCols(value);
}

bool TableCIWrapper::isRowMultiSelectable() const
{
    return m_tableCI && m_tableCI->isRowMultiSelectable();
}

void TableCIWrapper::isRowMultiSelectable(bool value)
{
    if (m_tableCI)
        m_tableCI->isRowMultiSelectable(value);
}

bool TableCIWrapper::isColumnMultiSelectable() const
{
    return m_tableCI && m_tableCI->isColumnMultiSelectable();
}

void TableCIWrapper::isColumnMultiSelectable(bool value)
{
    if (m_tableCI)
        m_tableCI->isColumnMultiSelectable(value);
}

bool TableCIWrapper::supportsColumnWiseInputs() const
{
    if (!m_tableCI) {
        Kr::bugAlertInternal("false", "Kv::TableCIWrapper::supportsColumnWiseInputs", __FILE__, __LINE__);
        return false;
    }
    return m_tableCI->supportsColumnWiseInputs();
}

void TableCIWrapper::supportsColumnWiseInputs(bool value)
{
    if (!m_tableCI) {
        Kr::bugAlertInternal("false", "Kv::TableCIWrapper::supportsColumnWiseInputs", __FILE__, __LINE__);
        return;
    }
    m_tableCI->supportsColumnWiseInputs(value);
}

std::vector<int> TableCIWrapper::selectedRows() const
{
    return m_tableCI ? m_tableCI->selectedRows() : std::vector<int>();
}

std::vector<int> TableCIWrapper::selectedCols() const
{
    return m_tableCI ? m_tableCI->selectedCols() : std::vector<int>();
}

void TableCIWrapper::clearSelectedRows()
{
    if (m_tableCI)
        m_tableCI->clearSelectedRows();
}

void TableCIWrapper::clearSelectedCols()
{
    if (m_tableCI)
        m_tableCI->clearSelectedCols();
}

void TableCIWrapper::scrollToRow(int row)
{
    if (m_tableCI)
        m_tableCI->scrollToRow(row);
}

void TableCIWrapper::scrollToColumn(int column)
{
    if (m_tableCI)
        m_tableCI->scrollToColumn(column);
}

void TableCIWrapper::maximumVisibleRows(unsigned int rows)
{
    if (m_tableCI)
        TableCommandInputUIData::make(m_tableCI)->maximumVisibleRows(static_cast<int>(rows));
}

void TableCIWrapper::minimumRows(unsigned int rows)
{
    if (m_tableCI)
        TableCommandInputUIData::make(m_tableCI)->minimumVisibleRows(static_cast<int>(rows));
}

void TableCIWrapper::needHorizontalScroll(bool value)
{
    if (m_tableCI)
        TableCommandInputUIData::make(m_tableCI)->needHorizontalScroll(value);
}

void TableCIWrapper::topMargin(int value)
{
    if (m_tableCI)
        TableCommandInputUIData::make(m_tableCI)->topMargin(value);
}

void TableCIWrapper::columnWidthRatio(const std::string& ratio)
{
    if (m_tableCI)
        TableCommandInputUIData::make(m_tableCI)->columnWidthRatio(ratio);
}

bool TableCIWrapper::isAddButtonInput(const CommandInputBase* input) const
{
    return input && input == m_addButton;
}

bool TableCIWrapper::isRemoveButtonInput(const CommandInputBase* input) const
{
    return input && input == m_removeButton;
}

bool TableCIWrapper::isToolbarButton(const CommandInputBase* input) const
{
    if (!input)
        return false;
    return input == m_addButton || input == m_removeButton || input == m_tableCI || input == m_moveRowUpButton
        || input == m_moveRowDownButton || input == m_moveColumnLeftButton || input == m_moveColumnRightButton;
}

void TableCIWrapper::enableTextInput(bool enable)
{
    if (!m_textInput)
        return;
    if (enable) {
        m_textInput->enable();
        m_textInput->show(true);
    } else {
        m_textInput->disable();
        m_textInput->hide();
    }
}

void TableCIWrapper::updateTextInput(std::wstring text)
{
    if (m_textInput)
        m_textInput->value(text);
}

void TableCIWrapper::parentTable(TableCIWrapper* parent)
{
    if (m_parentTable.get() || !parent)
        return;
    m_parentTable = linkTo(parent);
    // Drops only the parent's children that are gone.
    parent->removeParentChildRelation(nullptr);
    auto& siblings = parent->m_childTables;
    if (std::any_of(siblings.begin(), siblings.end(), [this](const WrapperLink& link) { return link.get() == this; }))
        return;
    siblings.push_back(linkTo(this));
    if (parent->m_tableCI && m_tableCI) {
        m_tableCI->parentTableCI(parent->m_tableCI);
        parent->m_tableCI->childTableCI(m_tableCI);
    }
}

std::vector<TableCIWrapper*> TableCIWrapper::childTables() const
{
    std::vector<TableCIWrapper*> children;
    for (const WrapperLink& link : m_childTables)
        if (TableCIWrapper* child = link.get())
            children.push_back(child);
    return children;
}

void TableCIWrapper::removeParentChildRelation(TableCIWrapper* child)
{
    // Children that are gone are dropped as well.
    std::erase_if(m_childTables, [child](const WrapperLink& link) {
        TableCIWrapper* listed = link.get();
        return !listed || listed == child;
    });
}

// --- Buttons and visibility --------------------------------------------------------------------

void TableCIWrapper::enableButton(CommandInputBase* button)
{
    if (button && !button->enabled()) {
        button->enable();
        button->show(true);
    }
}

void TableCIWrapper::disableButton(CommandInputBase* button, bool hide)
{
    if (!button || !button->enabled())
        return;
    button->disable();
    if (hide)
        button->hide();
}

void TableCIWrapper::enableAddButton()
{
    enableButton(m_addButton);
}

void TableCIWrapper::enableRemoveButton()
{
    enableButton(m_removeButton);
}

void TableCIWrapper::enableAddRemoveButtons()
{
    enableAddButton();
    enableRemoveButton();
}

void TableCIWrapper::disableAddButton(bool hide)
{
    disableButton(m_addButton, hide);
}

void TableCIWrapper::disableRemoveButton(bool hide)
{
    disableButton(m_removeButton, hide);
}

void TableCIWrapper::disableAddRemoveButtons(bool hide)
{
    disableAddButton(hide);
    disableRemoveButton(hide);
}

void TableCIWrapper::exitAddMode()
{
    enableAddButton();
    m_addMode = false;
}

void TableCIWrapper::showTable()
{
    if (m_tableGroup)
        m_tableGroup->show(true);
    if (m_tableCI && !m_tableCI->enabled()) {
        m_tableCI->enable();
        m_tableCI->show(true);
        enableAddRemoveButtons();
    }
}

void TableCIWrapper::hideTable()
{
    if (m_tableGroup)
        m_tableGroup->hide();
    if (!m_tableCI)
        return;
    m_tableCI->disable();
    m_tableCI->hide();
    disableAddRemoveButtons(true);
    m_addMode = false;
}

void TableCIWrapper::disableTable()
{
    if (m_tableGroup)
        m_tableGroup->disable();
    if (!m_tableCI || !m_tableCI->enabled())
        return;
    m_tableCI->disable();
    m_tableCI->show(true);
    disableAddRemoveButtons(false);
    m_addMode = false;
}

// --- Events ------------------------------------------------------------------------------------

bool TableCIWrapper::canExitAddModeForEvent(CommandInputEvent* event)
{
    return event && event->isSameOrDerivedFrom(CommandInputValueChangeEvent::interfaceId());
}

bool TableCIWrapper::canHandleCommandInputEvent(CommandInputEvent* event)
{
    if (m_addMode && canExitAddModeForEvent(event)) {
        enableAddButton();
        m_addMode = false;
    }
    if (!event)
        return false;
    if (event->isSameOrDerivedFrom(CommandInputTableRowAddedEvent::interfaceId())
        || event->isSameOrDerivedFrom(CommandInputTableRowRemovedEvent::interfaceId())
        || event->isSameOrDerivedFrom(CommandInputTableRowActivatedEvent::interfaceId())
        || event->isSameOrDerivedFrom(CommandInputPostRowDataActivatedEvent::interfaceId()))
        return false;
    if (isToolbarButton(event->commandInput()))
        return true;
    if (m_selectionInput && event->commandInput() == m_selectionInput
        && event->isSameOrDerivedFrom(CommandInputValueChangeEvent::interfaceId()))
        return true;
    for (const auto& row : getAllRowsData())
        if (row && row->canHandleCommandInputEvent(event))
            return true;
    return false;
}

void TableCIWrapper::makeCurrent(const std::shared_ptr<TableCIRowData>& row, TableCIRowData::RowActivationReason reason,
                                 const std::shared_ptr<TableCIRowData>& previous)
{
    m_tableCI->currentRow(row->datarow());
    if (previous)
        previous->onDeactivateRow();
    row->activateRow(reason);
    onNewRowActivated(reason);
}

TableCIWrapper::TableEventHandledStatus TableCIWrapper::handleTableEvent(CommandInputEvent* event)
{
    if (!event)
        return onHandleTableEvent(event);
    if (event->isSameOrDerivedFrom(CommandInputCellClickedEvent::interfaceId()))
        return handleCellClick(event);
    if (event->isSameOrDerivedFrom(CommandInputCellDoubleClickedEvent::interfaceId()))
        return onHandleTableEvent(event);
    if (event->isSameOrDerivedFrom(CommandInputCellRightClickedEvent::interfaceId())) {
        commandInputEventNotification->notify(event);
        return {event, eNotHandled};
    }
    if (event->isSameOrDerivedFrom(CommandInputValueChangeEvent::interfaceId())) {
        const CommandInputBase* input = event->commandInput();
        if (isAddButtonInput(input)) {
            m_addMode = true;
            disableAddButton(false);
            onAddModeActivated();
            return {event, eAddModeStarted};
        }
        if (isRemoveButtonInput(input))
            return {event, handleRemoveButton(event)};
        if (m_selectionInput && input == m_selectionInput && flattenedSelections(*m_selectionInput).empty()) {
            for (const auto& row : getAllRowsData())
                if (isListed(row.get()))
                    removeRowData(row, false, true);
            event->requiresPreview(true);
            return {event, eAllRowsRemovedWithSelection};
        }
        if (m_tableCI) {
            for (const auto& row : getAllRowsData()) {
                if (!row || !row->canHandleCommandInputEvent(event))
                    continue;
                const auto current = getCurrentRowData();
                if (row != current && m_tableCI->currentRow() != row->datarow())
                    makeCurrent(row, TableCIRowData::eRowInputEvent, current);
            }
        }
    }
    return dispatchToRows(event);
}

TableCIWrapper::TableEventHandledStatus TableCIWrapper::handleCellClick(CommandInputEvent* event)
{
    auto* click = static_cast<CommandInputCellClickedEvent*>(event);
    if (!m_tableCI)
        return {event, eNotHandled};
    for (const auto& row : getAllRowsData()) {
        if (!row || !row->canHandleCommandInputEvent(event))
            continue;
        const int r = row->datarow();
        if (r == m_tableCI->titleRow() && m_tableCI->isColumnMultiSelectable()) {
            for (const auto& column : getAllColumnsData()) {
                if (!column || !column->canHandleCommandInputEvent(event))
                    continue;
                const int c = column->dataColumn();
                if (c < m_tableCI->fixedCols())
                    return {event, eNotHandled};
                updateSelectedRowsCols(c, click->modifiers(), false);
                if (column != getCurrentColData() && m_tableCI->currentCol() != c) {
                    m_tableCI->currentCol(c);
                    return {event, eNotHandled};
                }
            }
            return {event, eNotHandled};
        }
        clearSelectedCols();
        enableSelectionInput();
        const auto current = getCurrentRowData();
        if (m_tableCI->isRowMultiSelectable())
            updateSelectedRowsCols(r, click->modifiers(), true);
        onRowSelected();
        if (row != current && m_tableCI->currentRow() != r) {
            makeCurrent(row, TableCIRowData::eCellClicked, current);
            return {event, eRowActivated};
        }
    }
    return {event, eNotHandled};
}

int TableCIWrapper::handleRemoveButton(CommandInputEvent* event)
{
    if (!m_tableCI)
        return eNotHandled;
    bool removed = false;
    if (m_tableCI->isRowMultiSelectable()) {
        auto rows = m_tableCI->selectedRows();
        std::sort(rows.begin(), rows.end());
        // From the highest down, so that the numbers of the rows still to go stay valid.
        for (auto number = rows.rbegin(); number != rows.rend(); ++number) {
            const auto row = rowData(*number);
            if (row && row->isDeleteableRow()) {
                removeRowData(row, true, true);
                removed = true;
            }
        }
    } else if (const auto current = getCurrentRowData(); current && current->isDeleteableRow()) {
        removeRowData(current, true, true);
        removed = true;
    }
    if (!removed)
        return eNotHandled;
    event->requiresPreview(true);
    return eRowsRemoved;
}

TableCIWrapper::TableEventHandledStatus TableCIWrapper::dispatchToRows(CommandInputEvent* event)
{
    for (const auto& row : getAllRowsData())
        if (row && row->canHandleCommandInputEvent(event))
            return {event, row->handleRowCommandInputEvent(event)};
    return onHandleTableEvent(event);
}

void TableCIWrapper::updateSelectedRowsCols(int index, std::int64_t modifiers, bool isRow)
{
    if (!m_tableCI)
        return;
    const auto mode = (modifiers & controlModifier) ? TableCommandInput::eToggleSelection
                    : (modifiers & shiftModifier)   ? TableCommandInput::eRangeSelection
                                                    : TableCommandInput::eReplaceSelection;
    if (isRow)
        m_tableCI->addRemoveSelectedRow(index, mode);
    else
        m_tableCI->addRemoveSelectedCol(index, mode);
}

void TableCIWrapper::onNewRowActivated(TableCIRowData::RowActivationReason)
{
    const auto current = getCurrentRowData();
    if (!current)
        return;
    if (current->isDeleteableRow())
        enableRemoveButton();
    else if (m_removeButton && m_removeButton->enabled())
        m_removeButton->disable();
}

void TableCIWrapper::updateTableHeaderContextMenus(int row, int column)
{
    if (!m_tableCI || row < 0 || column < 0)
        return;
    std::vector<MarkingMenuItem*> items;
    createMenuActions(row, column, items);
    m_tableCI->tableHeaderContextMenuItems(items);
}

bool TableCIWrapper::syncToRowDatasForRemovedSelection()
{
    if (!m_selectionInput)
        return false;
    std::vector<std::shared_ptr<TableCIRowData>> marked;
    for (const auto& row : getAllRowsData()) {
        if (!row)
            continue;
        for (const auto& selection : row->getRowSelections()) {
            if (m_selectionInput->containsSelection(selection))
                break;
            marked.push_back(row);
        }
    }
    for (const auto& row : marked)
        if (isListed(row.get()))
            removeRowData(row, false, true);
    return true;
}

bool TableCIWrapper::isListed(const TableCIRowData* row) const
{
    return row && std::any_of(m_tableRowDatas.begin(), m_tableRowDatas.end(), [row](const RowPair& pair) {
               return pair.second.get() == row;
           });
}

} // namespace Kv
