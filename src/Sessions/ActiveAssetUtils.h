#pragma once

// Questions about the active asset session: the asset session of the active window's manager
// while that manager is activated. Each answers its empty result when there is no active session
// or an object along the way is missing. The lookup makes the active window's manager if needed.

#include "Common/Export.h"

namespace Kr {
class Asset;
class AssetAdapter;
class Document;
class SelectionSet;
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
KV_API Kr::SelectionSet* selectionSet();
KV_API Kr::SelectionSet* highlightSet();

/// Whether a selection of the set (the active one for null) lies in read-only data. For the
/// active session's set the answer and both flags are cached until `selectionSetChanged`; the
/// flags are only ever written as documented, so the caller initialises them.
KV_API bool isSelectionSetReadonly(Kr::SelectionSet* set, bool* readonlyXRefInstance = nullptr,
                                   bool* allInstancesHaveTargets = nullptr);
/// Forgets the cached answer; callers call it whenever the active selection set changes.
KV_API void selectionSetChanged();

/// The file size of the document (the active one for null) as "NKB", or "New Document/Not saved";
/// nothing when the size cannot be read.
KV_API void updateFileSizeToFerl(Kr::Document* document = nullptr);

} // namespace ActiveAssetUtils
} // namespace Kv
