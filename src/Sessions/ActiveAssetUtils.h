#pragma once

// Questions about the active asset session: the asset session of the active window's manager
// while that manager is activated. Each answers its empty result when there is no active session
// or an object along the way is missing. The lookup makes the active window's manager if needed.

#include "Common/Export.h"

#include "Foundation/RefCounted.h"
#include "Model/Documents/AssetSettings.h"

#include <memory>

namespace Kr {
class Asset;
class AssetAdapter;
class Document;
class SelectionSet;
namespace CloudService {
class CloudFile;
}
namespace Units {
class ComplexUnit;
class SimpleUnit;
} // namespace Units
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

KV_API Kr::StrongRef<Kr::AssetSettings> assetSettings();
/// Null unless the editing asset keeps the common design settings.
KV_API Kr::StrongRef<Kr::CommonData::PMISettings> pmiSettings();
KV_API Kr::StrongRef<Kr::Units::UnitSystem> activeUnitSystem();
/// 0.5 without annotation settings.
KV_API double activeAnnotationSize();
/// 0.01 without annotation settings.
KV_API double activeDefaultTolerance();
/// Without annotation settings, the standard inferred from the active asset.
KV_API Kr::Standards::EDrawingStandard activeDrawingStandard();

/// The active unit system's angle unit, or the degree; not owned.
KV_API const Kr::Units::SimpleUnit* findSimpleAngleUnit();
/// The same unit, owned by the caller.
KV_API Kr::Units::ComplexUnit* makeAngleUnit();
/// The active unit system's modelling length unit, or the centimetre; not owned.
KV_API const Kr::Units::SimpleUnit* findSimpleLengthUnit();
KV_API Kr::Units::ComplexUnit* makeLengthUnit();

/// The cloud store's file of the active document; empty when the store does not know it.
KV_API std::unique_ptr<Kr::CloudService::CloudFile> getActiveCloudFile();

/// Whether a selection of the set (the active one when null) lies in data that cannot be changed.
/// The answer for the active session's set is cached until `selectionSetChanged`, with its flags:
/// `fromReadonlyReference` is set when an examined instance comes from a read-only reference,
/// `allHaveTargets` cleared when one has no target component. Flags are only ever written so,
/// and only on the user-interface thread.
KV_API bool isSelectionSetReadonly(Kr::SelectionSet* set, bool* fromReadonlyReference = nullptr,
                                   bool* allHaveTargets = nullptr);
/// Forgets the cached answer; call it whenever the active selection set or its content changes.
KV_API void selectionSetChanged();

/// Facts about the document (the active one when null) for the next problem report.
KV_API void updateFileSizeToFerl(const Kr::Document* document = nullptr);
/// The number of occurrences beneath the root component of the document's active asset; nothing
/// is recorded for a document opened for reference or one whose active asset has no components.
KV_API void updateTotalComponentCountToFerl(const Kr::Document* document = nullptr);
KV_API void updateSystemResourceInfoToFerl();
} // namespace ActiveAssetUtils
} // namespace Kv
