#pragma once

#include "Foundation/RefCounted.h"
#include "Model/Design/DesignEntity.h"
#include "Units/UnitContext.h"

namespace Kr {

class Asset;

/// The settings a design keeps with it: an entity of its asset that stands outside the design's
/// entity table. Held by strong reference, usually by the asset's adapter.
class KR_PLATFORM_API AssetSettings : public Design::DesignEntity {
    KR_INTERFACE(Kr::AssetSettings, Design::DesignEntity)

protected:
    /// Without an asset the settings cannot change through transactions.
    AssetSettings(Asset* asset, const EntityMetaType* type);
};

namespace Standards {
enum EDrawingStandard : int { kISO = 0, kANSI = 1 };
}

namespace NameView {
class NamedViews;
}

namespace CommonData {

class ThreadSettings;

/// How a design annotates its dimensions and tolerances.
class KR_PLATFORM_API PMISettings : public RefCounted {
    KR_INTERFACE(Kr::CommonData::PMISettings, RefCounted)

public:
    static constexpr double kDefaultAnnotationSize = 0.5;
    static constexpr double kDefaultTolerance = 0.01;

    double annotationSize() const { return m_annotationSize; }
    void annotationSize(double value) { m_annotationSize = value; }
    double defaultTolerance() const { return m_defaultTolerance; }
    void defaultTolerance(double value) { m_defaultTolerance = value; }
    Standards::EDrawingStandard drawingStandard() const { return m_drawingStandard; }
    void drawingStandard(Standards::EDrawingStandard value) { m_drawingStandard = value; }

    /// The standard a design without annotation settings follows: ANSI for a design whose length
    /// unit is an inch unit, ISO otherwise and for no design.
    static Standards::EDrawingStandard inferDrawingStandard(const Asset* asset);

private:
    double m_annotationSize = kDefaultAnnotationSize;
    double m_defaultTolerance = kDefaultTolerance;
    Standards::EDrawingStandard m_drawingStandard = Standards::kISO;
};

/// The settings of an ordinary design: its units and its annotation settings, either of which may
/// be missing.
class KR_PLATFORM_API CommonDataAssetSettings : public AssetSettings {
    KR_INTERFACE(Kr::CommonData::CommonDataAssetSettings, AssetSettings)

public:
    /// The kinds of design; 1 is a direct-modelling design.
    enum DesignSubType : int { eParametricDesign = 0, eDirectModelingDesign = 1 };

    explicit CommonDataAssetSettings(Asset* asset = nullptr);
    static const EntityMetaType* s_metaType();

    const StrongRef<PMISettings>& pmiSettings() const { return m_pmiSettings; }
    void pmiSettings(StrongRef<PMISettings> value) { m_pmiSettings = std::move(value); }
    /// Setting the active unit system of settings that belong to an asset is a change of the
    /// design, undone with its transaction.
    StrongRef<Units::UnitSystem> activeUnitSystem() const;
    void activeUnitSystem(StrongRef<Units::UnitSystem> value);

    DesignSubType designSubType() const { return DesignSubType(number("designSubType", eParametricDesign)); }
    void designSubType(DesignSubType value) { setValue("designSubType", (long long)value); }
    /// Entities of the asset, null until set.
    StrongRef<ThreadSettings> threadSettings() const;
    void threadSettings(ThreadSettings* value) { reference("threadSettings", (Entity*)value); }
    StrongRef<NameView::NamedViews> namedViews() const;
    void namedViews(NameView::NamedViews* value) { reference("namedViews", (Entity*)value); }

private:
    StrongRef<PMISettings> m_pmiSettings;
    /// Without an asset, the unit system is held here instead of in a value.
    StrongRef<Units::UnitSystem> m_unitSystem;
};

} // namespace CommonData
} // namespace Kr
