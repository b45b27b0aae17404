/*
 * Tells sites of an asset's closing, deletion and full initialization: each fire method passes the
 * caller's event to `deliver` with the matching handler, empty here.
 */
#include "Model/Documents/AssetEvents.h"

#include "Foundation/Events/Deliver.h"

namespace Kr {

void AssetEventSite::assetClosing(AssetEvent*) {}
void AssetEventSite::assetDeleting(AssetEvent*) {}
void AssetEventSite::assetFullyInitialized(AssetEvent*) {}

AssetEventSource::AssetEventSource()
    : EventSource(std::string_view("AssetEventSource"))
{
}

AssetEventSource& AssetEventSource::get()
{
    // Made on the first call; `DocumentMgr::get` calls this first so that the source outlives the
    // manager.
    static AssetEventSource source;
    return source;
}

void AssetEventSource::fireAssetClosing(AssetEvent* event)
{
    deliver(*this, &AssetEventSite::assetClosing, event);
}

void AssetEventSource::fireAssetDeleting(AssetEvent* event)
{
    deliver(*this, &AssetEventSite::assetDeleting, event);
}

void AssetEventSource::fireAssetFullyInitialized(AssetEvent* event)
{
    deliver(*this, &AssetEventSite::assetFullyInitialized, event);
}

} // namespace Kr
