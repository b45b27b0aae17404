#pragma once

#include "Common/Export.h"
#include "Geometry/OvGePoint3d.h"
#include "Geometry/OvGeVector3d.h"
#include "Inputs/Values/OneDGridData.h"
#include "Units/ParameterValue.h"

#include <cstdint>
#include <set>

namespace Kv {

class BoolValueCommandInput;

/// How a circular pattern spreads its occurrences.
enum CircularGridModelEnum : std::int32_t {
    /// Over the whole circle; the total angle is not edited.
    eCircularGridFull = 0,
    /// In one direction from the source up to the total angle.
    eCircularGridPartial = 1,
    /// In both directions from the source up to the total angle.
    eCircularGridSymmetric = 2,
};

/// The shape of a circular pattern as its grid handle keeps it: the axis, where the pattern
/// starts, the total angle (radians), the count, the model and the suppressed occurrences. A plain
/// value; no setter notifies anybody.
class KV_API CircularGridData {
public:
    /// Four occurrences over the full circle.
    CircularGridData();
    CircularGridData(std::int32_t count, CircularGridModelEnum model);
    CircularGridData(const CircularGridData&) = default;
    CircularGridData(CircularGridData&&) = default;
    CircularGridData& operator=(const CircularGridData&) = default;
    CircularGridData& operator=(CircularGridData&&) = default;
    ~CircularGridData() = default;

    const OvGePoint3d& circularAxisPoint() const { return m_circularAxisPoint; }
    void setCircularAxisPoint(const OvGePoint3d& point) { m_circularAxisPoint = point; }
    const OvGeVector3d& circularAxisDirection() const { return m_circularAxisDirection; }
    void setCircularAxisDirection(const OvGeVector3d& direction) { m_circularAxisDirection = direction; }
    const OvGePoint3d& circularStartRefPoint() const { return m_circularStartRefPoint; }
    void setCircularStartRefPoint(const OvGePoint3d& point) { m_circularStartRefPoint = point; }
    const Kr::Parameters::ParameterValue<double>& totalAngleParam() const { return m_totalAngleParam; }
    Kr::Parameters::ParameterValue<double>& accessTotalAngleParam() { return m_totalAngleParam; }
    const Kr::Parameters::ParameterValue<int>& countParam() const { return m_countParam; }
    Kr::Parameters::ParameterValue<int>& accessCountParam() { return m_countParam; }
    CircularGridModelEnum gridModel() const { return m_gridModel; }
    void setGridModel(CircularGridModelEnum model) { m_gridModel = model; }
    const std::set<int>& suppressedOccurrences() const { return m_suppressedOccurrences; }
    std::set<int>& accesssuppressedOccurrences() { return m_suppressedOccurrences; }
    void setSuppressedOccurrences(const std::set<int>& occurrences) { m_suppressedOccurrences = occurrences; }

    /// Geometry within the default tolerance; the count and the total angle with their texts (a
    /// NaN angle equals nothing).
    bool operator==(const CircularGridData& other) const;
    bool operator!=(const CircularGridData& other) const { return !(*this == other); }

private:
    OvGePoint3d m_circularAxisPoint{0.0, 0.0, 0.0};
    OvGeVector3d m_circularAxisDirection{0.0, 0.0, 1.0};
    OvGePoint3d m_circularStartRefPoint{1.0, 0.0, 0.0};
    Kr::Parameters::ParameterValue<double> m_totalAngleParam;
    Kr::Parameters::ParameterValue<int> m_countParam;
    CircularGridModelEnum m_gridModel;
    std::set<int> m_suppressedOccurrences;
};

/// The shape of a rectangular pattern: one row along each of two directions, the suppressed grid
/// entries, and whether each distance is the extent of the whole row or the spacing between
/// neighbours. A free-standing value starts as spacing; the rectangular grid handle switches its
/// own to extent.
class KV_API RectangularGridData {
public:
    RectangularGridData() = default;
    RectangularGridData(const RectangularGridData&) = default;
    RectangularGridData(RectangularGridData&&) = default;
    RectangularGridData& operator=(const RectangularGridData&) = default;
    RectangularGridData& operator=(RectangularGridData&&) = default;
    ~RectangularGridData() = default;

    const OneDGridData& uDirGridData() const { return m_uDirGridData; }
    OneDGridData& accessUDirGridData() { return m_uDirGridData; }
    const OneDGridData& vDirGridData() const { return m_vDirGridData; }
    OneDGridData& accessVDirGridData() { return m_vDirGridData; }

    const OvGeVector3d& uGridDirection() const { return m_uDirGridData.direction(); }
    const OvGeVector3d& vGridDirection() const { return m_vDirGridData.direction(); }
    const Kr::Parameters::ParameterValue<double>& uGridDistanceParam() const { return m_uDirGridData.distanceParam(); }
    const Kr::Parameters::ParameterValue<double>& vGridDistanceParam() const { return m_vDirGridData.distanceParam(); }
    const Kr::Parameters::ParameterValue<int>& uRowCountParam() const { return m_uDirGridData.countParam(); }
    const Kr::Parameters::ParameterValue<int>& vRowCountParam() const { return m_vDirGridData.countParam(); }
    bool isUSymmetric() const { return m_uDirGridData.symmetric(); }
    bool isVSymmetric() const { return m_vDirGridData.symmetric(); }
    /// The origin kept in the second direction; the grid handle gives both the same one.
    const OvGePoint3d& gridOrigin() const { return m_vDirGridData.origin(); }

    const std::set<int>& suppressedGridEntries() const { return m_suppressedGridEntries; }
    std::set<int>& accesssuppressedGridEntries() { return m_suppressedGridEntries; }
    void setSuppressedGridEntries(const std::set<int>& entries) { m_suppressedGridEntries = entries; }
    bool isExtentDistanceType() const { return m_isExtentDistanceType; }
    void setExtentDistanceType(bool extent) { m_isExtentDistanceType = extent; }

    /// The distance between neighbouring entries of a direction: 0.0 for fewer than two entries,
    /// the distance itself in spacing mode, the extent shared out over the gaps in extent mode.
    double uSpacingDistance() const { return spacingDistance(m_uDirGridData); }
    double vSpacingDistance() const { return spacingDistance(m_vDirGridData); }
    /// The number of entries; a direction whose spacing is essentially zero counts once.
    std::int32_t nTotalCount() const;

    /// Both directions and the suppressed entries; the distance type takes no part.
    bool operator==(const RectangularGridData& other) const;
    bool operator!=(const RectangularGridData& other) const { return !(*this == other); }

private:
    double spacingDistance(const OneDGridData& row) const;

    OneDGridData m_uDirGridData;
    OneDGridData m_vDirGridData;
    std::set<int> m_suppressedGridEntries;
    bool m_isExtentDistanceType = false;
};

/// The gaps between the entries of one row of `count` entries: half the count on either side of a
/// symmetric row, one fewer than the count on a one-sided row. Shared by the spacing computation
/// and the extent-to-spacing conversion, so both share one rule.
KV_API std::int32_t patternRowGaps(std::int32_t count, bool symmetric);

/// The second base of the grid handles: the suppression check box they make among their inputs.
/// The box belongs to the handle's input set; the pointer only observes it and is null before the
/// inputs are made and after they are destroyed.
class KV_API PatternGridManipulatorBase {
public:
    PatternGridManipulatorBase(const PatternGridManipulatorBase&) = delete;
    PatternGridManipulatorBase& operator=(const PatternGridManipulatorBase&) = delete;
    virtual ~PatternGridManipulatorBase();

    /// False while there is no check box.
    bool getSuppressionCheckboxValue() const;
    /// The unforced value change of the check box; nothing while there is none.
    void setSuppressionCheckboxValue(bool value);

protected:
    PatternGridManipulatorBase() = default;

    BoolValueCommandInput* m_pSuppressionCheckbox = nullptr;
};

} // namespace Kv
