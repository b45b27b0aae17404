#pragma once

#include "Common/Export.h"
#include "Geometry/OvGePoint3d.h"
#include "Geometry/OvGeVector3d.h"
#include "Units/ParameterValue.h"

namespace Kv {

/// A row of equally spaced pattern instances along one direction: where it starts, which way it
/// runs, the distance, how many instances, and whether it runs to both sides of the source. The
/// value of the one-direction grid input and of each direction of a rectangular grid.
class KV_API OneDGridData {
public:
    OneDGridData() = default;
    OneDGridData(const OneDGridData&) = default;
    OneDGridData(OneDGridData&&) = default;
    OneDGridData& operator=(const OneDGridData&) = default;
    OneDGridData& operator=(OneDGridData&&) = default;
    ~OneDGridData() = default;

    const OvGePoint3d& origin() const { return m_origin; }
    void setOrigin(const OvGePoint3d& origin) { m_origin = origin; }
    const OvGeVector3d& direction() const { return m_direction; }
    void setDirection(const OvGeVector3d& direction) { m_direction = direction; }
    const Kr::Parameters::ParameterValue<double>& distanceParam() const { return m_distanceParam; }
    Kr::Parameters::ParameterValue<double>& accessDistanceParam() { return m_distanceParam; }
    const Kr::Parameters::ParameterValue<int>& countParam() const { return m_countParam; }
    Kr::Parameters::ParameterValue<int>& accessCountParam() { return m_countParam; }
    bool symmetric() const { return m_symmetric; }
    void setSymmetric(bool symmetric) { m_symmetric = symmetric; }

    /// Points and directions compare within the geometry tolerance; the distance and the count
    /// must be identical, expression text included.
    bool operator==(const OneDGridData& other) const;
    bool operator!=(const OneDGridData& other) const { return !(*this == other); }

private:
    OvGePoint3d m_origin{0.0, 0.0, 0.0};
    OvGeVector3d m_direction{0.0, 0.0, 0.0};
    Kr::Parameters::ParameterValue<double> m_distanceParam{0.0};
    Kr::Parameters::ParameterValue<int> m_countParam{0};
    bool m_symmetric = false;
};

} // namespace Kv
