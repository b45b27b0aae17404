#include "Model/Documents/AssetSettings.h"

#include "Model/Documents/Document.h"

namespace Kr {

StrongRef<AssetSettings> AssetAdapter::assetSettings() const
{
    return {};
}

namespace CommonData {

Standards::EDrawingStandard PMISettings::inferDrawingStandard(const Asset* asset)
{
    auto* adapter = asset ? asset->adapter() : nullptr;
    const auto settings = adapter ? adapter->assetSettings() : StrongRef<AssetSettings>();
    const auto* common = settings ? Kr::queryInterface<CommonDataAssetSettings>(settings.get()) : nullptr;
    if (!common || !common->activeUnitSystem())
        return Standards::kISO;
    const auto& length = common->activeUnitSystem()->unitFor(Units::modelingLengthId);
    return &length == &Units::SimpleUnit::inch() ? Standards::kANSI : Standards::kISO;
}

} // namespace CommonData
} // namespace Kr
