#include "Sessions/ActiveAssetUtils.h"

#include "Sessions/AssetSession.h"
#include "Sessions/SessionMgr.h"

#include "Model/Documents/Document.h"

#include <filesystem>

namespace Kv::ActiveAssetUtils {

AssetSession* assetSession()
{
    auto* manager = SessionMgr::get(-1, true);
    return manager ? manager->activeAssetSession() : nullptr;
}

Kr::Asset* asset()
{
    auto* session = assetSession();
    return session ? session->asset() : nullptr;
}

Kr::AssetAdapter* assetAdapter()
{
    auto* active = asset();
    return active ? active->adapter() : nullptr;
}

Kr::Asset* editingAsset()
{
    auto* session = assetSession();
    return session ? session->editingAsset() : nullptr;
}

Kr::AssetAdapter* editingAssetAdapter()
{
    auto* editing = editingAsset();
    return editing ? editing->adapter() : nullptr;
}

Kr::Document* getActiveDocument()
{
    auto* active = asset();
    return active ? active->document() : nullptr;
}

} // namespace Kv::ActiveAssetUtils
