/*
 * Builds the toolbar inputs of a table wrapper and keeps pointers to them for later lookups. The
 * constructor calls one helper per input; the helper asks the set to make it, sets it up and adds
 * it to the table's toolbar, or returns null when the set makes none. The other methods work on
 * those pointers alone, so they have to cope with null for whatever was not made.
 */
#include "Inputs/Tables/TableCIToolbar.h"

#include "Inputs/Choices/ButtonCommandInput.h"
#include "Inputs/CommandInputSet.h"
#include "Inputs/Tables/TableCIDescriptors.h"
#include "Inputs/Tables/TableCIWrapper.h"
#include "Inputs/Tables/TableCommandInput.h"
#include "Inputs/Text/StringCommandInput.h"
#include "Inputs/Text/StringCommandInputUIData.h"
#include "Inputs/Values/RealValueCommandInput.h"

namespace Kv {

namespace {

using Kind = TableCIInputKind;

ButtonCommandInput* makeButton(CommandInputSet& set, TableCommandInput& table, std::uint8_t id, Info* given, Kind kind,
                               const wchar_t* resource)
{
    auto* button = ButtonCommandInput::make(&set, id, tableCIInfoOr(given, kind));
    // Leaves before the toolbar is touched, so a refused button leaves no trace but its null
    // pointer.
    if (!button)
        return nullptr;
    table.addToolbarCommandInput(button, false);
    button->resourceId(resource);
    return button;
}

StringCommandInput* makeRowCountLabel(CommandInputSet& set, TableCommandInput& table, Info* given)
{
    auto* label =
        StringCommandInput::make(&set, TableCIWrapper::eRowCountLabelId, tableCIInfoOr(given, Kind::eRowCountLabel));
    if (label) {
        label->readOnly(true);
        table.addToolbarCommandInput(label, false);
    }
    return label;
}

RealValueCommandInput* makeRowCount(CommandInputSet& set, TableCommandInput& table, Info* given)
{
    auto* count = RealValueCommandInput::make(&set, TableCIWrapper::eRowCountValueId,
                                              tableCIInfoOr(given, Kind::eRowCount), nullptr, true);
    if (count) {
        count->setUseManipulator(false);
        count->wantsMRU(false);
        table.addToolbarCommandInput(count, false);
    }
    return count;
}

ButtonCommandInput* makeSeparator(CommandInputSet& set, TableCommandInput& table)
{
    // Always the default descriptor: there is nothing of its own to describe.
    auto* separator =
        ButtonCommandInput::make(&set, TableCIWrapper::eSeparatorId, defaultTableCIInfo(Kind::eSeparator));
    if (separator) {
        // A separator is a button that can never be pressed: it is disabled, and `isButton` does
        // not count it.
        separator->disable();
        separator->resourceId(L"VSeparator");
        table.addToolbarCommandInput(separator, false);
    }
    return separator;
}

StringCommandInput* makeTextLine(CommandInputSet& set, TableCommandInput& table, Info* given)
{
    auto* line = StringCommandInput::make(&set, TableCIWrapper::eTextInputId, tableCIInfoOr(given, Kind::eTextInput));
    if (!line)
        return nullptr;
    table.addToolbarCommandInput(line, false);
    // The text format is optional: without UI data the line is still made, emptied and set to
    // read-only.
    if (auto uiData = StringCommandInputUIData::make(line))
        uiData->textFormat(static_cast<StringCommandInputUIData::ETextFormatDI>(1));
    line->value(std::wstring());
    line->readOnly(true);
    line->selectionDependant(false);
    return line;
}

} // namespace

TableCIToolbar::TableCIToolbar(CommandInputSet& set, TableCommandInput& table, const Request& request)
{
    // Pairs with the reset at the end of the constructor. An early return added between the two
    // would leave the set in this state.
    set.setIsActiveInputInGroup();
    if (request.add) {
        // The row count belongs to the add button: asked for without `add`, it is not made. With
        // `moveRows` the count stands without its label. A request for add, remove, row count and
        // row moves thus gives count, add, remove, separator, up and down.
        if (request.rowCount) {
            if (!request.moveRows)
                m_rowCountLabel = makeRowCountLabel(set, table, request.rowCountLabelInfo);
            m_rowCountValue = makeRowCount(set, table, request.rowCountInfo);
        }
        m_addButton = makeButton(set, table, TableCIWrapper::eAddId, request.addInfo, Kind::eAdd, L"Add");
    }
    if (request.remove)
        m_removeButton =
            makeButton(set, table, TableCIWrapper::eRemoveId, request.removeInfo, Kind::eRemove, L"Remove");
    if (request.moveRows) {
        m_separator = makeSeparator(set, table);
        m_moveRowUpButton =
            makeButton(set, table, TableCIWrapper::eMoveRowUpId, request.moveRowUpInfo, Kind::eMoveRowUp, L"MoveUp");
        m_moveRowDownButton = makeButton(set, table, TableCIWrapper::eMoveRowDownId, request.moveRowDownInfo,
                                         Kind::eMoveRowDown, L"MoveDown");
    }
    if (request.moveColumns) {
        m_moveColumnLeftButton = makeButton(set, table, TableCIWrapper::eMoveColumnLeftId, request.moveColumnLeftInfo,
                                            Kind::eMoveColumnLeft, L"MoveLeft");
        m_moveColumnRightButton = makeButton(set, table, TableCIWrapper::eMoveColumnRightId,
                                             request.moveColumnRightInfo, Kind::eMoveColumnRight, L"MoveRight");
    }
    if (request.textInput)
        m_textInput = makeTextLine(set, table, request.textInputInfo);
    set.resetIsActiveInputInGroup();
}

bool TableCIToolbar::isButton(const CommandInputBase* input) const
{
    // Needed because a button that was not made is a null pointer, which a null input would match
    // below.
    if (!input)
        return false;
    return input == m_addButton || input == m_removeButton || input == m_moveRowUpButton || input == m_moveRowDownButton
        || input == m_moveColumnLeftButton || input == m_moveColumnRightButton;
}

void TableCIToolbar::enableTextInput(bool enable)
{
    if (!m_textInput)
        return;
    // The text itself is not touched, so a line that is hidden and shown again still has its last
    // text, and `updateTextInput` also works while it is hidden.
    if (enable) {
        m_textInput->enable();
        m_textInput->show(true);
    } else {
        m_textInput->disable();
        m_textInput->hide();
    }
}

void TableCIToolbar::updateTextInput(const std::wstring& text)
{
    if (m_textInput)
        m_textInput->value(text);
}

} // namespace Kv
