#pragma once

#include "Foundation/Events/Event.h"
#include "Foundation/Events/EventSource.h"

namespace Kr {

class Asset;

/// An asset's closing or deletion: sent once before the change (timing `Before`) and once after it
/// (timing `After`), while the asset and its entities can still be reached.
class KR_PLATFORM_API AssetEvent : public Event {
    KR_INTERFACE(Kr::AssetEvent, Event)

public:
    AssetEvent(Asset* asset, ETiming timing)
        : Event(timing)
        , m_asset(asset)
    {
    }

    /// Not owned; valid while the event is delivered on the user-interface thread.
    Asset* asset() const { return m_asset; }

private:
    Asset* m_asset;
};

/// Receives the asset events; every handler does nothing unless overridden.
class KR_PLATFORM_API AssetEventSite : public EventSite {
public:
    virtual void assetClosing(AssetEvent* event);
    virtual void assetDeleting(AssetEvent* event);
    virtual void assetFullyInitialized(AssetEvent* event);

protected:
    AssetEventSite() = default;
    AssetEventSite(const AssetEventSite&) = default;
    AssetEventSite& operator=(const AssetEventSite&) = default;
};

/// The one source of asset events. The document manager fires closing for each asset of a
/// document it closes.
class KR_PLATFORM_API AssetEventSource : public EventSource {
public:
    static AssetEventSource& get();

    void fireAssetClosing(AssetEvent* event);
    void fireAssetDeleting(AssetEvent* event);
    void fireAssetFullyInitialized(AssetEvent* event);

private:
    AssetEventSource();
};

} // namespace Kr
