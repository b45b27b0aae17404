#pragma once

// What the user interface reports around a drop-down's list, each as an input event of its own
// class. None of them changes the value; the push-button, edit-or-delete and item-as-button
// events ask the command to preview again.

#include "CommandFramework/Events/CommandInputEvent.h"
#include "Common/Export.h"

#include <cstdint>

namespace Kv {

class Info;

/// One entry that shows edit or delete buttons; the user interface and the subclasses that offer
/// such entries agree on its content.
struct KV_API DropDownItemButtonInfo {
    Info* item = nullptr;
    bool editButton = false;
    bool deleteButton = false;
};

class KV_API DropDownInputBeginValueChangeEvent : public CommandInputEvent {
    KV_COMMAND_INPUT_EVENT(Kv::DropDownInputBeginValueChangeEvent)

public:
    explicit DropDownInputBeginValueChangeEvent(const CommandInputBase* input);
};

/// The list is about to open; listeners may still change its items.
class KV_API DropDownInputPrepareListEvent : public CommandInputEvent {
    KV_COMMAND_INPUT_EVENT(Kv::DropDownInputPrepareListEvent)

public:
    explicit DropDownInputPrepareListEvent(const CommandInputBase* input);
};

/// The list closed without a choice.
class KV_API DropDownInputMenuCanceledEvent : public CommandInputEvent {
    KV_COMMAND_INPUT_EVENT(Kv::DropDownInputMenuCanceledEvent)

public:
    explicit DropDownInputMenuCanceledEvent(const CommandInputBase* input);
};

class KV_API DropDownInputOnHoverEvent : public CommandInputEvent {
    KV_COMMAND_INPUT_EVENT(Kv::DropDownInputOnHoverEvent)

public:
    enum DropDownInputOnHoverContext : std::int32_t { eEntered = 0, eLeft = 1 };

    DropDownInputOnHoverEvent(Info* item, DropDownInputOnHoverContext context, const CommandInputBase* input);
    /// May be null.
    Info* item() const { return m_item; }
    DropDownInputOnHoverContext context() const { return m_context; }

private:
    Info* m_item;
    DropDownInputOnHoverContext m_context;
};

class KV_API DropDownInputPushButtonStateChanged : public CommandInputEvent {
    KV_COMMAND_INPUT_EVENT(Kv::DropDownInputPushButtonStateChanged)

public:
    DropDownInputPushButtonStateChanged(Info* item, const CommandInputBase* input);
    Info* item() const { return m_item; }

private:
    Info* m_item;
};

class KV_API DropDownInputEditDeleteButtonClicked : public CommandInputEvent {
    KV_COMMAND_INPUT_EVENT(Kv::DropDownInputEditDeleteButtonClicked)

public:
    DropDownInputEditDeleteButtonClicked(Info* item, const CommandInputBase* input);
    Info* clickedItem() const { return m_clickedItem; }

private:
    Info* m_clickedItem;
};

/// Names no item.
class KV_API DropDownInputItemAsButtonClicked : public CommandInputEvent {
    KV_COMMAND_INPUT_EVENT(Kv::DropDownInputItemAsButtonClicked)

public:
    explicit DropDownInputItemAsButtonClicked(const CommandInputBase* input);
};

} // namespace Kv
