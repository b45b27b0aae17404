#pragma once

#include "Common/Export.h"
#include "Common/Notification.h"

#include <memory>

namespace Kv {

class SelectionCommandInput;
class SelectionMgr;
class SelectionSessionMirror;

/// Whether a selection input is the one of its command that takes the user's picks, and the
/// subscription that makes it so: only the active input hears its session's selection events, and
/// only while it is active. Owned by the input; ends the subscription when it goes.
///
/// `activate` and `deactivate` fire the input's state-change event last, so a listener sees the
/// session set and the value already settled.
class KV_API SelectionInputActivation {
public:
    /// MIRROR carries the selections between the value and the session set; both outlive this.
    SelectionInputActivation(SelectionCommandInput& input, SelectionSessionMirror& mirror, bool active);
    ~SelectionInputActivation();
    SelectionInputActivation(const SelectionInputActivation&) = delete;
    SelectionInputActivation& operator=(const SelectionInputActivation&) = delete;

    /// Disables the set's other selection inputs and starts listening to the session.
    void activate();
    /// Stops listening, then applies the input's disable behaviour.
    void deactivate();

    bool active() const { return m_active; }
    /// Notifies on every call.
    void active(bool value) { m_active.set(value); }
    const std::shared_ptr<Notification<bool>>& activeNotification() const { return m_active.notification(); }

    /// Ends the subscription at once, so that the input's destructor hears no notice. Idempotent.
    void stopListening();

private:
    void listen();

    SelectionCommandInput& m_input;
    SelectionSessionMirror& m_mirror;
    NotifiedValue<bool> m_active;
    /// The manager whose selection events the input is subscribed to; null while it hears none.
    SelectionMgr* m_subscribedManager = nullptr;
};

} // namespace Kv
