#pragma once

#include "Foundation/RefCounted.h"
#include "Units/UnitContext.h"

namespace Kr {

class Asset;

/// The settings a design keeps with it. Held by strong reference.
class KR_PLATFORM_API AssetSettings : public RefCounted {
    KR_INTERFACE(Kr::AssetSettings, RefCounted)
};

namespace Standards {
enum EDrawingStandard : int { kISO = 0, kANSI = 1 };
}

namespace CommonData {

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
    const StrongRef<PMISettings>& pmiSettings() const { return m_pmiSettings; }
    void pmiSettings(StrongRef<PMISettings> value) { m_pmiSettings = std::move(value); }
    const StrongRef<Units::UnitSystem>& activeUnitSystem() const { return m_unitSystem; }
    void activeUnitSystem(StrongRef<Units::UnitSystem> value) { m_unitSystem = std::move(value); }

private:
    StrongRef<PMISettings> m_pmiSettings;
    StrongRef<Units::UnitSystem> m_unitSystem;
};

} // namespace CommonData
} // namespace Kr
