#pragma once

#include "Foundation/Export.h"

/// The tolerances of geometric comparisons: two points are equal when they lie within `equalPoint`
/// of each other, two vectors when their difference is no longer than `equalVector`, and a vector
/// no longer than `equalVector` counts as zero.
class KR_PLATFORM_API OvGeTol {
public:
    static constexpr double kDefault = 1.0e-10;

    constexpr OvGeTol() = default;
    constexpr OvGeTol(double equalPoint, double equalVector)
        : m_equalPoint(equalPoint)
        , m_equalVector(equalVector)
    {
    }

    constexpr double equalPoint() const { return m_equalPoint; }
    constexpr double equalVector() const { return m_equalVector; }

private:
    double m_equalPoint = kDefault;
    double m_equalVector = kDefault;
};

/// Process-wide settings of the geometry types.
struct KR_PLATFORM_API OvGeContext {
    /// The tolerance that every comparison uses when the caller names none. Set it only on the
    /// user-interface thread, before geometry is compared.
    static OvGeTol gTol;
};
