#pragma once

// The events by which the user interface tells that it shows or closes a command's dialog. The
// library has no source for them: the user-interface library fires them, to `commandDialogShow`
// and `commandDialogClose` of the subscribed sites.

#include "Common/Export.h"
#include "Foundation/Events/Event.h"
#include "Foundation/Events/EventSource.h"

#include <cstdint>

namespace Kv {

class CommandDialog;

class KV_API CommandDialogShowEvent : public Kr::Event {
public:
    explicit CommandDialogShowEvent(CommandDialog* dialog)
        : m_dialog(dialog)
    {
    }
    CommandDialogShowEvent(const CommandDialogShowEvent&) = default;
    CommandDialogShowEvent& operator=(const CommandDialogShowEvent&) = default;
    ~CommandDialogShowEvent() override;

    CommandDialog* commandDialog() const { return m_dialog; }

private:
    CommandDialog* m_dialog;
};

class KV_API CommandDialogCloseEvent : public Kr::Event {
public:
    /// An index of exactly -1 stands for the active workspace window and is resolved at once.
    CommandDialogCloseEvent(CommandDialog* dialog, std::int32_t workspaceIndex);
    CommandDialogCloseEvent(const CommandDialogCloseEvent&) = default;
    CommandDialogCloseEvent& operator=(const CommandDialogCloseEvent&) = default;
    ~CommandDialogCloseEvent() override;

    CommandDialog* commandDialog() const { return m_dialog; }
    std::int32_t workspaceIndex() const { return m_workspaceIndex; }

private:
    CommandDialog* m_dialog;
    std::int32_t m_workspaceIndex;
};

/// Subscriber to the command-dialog events; the handlers do nothing by default.
class KV_API CommandUIEventSite : public Kr::EventSite {
public:
    CommandUIEventSite(const CommandUIEventSite&) = default;
    CommandUIEventSite& operator=(const CommandUIEventSite&) = default;

    virtual void commandDialogShow(CommandDialogShowEvent*) {}
    virtual void commandDialogClose(CommandDialogCloseEvent*) {}

protected:
    CommandUIEventSite() = default;
    ~CommandUIEventSite() override;
};

} // namespace Kv
