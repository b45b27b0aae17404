#pragma once

#include "Common/Export.h"

#include "Foundation/InterfaceHost.h"
#include "Foundation/Object.h"

#include <string>
#include <vector>

namespace Kr {
class StatusCode;
}

namespace Kv {

/// How the application's status-alert display talks back to a client library: it announces when
/// its dialog opens and closes and what the mouse does with a status entry, and asks which icon a
/// status code shows. Every operation is neutral by default, so a client overrides only what it
/// needs. Rides on the interface host of a status or status code and is found there by its
/// interface id; it answers for that id only.
class KV_API StatusAlertControllerCallback : public Kr::IHostedInterface {
    KR_INTERFACE_ROOT_UNLISTED(Kv::StatusAlertControllerCallback)

public:
    StatusAlertControllerCallback() = default;
    StatusAlertControllerCallback(const StatusAlertControllerCallback&) = default;
    StatusAlertControllerCallback& operator=(const StatusAlertControllerCallback&) = default;
    ~StatusAlertControllerCallback() override;

    /// The codes the dialog lists.
    virtual void onDialogShow(const std::vector<const Kr::StatusCode*>& codes);
    virtual void onDialogClose();
    virtual void leftClicked(const Kr::StatusCode* code);
    virtual void rightClicked(const Kr::StatusCode* code);
    /// An empty text: no icon of the client's own.
    virtual std::wstring icon(const Kr::StatusCode* code);
    virtual bool addIconOverlay() const;
    virtual void hovered(const Kr::StatusCode* code);
    virtual void mouseleave(const Kr::StatusCode* code);
};

} // namespace Kv
