#pragma once

// The event classes of the command-input framework: one per kind of happening on an input. Query
// events hand their listeners something of the firer's to fill in; the firer reads the answer after
// the fire call returns.

#include "CommandFramework/Events/CommandInputEvent.h"
#include "Common/Export.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace Kv {

class GroupMoreCommand;
class Info;
class ManipulatorPlacementData;
class ManipulatorPlacementQueryEvent;
class TableCIWrapper;
class ToolbarBase;

/// A phase of an input's value change. Listeners see one begin, a changed per assignment and one
/// end for a bracket, however deeply it nests. An interactive command's own sink
/// (`Kv::InteractiveCommand::onCommandInputEventSink`) hears only the changed phases and the end
/// of a drag, not the begin and the end.
class KV_API CommandInputValueChangeEvent : public CommandInputEvent {
    KV_COMMAND_INPUT_EVENT(Kv::CommandInputValueChangeEvent)

public:
    enum class ValueChangeContext : std::int32_t {
        Begin = 1,
        Changed = 2,
        End = 4,
        /// Fired by the real-value input just before the end that closes a handle drag.
        DragEnd = 20,
    };

    /// Asks for a preview for every context but begin, end and drag end.
    CommandInputValueChangeEvent(const CommandInputBase* input, ValueChangeContext context);

    ValueChangeContext valueChangeContext() const { return m_context; }

private:
    ValueChangeContext m_context;
};

using ValueChangeContext = CommandInputValueChangeEvent::ValueChangeContext;

/// Whether the event is a value change of that context.
KV_API bool isValueChange(const CommandInputEvent* event, ValueChangeContext context);

KV_COMMAND_INPUT_PAYLOAD_EVENT(CommandInputEnabledChangeEvent, bool, enabled);
KV_COMMAND_INPUT_PAYLOAD_EVENT(CommandInputVisibilityChangeEvent, bool, visible);
KV_COMMAND_INPUT_PAYLOAD_EVENT(CommandInputValidityChangedEvent, bool, valid);
/// A selection input became (true) or stopped being (false) the active one.
KV_COMMAND_INPUT_PAYLOAD_EVENT(CommandInputActivateChangeEvent, bool, isActivate);
KV_COMMAND_INPUT_PAYLOAD_EVENT(CommandInputConfiguredChangeEvent, bool, configured);
KV_COMMAND_INPUT_PAYLOAD_EVENT(CommandInputSameLineCheckBoxEvent, bool, isChecked);

class KV_API CommandInputLockChangedEvent : public CommandInputEvent {
    KV_COMMAND_INPUT_EVENT(Kv::CommandInputLockChangedEvent)

public:
    explicit CommandInputLockChangedEvent(const CommandInputBase* input);
};

class KV_API CommandInputFocusChangeEvent : public CommandInputPayloadEvent<std::int32_t> {
    KV_COMMAND_INPUT_EVENT(Kv::CommandInputFocusChangeEvent)

public:
    enum Type : std::int32_t { eFocusGained = 0, eFocusLost = 1 };

    CommandInputFocusChangeEvent(const CommandInputBase* input, Type type)
        : CommandInputPayloadEvent(input, type)
    {
    }
    Type type() const { return static_cast<Type>(payload()); }
};

class KV_API CommandInputHoverEvent : public CommandInputPayloadEvent<std::int32_t> {
    KV_COMMAND_INPUT_EVENT(Kv::CommandInputHoverEvent)

public:
    enum Type : std::int32_t { eHoverStarted = 0, eHoverEnded = 1 };

    CommandInputHoverEvent(const CommandInputBase* input, Type type)
        : CommandInputPayloadEvent(input, type)
    {
    }
    Type type() const { return static_cast<Type>(payload()); }
};

/// Asks the listeners for the most-recently-used commands they offer; they append to the firer's
/// list. A delayed copy owns a copy of the list, so the firer's list is never reached late.
class KV_API CommandInputQueryMRUCommandEvent : public CommandInputEvent {
    KR_INTERFACE(Kv::CommandInputQueryMRUCommandEvent, ::Kv::CommandInputEvent)

public:
    CommandInputQueryMRUCommandEvent(const CommandInputBase* input, std::vector<Info*>& commands);
    CommandInputQueryMRUCommandEvent(const CommandInputQueryMRUCommandEvent&) = default;
    CommandInputQueryMRUCommandEvent(CommandInputQueryMRUCommandEvent&&) = default;
    CommandInputQueryMRUCommandEvent& operator=(const CommandInputQueryMRUCommandEvent&) = delete;

    CommandInputEvent* clone() const override;

    void addMruCommand(Info* command) { m_commands->push_back(command); }
    const std::vector<Info*>& mruCommands() const { return *m_commands; }

private:
    std::vector<Info*>* m_commands;
    std::shared_ptr<std::vector<Info*>> m_ownedCommands;
};

/// The user picked a most-recently-used command of the input.
class KV_API CommandInputTriggerMRUCommandEvent : public CommandInputEvent {
    KV_COMMAND_INPUT_EVENT(Kv::CommandInputTriggerMRUCommandEvent)

public:
    CommandInputTriggerMRUCommandEvent(const CommandInputBase* input, const std::wstring& commandId,
                                       const std::wstring& commandText);

    const std::wstring& mruCommandId() const { return m_commandId; }
    const std::wstring& mruCommandText() const { return m_commandText; }

private:
    std::wstring m_commandId;
    std::wstring m_commandText;
};

/// A button in a group's header was pressed.
class KV_API CommandInputQueryGroupButtonCommandEvent : public CommandInputEvent {
    KV_COMMAND_INPUT_EVENT(Kv::CommandInputQueryGroupButtonCommandEvent)

public:
    CommandInputQueryGroupButtonCommandEvent(const CommandInputBase* input, const std::wstring& commandId,
                                             const std::wstring& commandText);

    const std::wstring& commandId() const { return m_commandId; }
    const std::wstring& commandText() const { return m_commandText; }

private:
    std::wstring m_commandId;
    std::wstring m_commandText;
};

/// Asks the listeners to add a group's "more" commands to the firer's tree. A delayed copy owns a
/// copy of the tree.
class KV_API CommandInputQueryGroupMoreCommandEvent : public CommandInputEvent {
    KR_INTERFACE(Kv::CommandInputQueryGroupMoreCommandEvent, ::Kv::CommandInputEvent)

public:
    CommandInputQueryGroupMoreCommandEvent(const CommandInputBase* input, GroupMoreCommand& root);
    CommandInputQueryGroupMoreCommandEvent(const CommandInputQueryGroupMoreCommandEvent&) = default;
    CommandInputQueryGroupMoreCommandEvent(CommandInputQueryGroupMoreCommandEvent&&) = default;
    CommandInputQueryGroupMoreCommandEvent& operator=(const CommandInputQueryGroupMoreCommandEvent&) = delete;

    CommandInputEvent* clone() const override;

    GroupMoreCommand& groupMoreCommand() const { return *m_root; }

private:
    GroupMoreCommand* m_root;
    std::shared_ptr<GroupMoreCommand> m_ownedRoot;
};

/// One of a group's "more" commands was chosen.
class KV_API CommandInputTriggerGroupMoreCommandEvent : public CommandInputEvent {
    KV_COMMAND_INPUT_EVENT(Kv::CommandInputTriggerGroupMoreCommandEvent)

public:
    CommandInputTriggerGroupMoreCommandEvent(const CommandInputBase* input, const std::wstring& commandId,
                                             const std::wstring& commandText);

    const std::wstring& commandId() const { return m_commandId; }
    const std::wstring& commandText() const { return m_commandText; }

private:
    std::wstring m_commandId;
    std::wstring m_commandText;
};

/// The user renamed a group's header; a listener may change the new name in place. A delayed copy
/// owns a copy of the text.
class KV_API CommandInputGroupHeaderRenameEvent : public CommandInputEvent {
    KR_INTERFACE(Kv::CommandInputGroupHeaderRenameEvent, ::Kv::CommandInputEvent)

public:
    CommandInputGroupHeaderRenameEvent(const CommandInputBase* input, std::wstring& newName);
    CommandInputGroupHeaderRenameEvent(const CommandInputGroupHeaderRenameEvent&) = default;
    CommandInputGroupHeaderRenameEvent(CommandInputGroupHeaderRenameEvent&&) = default;
    CommandInputGroupHeaderRenameEvent& operator=(const CommandInputGroupHeaderRenameEvent&) = delete;

    CommandInputEvent* clone() const override;

    std::wstring& getNewName() const { return *m_newName; }

private:
    std::wstring* m_newName;
    std::shared_ptr<std::wstring> m_ownedNewName;
};

/// A handle asks where to place itself; listeners complete its placement data. A delayed copy holds
/// no query: the handle's question has been answered, or not, by then.
class KV_API CommandInputManipulatorPlacementQueryEvent : public CommandInputEvent {
    KR_INTERFACE(Kv::CommandInputManipulatorPlacementQueryEvent, ::Kv::CommandInputEvent)

public:
    CommandInputManipulatorPlacementQueryEvent(const CommandInputBase* input, ManipulatorPlacementQueryEvent* query);

    CommandInputEvent* clone() const override;

    /// Null when the event holds no query.
    ManipulatorPlacementData* getManipulatorPlacementData() const;
    ManipulatorPlacementQueryEvent* manipulatorPlacementQueryEvent() const { return m_query; }

private:
    ManipulatorPlacementQueryEvent* m_query;
};

/// Base of the four table-row events: the row's index (-1 when the row has no position) and the
/// table wrapper.
class KV_API CommandInputTableRowEvent : public CommandInputEvent {
public:
    int rowIndex() const { return m_rowIndex; }
    TableCIWrapper* tableCIWrapper() const { return m_wrapper; }

protected:
    CommandInputTableRowEvent(const CommandInputBase* input, TableCIWrapper* wrapper, int rowIndex);

private:
    int m_rowIndex;
    TableCIWrapper* m_wrapper;
};

class KV_API CommandInputTableRowActivatedEvent : public CommandInputTableRowEvent {
    KR_INTERFACE(Kv::CommandInputTableRowActivatedEvent, ::Kv::CommandInputEvent)

public:
    CommandInputTableRowActivatedEvent(const CommandInputBase* input, TableCIWrapper* wrapper, int rowIndex);
    CommandInputEvent* clone() const override { return new CommandInputTableRowActivatedEvent(*this); }
};

class KV_API CommandInputPostRowDataActivatedEvent : public CommandInputTableRowEvent {
    KR_INTERFACE(Kv::CommandInputPostRowDataActivatedEvent, ::Kv::CommandInputEvent)

public:
    CommandInputPostRowDataActivatedEvent(const CommandInputBase* input, TableCIWrapper* wrapper, int rowIndex);
    CommandInputEvent* clone() const override { return new CommandInputPostRowDataActivatedEvent(*this); }
};

class KV_API CommandInputTableRowAddedEvent : public CommandInputTableRowEvent {
    KR_INTERFACE(Kv::CommandInputTableRowAddedEvent, ::Kv::CommandInputEvent)

public:
    CommandInputTableRowAddedEvent(const CommandInputBase* input, TableCIWrapper* wrapper, int rowIndex);
    CommandInputEvent* clone() const override { return new CommandInputTableRowAddedEvent(*this); }
};

class KV_API CommandInputTableRowRemovedEvent : public CommandInputTableRowEvent {
    KR_INTERFACE(Kv::CommandInputTableRowRemovedEvent, ::Kv::CommandInputEvent)

public:
    CommandInputTableRowRemovedEvent(const CommandInputBase* input, TableCIWrapper* wrapper, int rowIndex,
                                     bool isSwappedRow);
    CommandInputEvent* clone() const override { return new CommandInputTableRowRemovedEvent(*this); }

    bool isSwappedRow() const { return m_swappedRow; }

private:
    bool m_swappedRow;
};

/// A table view's menu action; `eventHandled` starts true and the host reads it after firing.
class KV_API CommandInputTableMenuActionClickedEvent : public CommandInputEvent {
    KV_COMMAND_INPUT_EVENT(Kv::CommandInputTableMenuActionClickedEvent)

public:
    CommandInputTableMenuActionClickedEvent(const CommandInputBase* input, const std::wstring& actionId);

    const std::wstring& actionId() const { return m_actionId; }
    bool eventHandled() const { return m_handled; }
    void eventHandled(bool value) { m_handled = value; }

private:
    std::wstring m_actionId;
    bool m_handled = true;
};

/// Base of the three cell events of a table view.
class KV_API CommandInputCellEvent : public CommandInputEvent {
public:
    CommandInputBase* cellInput() const { return m_cell; }
    int row() const { return m_row; }
    int column() const { return m_column; }

protected:
    CommandInputCellEvent(const CommandInputBase* input, CommandInputBase* cell, int row, int column);

private:
    CommandInputBase* m_cell;
    int m_row;
    int m_column;
};

class KV_API CommandInputCellClickedEvent : public CommandInputCellEvent {
    KR_INTERFACE(Kv::CommandInputCellClickedEvent, ::Kv::CommandInputEvent)

public:
    /// The flag and the modifiers are the host table view's.
    CommandInputCellClickedEvent(const CommandInputBase* input, CommandInputBase* cell, int row, int column, bool flag,
                                 std::int64_t modifiers);
    CommandInputEvent* clone() const override { return new CommandInputCellClickedEvent(*this); }

    bool flag() const { return m_flag; }
    std::int64_t modifiers() const { return m_modifiers; }

private:
    bool m_flag;
    std::int64_t m_modifiers;
};

class KV_API CommandInputCellDoubleClickedEvent : public CommandInputCellEvent {
    KR_INTERFACE(Kv::CommandInputCellDoubleClickedEvent, ::Kv::CommandInputEvent)

public:
    CommandInputCellDoubleClickedEvent(const CommandInputBase* input, CommandInputBase* cell, int row, int column);
    CommandInputEvent* clone() const override { return new CommandInputCellDoubleClickedEvent(*this); }
};

class KV_API CommandInputCellRightClickedEvent : public CommandInputCellEvent {
    KR_INTERFACE(Kv::CommandInputCellRightClickedEvent, ::Kv::CommandInputEvent)

public:
    CommandInputCellRightClickedEvent(const CommandInputBase* input, CommandInputBase* cell, int row, int column);
    CommandInputEvent* clone() const override { return new CommandInputCellRightClickedEvent(*this); }
};

/// Base of the three widget events of the host's user interface.
class KV_API WidgetCommandInputEvent : public CommandInputEvent {
public:
    const ToolbarBase* toolbar() const { return m_toolbar; }
    QWidget* qtWidget() const { return m_widget; }

protected:
    WidgetCommandInputEvent(const CommandInputBase* input, const ToolbarBase* toolbar, QWidget* widget);

private:
    const ToolbarBase* m_toolbar;
    QWidget* m_widget;
};

class KV_API WidgetCommandInputAdjustWidgetSizeEvent : public WidgetCommandInputEvent {
    KR_INTERFACE(Kv::WidgetCommandInputAdjustWidgetSizeEvent, ::Kv::CommandInputEvent)

public:
    WidgetCommandInputAdjustWidgetSizeEvent(const CommandInputBase* input, const ToolbarBase* toolbar, QWidget* widget,
                                            int maxWidth);
    CommandInputEvent* clone() const override { return new WidgetCommandInputAdjustWidgetSizeEvent(*this); }

    int maxWidth() const { return m_maxWidth; }

private:
    int m_maxWidth;
};

class KV_API WidgetCommandInputAdjustWidgetHeightEvent : public WidgetCommandInputEvent {
    KR_INTERFACE(Kv::WidgetCommandInputAdjustWidgetHeightEvent, ::Kv::CommandInputEvent)

public:
    WidgetCommandInputAdjustWidgetHeightEvent(const CommandInputBase* input, const ToolbarBase* toolbar,
                                              QWidget* widget, int remainingHeight);
    CommandInputEvent* clone() const override { return new WidgetCommandInputAdjustWidgetHeightEvent(*this); }

    int remainingHeight() const { return m_remainingHeight; }

private:
    int m_remainingHeight;
};

class KV_API WidgetCommandInputBackingScaleFactorEvent : public WidgetCommandInputEvent {
    KR_INTERFACE(Kv::WidgetCommandInputBackingScaleFactorEvent, ::Kv::CommandInputEvent)

public:
    WidgetCommandInputBackingScaleFactorEvent(const CommandInputBase* input, const ToolbarBase* toolbar,
                                              QWidget* widget, float backingScaleFactor);
    CommandInputEvent* clone() const override { return new WidgetCommandInputBackingScaleFactorEvent(*this); }

    float backingScaleFactor() const { return m_scaleFactor; }

private:
    float m_scaleFactor;
};

} // namespace Kv
