#pragma once

// The base of the library's user-interface event sources: the command and the selection events.

#include "Common/Export.h"

#include "Foundation/Events/EventSource.h"

#include <string>

namespace Kv {

/// The base of the library's user-interface event sources. Its `subscribe` reports a command
/// definition that subscribes unverified while subscription errors are shown, and subscribes it
/// all the same.
class KV_API UIEventSource : public Kr::EventSource {
public:
    bool subscribe(Kr::EventSite* site, bool verified);

protected:
    explicit UIEventSource(const std::wstring& id)
        : Kr::EventSource(id, false)
    {
    }
    UIEventSource(const UIEventSource&) = default;
    UIEventSource& operator=(const UIEventSource&) = default;
    ~UIEventSource() override;
};

} // namespace Kv
