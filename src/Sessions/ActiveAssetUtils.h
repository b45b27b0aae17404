#pragma once

// Questions about the active asset session: the asset session of the active window's manager
// while that manager is activated. Each answers its empty result when there is no active session
// or an object along the way is missing. The lookup makes the active window's manager if needed.

#include "Common/Export.h"

namespace Kr {
class Asset;
class AssetAdapter;
class Document;
} // namespace Kr

namespace Kv {

class AssetSession;

namespace ActiveAssetUtils {

KV_API AssetSession* assetSession();
KV_API Kr::Asset* asset();
KV_API Kr::AssetAdapter* assetAdapter();
KV_API Kr::Asset* editingAsset();
KV_API Kr::AssetAdapter* editingAssetAdapter();
KV_API Kr::Document* getActiveDocument();
} // namespace ActiveAssetUtils
} // namespace Kv
