#pragma once

#include "Common/Export.h"

#include <string>

namespace Kv {

class ButtonCommandInput;
class CommandInputBase;
class CommandInputSet;
class Info;
class RealValueCommandInput;
class StringCommandInput;
class TableCommandInput;

/// The inputs that a table wrapper places on its table's toolbar: add and remove buttons, a row
/// count with its label, buttons that move rows up and down and columns left and right, a
/// separator and a read-only text line.
///
/// The input set owns every one of them; the toolbar only points to them. A pointer is null for an
/// input that was not asked for, and every pointer is null after `forget`, which the wrapper calls
/// when the table, whose children they are, is destroyed. Copies point to the same inputs.
class KV_API TableCIToolbar {
public:
    /// What to make. A null descriptor takes the default of its input.
    struct Request {
        /// The add button, and with `rowCount` the row count and (without `moveRows`) its label.
        bool add = false;
        bool remove = false;
        bool rowCount = false;
        /// The separator and the buttons that move rows.
        bool moveRows = false;
        bool moveColumns = false;
        bool textInput = false;
        Info* addInfo = nullptr;
        Info* removeInfo = nullptr;
        Info* rowCountInfo = nullptr;
        Info* rowCountLabelInfo = nullptr;
        Info* moveRowUpInfo = nullptr;
        Info* moveRowDownInfo = nullptr;
        Info* moveColumnLeftInfo = nullptr;
        Info* moveColumnRightInfo = nullptr;
        Info* textInputInfo = nullptr;
    };

    TableCIToolbar() = default;
    /// Makes the inputs asked for in the set, in toolbar order (row-count label, row count, add,
    /// remove, separator, move up, move down, move left, move right, text line), and adds each to
    /// the table's toolbar. An input that the set refuses to make stays null.
    TableCIToolbar(CommandInputSet& set, TableCommandInput& table, const Request& request);

    ButtonCommandInput* addButton() const { return m_addButton; }
    ButtonCommandInput* removeButton() const { return m_removeButton; }
    /// Whether the input is one of the buttons that act on rows and columns: add, remove and the
    /// four move buttons. Null is none of them, whichever were made.
    bool isButton(const CommandInputBase* input) const;

    /// Enables and shows the text line, or disables and hides it; nothing without one.
    void enableTextInput(bool enable);
    void updateTextInput(const std::wstring& text);

    void forget() { *this = TableCIToolbar(); }

private:
    ButtonCommandInput* m_addButton = nullptr;
    ButtonCommandInput* m_removeButton = nullptr;
    RealValueCommandInput* m_rowCountValue = nullptr;
    StringCommandInput* m_rowCountLabel = nullptr;
    ButtonCommandInput* m_moveRowUpButton = nullptr;
    ButtonCommandInput* m_moveRowDownButton = nullptr;
    ButtonCommandInput* m_moveColumnLeftButton = nullptr;
    ButtonCommandInput* m_moveColumnRightButton = nullptr;
    ButtonCommandInput* m_separator = nullptr;
    StringCommandInput* m_textInput = nullptr;
};

} // namespace Kv
