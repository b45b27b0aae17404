/*
 * Keeps a design's settings and infers its drawing standard from them. Settings with an asset keep
 * their unit system as a named entity reference; those without one hold it in a member, and the
 * getter and setter choose by the same test.
 */
#include "Model/Documents/AssetSettings.h"

#include "Model/Design/DesignTypes.h"
#include "Model/Documents/Document.h"

namespace Kr {

StrongRef<AssetSettings> AssetAdapter::assetSettings() const
{
    // An adapter that doesn't override this has no settings, so `inferDrawingStandard` answers
    // ISO.
    return {};
}

AssetSettings::AssetSettings(Asset* asset, const EntityMetaType* type)
    : DesignEntity(asset ? asset->segment() : nullptr, type, 0, nullptr)
{
}

namespace CommonData {

CommonDataAssetSettings::CommonDataAssetSettings(Asset* asset)
    : AssetSettings(asset, s_metaType())
{
}

const EntityMetaType* CommonDataAssetSettings::s_metaType()
{
    // Looked up once; later calls return the first result.
    static const EntityMetaType* const type = EntityMetaType::find("Kr::CommonData::CommonDataAssetSettings");
    return type;
}

StrongRef<Units::UnitSystem> CommonDataAssetSettings::activeUnitSystem() const
{
    if (!asset())
        return m_unitSystem;
    // The cast is unchecked: whatever is stored under this name must be a `UnitSystem`.
    return StrongRef<Units::UnitSystem>(static_cast<Units::UnitSystem*>(reference("unitSystem")));
}

void CommonDataAssetSettings::activeUnitSystem(StrongRef<Units::UnitSystem> value)
{
    if (!asset())
        m_unitSystem = std::move(value);
    else
        reference("unitSystem", value.get());
}

StrongRef<ThreadSettings> CommonDataAssetSettings::threadSettings() const
{
    return StrongRef<ThreadSettings>(static_cast<ThreadSettings*>(reference("threadSettings")));
}

StrongRef<NameView::NamedViews> CommonDataAssetSettings::namedViews() const
{
    return StrongRef<NameView::NamedViews>(static_cast<NameView::NamedViews*>(reference("namedViews")));
}

Standards::EDrawingStandard PMISettings::inferDrawingStandard(const Asset* asset)
{
    auto* adapter = asset ? asset->adapter() : nullptr;
    const auto settings = adapter ? adapter->assetSettings() : StrongRef<AssetSettings>();
    const auto* common = settings ? Kr::queryInterface<CommonDataAssetSettings>(settings.get()) : nullptr;
    // No asset, adapter, settings of this type or unit system: each ends here as ISO.
    if (!common || !common->activeUnitSystem())
        return Standards::kISO;
    const auto& length = common->activeUnitSystem()->unitFor(Units::modelingLengthId);
    // Compared by address: just the shared `inch()` object gives ANSI, so a design in millimetres
    // gets ISO.
    return &length == &Units::SimpleUnit::inch() ? Standards::kANSI : Standards::kISO;
}

} // namespace CommonData
} // namespace Kr
