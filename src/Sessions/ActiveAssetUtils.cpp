#include "Sessions/ActiveAssetUtils.h"

#include "Sessions/AssetSession.h"
#include "Sessions/DocumentSession.h"
#include "Sessions/SelectionManagers.h"
#include "Sessions/SessionMgr.h"

#include "Foundation/TextConversion.h"
#include "Model/Design/DesignTypes.h"
#include "Model/Documents/Document.h"
#include "Model/Documents/DocumentServices.h"
#include "Model/Documents/EditServices.h"
#include "Model/Selections/Selection.h"
#include "Model/Selections/SelectionSet.h"
#include "Services/CloudFileStore.h"
#include "Services/Components.h"
#include "Services/ProblemReporting.h"
#include "Units/UnitContext.h"

#include <filesystem>

namespace Kv::ActiveAssetUtils {

namespace {

constexpr double kDefaultAnnotationSize = 0.5;
constexpr double kDefaultTolerance = 0.01;

/// The last answer for the active session's selection set, kept until `selectionSetChanged`.
struct ReadonlyCache {
    Kr::SelectionSet* set = nullptr;
    bool result = false;
    bool fromReadonlyReference = false;
    bool allHaveTargets = true;
};

ReadonlyCache& readonlyCache()
{
    static ReadonlyCache cache;
    return cache;
}

const Kr::CommonData::CommonDataAssetSettings* commonSettings(const Kr::StrongRef<Kr::AssetSettings>& settings)
{
    return settings ? Kr::queryInterface<Kr::CommonData::CommonDataAssetSettings>(settings.get()) : nullptr;
}

Kr::Units::UnitContext angleContext()
{
    return Kr::Units::UnitContext(activeUnitSystem(), Kr::Units::UnitDegree::get());
}

Kr::Units::UnitContext lengthContext()
{
    return Kr::Units::UnitContext(activeUnitSystem(), Kr::Units::modelingLengthId, L"cm");
}

/// The asset whose rules decide what is read-only: the one the active asset is edited in, when a
/// component asset is edited in place, else the active asset itself.
Kr::Asset* readonlyContextAsset()
{
    auto* active = asset();
    if (!active || !Kr::queryInterface<Kr::Comp::ComponentAssetAdapter>(active->adapter()))
        return active;
    auto* context = Kr::EIPMgr::get().contextAsset(active);
    return context ? context : active;
}

/// Notes, for an instance of a component, whether that component comes from a read-only
/// reference and whether it has one at all.
void examineInstance(const Kr::Asset* context, const Kr::LogicalSelection& selection, bool* fromReadonlyReference,
                     bool* allHaveTargets)
{
    if (!fromReadonlyReference && !allHaveTargets)
        return;
    const auto* instance = Kr::queryInterface<Kr::Comp::ComponentInstance>(selection.logicalPath().leaf());
    if (!instance)
        return;
    const auto target = instance->targetComponent();
    if (fromReadonlyReference && target && target->asset()
        && Kr::AssetUtil::isReadonlyXRefAsset(context, target->asset()))
        *fromReadonlyReference = true;
    if (allHaveTargets && !target)
        *allHaveTargets = false;
}

bool computeReadonly(Kr::SelectionSet* set, bool* fromReadonlyReference, bool* allHaveTargets)
{
    if (!set)
        set = selectionSet();
    auto* context = readonlyContextAsset();
    if (!context || !set)
        return false;
    for (const auto& selection : set->selections()) {
        const auto* logical = Kr::queryInterface<Kr::LogicalSelection>(selection.get());
        if (!logical)
            continue;
        examineInstance(context, *logical, fromReadonlyReference, allHaveTargets);
        if (Kr::ComponentUtil::isObjectPathReadonly(context, logical->logicalPath()))
            return true;
    }
    return false;
}

const Kr::Document* documentOrActive(const Kr::Document* document)
{
    return document ? document : getActiveDocument();
}

} // namespace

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

Kr::SelectionSet* selectionSet()
{
    auto* session = assetSession();
    return session ? SelectionManagers::get().selectionSet(session->selectionManager()) : nullptr;
}

Kr::SelectionSet* highlightSet()
{
    auto* session = assetSession();
    return session ? SelectionManagers::get().highlightSet(session->selectionManager()) : nullptr;
}

Kr::StrongRef<Kr::AssetSettings> assetSettings()
{
    auto* adapter = editingAssetAdapter();
    return adapter ? adapter->assetSettings() : Kr::StrongRef<Kr::AssetSettings>();
}

Kr::StrongRef<Kr::CommonData::PMISettings> pmiSettings()
{
    const auto settings = assetSettings();
    const auto* common = commonSettings(settings);
    return common ? common->pmiSettings() : Kr::StrongRef<Kr::CommonData::PMISettings>();
}

Kr::StrongRef<Kr::Units::UnitSystem> activeUnitSystem()
{
    const auto settings = assetSettings();
    const auto* common = commonSettings(settings);
    return common ? common->activeUnitSystem() : Kr::StrongRef<Kr::Units::UnitSystem>();
}

double activeAnnotationSize()
{
    const auto settings = pmiSettings();
    return settings ? settings->annotationSize() : kDefaultAnnotationSize;
}

double activeDefaultTolerance()
{
    const auto settings = pmiSettings();
    return settings ? settings->defaultTolerance() : kDefaultTolerance;
}

Kr::Standards::EDrawingStandard activeDrawingStandard()
{
    const auto settings = pmiSettings();
    return settings ? settings->drawingStandard() : Kr::CommonData::PMISettings::inferDrawingStandard(asset());
}

const Kr::Units::SimpleUnit* findSimpleAngleUnit()
{
    return angleContext().findSimpleExpectedUnits();
}

Kr::Units::ComplexUnit* makeAngleUnit()
{
    return angleContext().cloneExpectedUnits();
}

const Kr::Units::SimpleUnit* findSimpleLengthUnit()
{
    return lengthContext().findSimpleExpectedUnits();
}

Kr::Units::ComplexUnit* makeLengthUnit()
{
    return lengthContext().cloneExpectedUnits();
}

std::unique_ptr<Kr::CloudService::CloudFile> getActiveCloudFile()
{
    auto* manager = SessionMgr::get(-1, true);
    auto* session = manager ? manager->activeDocumentSession() : nullptr;
    auto* document = session ? session->document() : nullptr;
    auto* store = Kr::CloudService::CloudFileStore::get();
    if (!document || !store || !store->isCloudPath(document->filePath()))
        return nullptr;
    return store->cloudFile(document->filePath());
}

bool isSelectionSetReadonly(Kr::SelectionSet* set, bool* fromReadonlyReference, bool* allHaveTargets)
{
    // A null set stands for the active one but never reaches the cache: with no active session an
    // empty cache entry would pass for a hit and hand out an earlier set's answer.
    if (!set || set != selectionSet())
        return computeReadonly(set, fromReadonlyReference, allHaveTargets);
    auto& cache = readonlyCache();
    if (cache.set != set) {
        cache.fromReadonlyReference = false;
        cache.allHaveTargets = true;
        cache.result = computeReadonly(set, &cache.fromReadonlyReference, &cache.allHaveTargets);
        cache.set = set;
    }
    if (fromReadonlyReference)
        *fromReadonlyReference = cache.fromReadonlyReference;
    if (allHaveTargets)
        *allHaveTargets = cache.allHaveTargets;
    return cache.result;
}

void selectionSetChanged()
{
    readonlyCache().set = nullptr;
}

void updateFileSizeToFerl(const Kr::Document* document)
{
    document = documentOrActive(document);
    if (!document)
        return;
    const std::wstring& path = document->filePath();
    auto& ferl = Kr::FerlWrapper::get();
    if (path.empty()) {
        if (!document->isOnDisk())
            ferl.setActiveFileSize(L"New Document/Not saved");
        return;
    }
    // A link or mount point counts as there without being followed; a folder, a dangling link or
    // an unreadable file records nothing rather than failing the caller. The path is made through
    // the one conversion of wide text: the process locale may not hold every character of a name.
    const std::filesystem::path file(Kr::toUtf8(path));
    std::error_code error;
    const auto status = std::filesystem::symlink_status(file, error);
    if (error || !std::filesystem::exists(status))
        return;
    const auto bytes = std::filesystem::file_size(file, error);
    if (error)
        return;
    ferl.setActiveFileSize(std::to_wstring(bytes / 1024) + L"KB");
}

void updateTotalComponentCountToFerl(const Kr::Document* document)
{
    document = documentOrActive(document);
    if (!document || document->openedForReference())
        return;
    auto* active = document->activeAsset();
    auto* adapter = active ? Kr::queryInterface<Kr::Comp::ComponentAssetAdapter>(active->adapter()) : nullptr;
    if (!adapter)
        return;
    std::size_t count = 0;
    if (const auto root = adapter->rootComponent()) {
        // Every occurrence beneath the root counts, hidden ones too: a sub-assembly placed twice
        // brings its parts twice.
        Kr::Comp::ComponentVisitor visitor(Kr::Comp::ComponentVisitor::eOccurrences, false, true);
        visitor.visit(root.get());
        count = visitor.occurrencePaths().size();
    }
    Kr::FerlWrapper::get().setTotalComponentCount(count);
}

void updateSystemResourceInfoToFerl()
{
    Kr::FerlWrapper::get().updateSystemResourceInfo();
}

} // namespace Kv::ActiveAssetUtils
