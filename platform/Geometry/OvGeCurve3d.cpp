/*
 * Evaluates, transforms and compares bounded parametric curves: segments, circular and elliptic
 * arcs, polylines and rational B-splines. The base class finds its end points by calling the
 * virtual evalPoint at the virtual parameter limits, so a subclass gets them from those overrides.
 * Transforms change the stored geometry in place and leave angles and knots alone, so a parameter
 * keeps its meaning along the curve. Comparisons match type() first, which is what makes the
 * following static_cast valid, and then compare the defining data; two curves that trace the same
 * points from different data are unequal.
 */
#include "Geometry/OvGeCurve3d.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kFullTurn = 2.0 * std::numbers::pi;

bool sameNumber(double a, double b, const OvGeTol& tol)
{
    // One absolute tolerance serves radii, angles, knots and weights alike. A NaN on either side
    // compares as unequal.
    return std::abs(a - b) <= tol.equalVector();
}

bool samePoints(const std::vector<OvGePoint3d>& a, const std::vector<OvGePoint3d>& b, const OvGeTol& tol)
{
    // With both end iterators given, std::equal answers false for lists of different length
    // instead of reading past the shorter one.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [&](const OvGePoint3d& p, const OvGePoint3d& q) { return p.isEqualTo(q, tol); });
}

bool sameNumbers(const std::vector<double>& a, const std::vector<double>& b, const OvGeTol& tol)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [&](double p, double q) { return sameNumber(p, q, tol); });
}

// The unit part of `reference` across `unitNormal`, or a perpendicular of the normal when the
// reference has no such part.
OvGeVector3d inPlaneReference(const OvGeVector3d& unitNormal, const OvGeVector3d& reference)
{
    // Subtracts the component along the normal, which is correct only for a unit normal. For
    // normal (0, 0, 1) and reference (3, 0, 4) the dot product is 4, leaving (3, 0, 0), which
    // normalises to (1, 0, 0).
    const OvGeVector3d across = reference - unitNormal * unitNormal.dotProduct(reference);
    if (across.isZeroLength())
        return unitNormal.perpVector();
    return across.normal();
}

} // namespace

bool OvGeCurve3d::hasStartPoint(OvGePoint3d& point) const
{
    point = evalPoint(startParam());
    return true;
}

bool OvGeCurve3d::hasEndPoint(OvGePoint3d& point) const
{
    point = evalPoint(endParam());
    return true;
}

OvGeLineSeg3d& OvGeLineSeg3d::set(const OvGePoint3d& start, const OvGePoint3d& end)
{
    m_start = start;
    m_end = end;
    return *this;
}

OvGeEntity3d& OvGeLineSeg3d::transformBy(const OvGeMatrix3d& matrix)
{
    m_start.transformBy(matrix);
    m_end.transformBy(matrix);
    return *this;
}

bool OvGeLineSeg3d::isEqualTo(const OvGeEntity3d& other, const OvGeTol& tol) const
{
    if (other.type() != type())
        return false;
    const auto& line = static_cast<const OvGeLineSeg3d&>(other);
    return m_start.isEqualTo(line.m_start, tol) && m_end.isEqualTo(line.m_end, tol);
}

OvGeCircArc3d::OvGeCircArc3d()
    : OvGeCircArc3d({0.0, 0.0, 0.0}, {0.0, 0.0, 1.0}, 1.0)
{
}

OvGeCircArc3d::OvGeCircArc3d(const OvGePoint3d& center, const OvGeVector3d& normal, double radius)
    : OvGeCircArc3d(center, normal, normal.perpVector(), radius, 0.0, kFullTurn)
{
}

// m_refVec is computed from m_normal, so m_normal must stay declared before m_refVec in the class;
// members initialise in declaration order, not in the order of this list.
OvGeCircArc3d::OvGeCircArc3d(const OvGePoint3d& center, const OvGeVector3d& normal, const OvGeVector3d& refVec,
                             double radius, double startAngle, double endAngle)
    : m_center(center)
    , m_normal(normal.isZeroLength() ? OvGeVector3d(0.0, 0.0, 1.0) : normal.normal())
    , m_refVec(inPlaneReference(m_normal, refVec))
    , m_radius(radius)
    , m_startAngle(startAngle)
    , m_endAngle(endAngle)
{
}

OvGeEntity3d& OvGeCircArc3d::transformBy(const OvGeMatrix3d& matrix)
{
    const OvGeVector3d reference = matrix * m_refVec;
    // Both in-plane axes are carried over before any member changes, because the side axis is
    // derived from the old normal and reference. Mirroring x, for example, sends reference (1, 0,
    // 0) to (-1, 0, 0) and keeps side (0, 1, 0), so their cross product is (0, 0, -1).
    const OvGeVector3d side = matrix * m_normal.crossProduct(m_refVec);
    // The normal follows the transformed in-plane axes, so that a mirror turns the arc over.
    const OvGeVector3d normal = reference.crossProduct(side);
    m_center.transformBy(matrix);
    // The stored reference has unit length, so the length of its image is the scale factor: a
    // uniform scale of 2 turns radius 3 into 6.
    m_radius *= reference.length();
    // A matrix that flattens the arc's plane leaves no cross product to normalise; the previous
    // normal is then kept.
    if (!normal.isZeroLength())
        m_normal = normal.normal();
    m_refVec = inPlaneReference(m_normal, reference);
    return *this;
}

bool OvGeCircArc3d::isEqualTo(const OvGeEntity3d& other, const OvGeTol& tol) const
{
    if (other.type() != type())
        return false;
    const auto& arc = static_cast<const OvGeCircArc3d&>(other);
    // Angles are compared as plain numbers without reduction by full turns, so an arc from 0 to π
    // differs from one from 2π to 3π.
    return m_center.isEqualTo(arc.m_center, tol) && m_normal.isEqualTo(arc.m_normal, tol)
        && m_refVec.isEqualTo(arc.m_refVec, tol) && sameNumber(m_radius, arc.m_radius, tol)
        && sameNumber(m_startAngle, arc.m_startAngle, tol) && sameNumber(m_endAngle, arc.m_endAngle, tol);
}

OvGePoint3d OvGeCircArc3d::evalPoint(double angle) const
{
    // The side axis is the direction of angle π/2. It needs no normalising, since normal and
    // reference are perpendicular unit vectors.
    const OvGeVector3d side = m_normal.crossProduct(m_refVec);
    return m_center + (m_refVec * std::cos(angle) + side * std::sin(angle)) * m_radius;
}

OvGeEllipArc3d::OvGeEllipArc3d()
    : OvGeEllipArc3d({0.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, 1.0, 1.0, 0.0, kFullTurn)
{
}

OvGeEllipArc3d::OvGeEllipArc3d(const OvGePoint3d& center, const OvGeVector3d& majorAxis, const OvGeVector3d& minorAxis,
                               double majorRadius, double minorRadius, double startAngle, double endAngle)
    : m_center(center)
    , m_majorAxis(majorAxis.normal())
    , m_minorAxis(minorAxis.normal())
    , m_majorRadius(majorRadius)
    , m_minorRadius(minorRadius)
    , m_startAngle(startAngle)
    , m_endAngle(endAngle)
{
}

OvGeEntity3d& OvGeEllipArc3d::transformBy(const OvGeMatrix3d& matrix)
{
    const OvGeVector3d major = matrix * m_majorAxis;
    const OvGeVector3d minor = matrix * m_minorAxis;
    m_center.transformBy(matrix);
    // Each radius absorbs the stretch that normalising its axis drops: a scale of 2 along the
    // major axis alone turns radii 1 and 1 into 2 and 1.
    m_majorRadius *= major.length();
    m_minorRadius *= minor.length();
    m_majorAxis = major.normal();
    m_minorAxis = minor.normal();
    return *this;
}

bool OvGeEllipArc3d::isEqualTo(const OvGeEntity3d& other, const OvGeTol& tol) const
{
    if (other.type() != type())
        return false;
    const auto& arc = static_cast<const OvGeEllipArc3d&>(other);
    return m_center.isEqualTo(arc.m_center, tol) && m_majorAxis.isEqualTo(arc.m_majorAxis, tol)
        && m_minorAxis.isEqualTo(arc.m_minorAxis, tol) && sameNumber(m_majorRadius, arc.m_majorRadius, tol)
        && sameNumber(m_minorRadius, arc.m_minorRadius, tol) && sameNumber(m_startAngle, arc.m_startAngle, tol)
        && sameNumber(m_endAngle, arc.m_endAngle, tol);
}

OvGePoint3d OvGeEllipArc3d::evalPoint(double angle) const
{
    return m_center + m_majorAxis * (m_majorRadius * std::cos(angle)) + m_minorAxis * (m_minorRadius * std::sin(angle));
}

OvGePoint3d OvGePolyline3d::fitPointAt(int index) const
{
    // The test is made on the signed index, since a negative value cast to size_t would become a
    // huge one.
    if (index < 0 || index >= numFitPoints())
        return {};
    return m_points[static_cast<size_t>(index)];
}

double OvGePolyline3d::length() const
{
    double total = 0.0;
    // Starting at 1 gives each point a predecessor; an empty or single-point polyline has length
    // 0.
    for (size_t i = 1; i < m_points.size(); ++i)
        total += m_points[i].distanceTo(m_points[i - 1]);
    return total;
}

OvGeEntity3d& OvGePolyline3d::transformBy(const OvGeMatrix3d& matrix)
{
    for (auto& point : m_points)
        point.transformBy(matrix);
    return *this;
}

bool OvGePolyline3d::isEqualTo(const OvGeEntity3d& other, const OvGeTol& tol) const
{
    return other.type() == type() && samePoints(m_points, static_cast<const OvGePolyline3d&>(other).m_points, tol);
}

OvGePoint3d OvGePolyline3d::evalPoint(double param) const
{
    // These two early returns also protect the size() - 2 below, which would wrap around for fewer
    // than two points.
    if (m_points.empty())
        return {};
    if (m_points.size() == 1)
        return m_points.front();
    // The first and last segments carry the parameters beyond the ends.
    const double last = static_cast<double>(m_points.size() - 2);
    // With four points the last segment is 2: parameter 3 uses segment 2 with factor 1 and lands
    // on the last point, while -0.5 uses segment 0 with factor -0.5 and lies before the first. The
    // finite test keeps NaN and infinity out of the index cast.
    const double segment = std::isfinite(param) ? std::clamp(std::floor(param), 0.0, last) : 0.0;
    const auto index = static_cast<size_t>(segment);
    return m_points[index] + (m_points[index + 1] - m_points[index]) * (param - segment);
}

OvGeNurbCurve3d::OvGeNurbCurve3d(int degree, std::vector<OvGePoint3d> controlPoints, std::vector<double> knots,
                                 std::vector<double> weights)
    : m_degree(degree)
    , m_controlPoints(std::move(controlPoints))
    , m_knots(std::move(knots))
    , m_weights(std::move(weights))
{
}

bool OvGeNurbCurve3d::isValid() const
{
    const auto count = m_controlPoints.size();
    // The sizes are settled first because the later tests index the knots by degree and count.
    // Degree 2 with 3 control points, for example, needs 6 knots.
    if (m_degree < 1 || count < static_cast<size_t>(m_degree) + 1 || m_knots.size() != count + m_degree + 1)
        return false;
    // Finiteness is tested before order, as a NaN has no place in a sorted sequence.
    if (!std::all_of(m_knots.begin(), m_knots.end(), [](double k) { return std::isfinite(k); })
        || !std::is_sorted(m_knots.begin(), m_knots.end()))
        return false;
    if (!(m_knots[count] > m_knots[static_cast<size_t>(m_degree)]))
        return false;
    // Strictly positive weights keep the homogeneous w above zero, which evalPoint divides by at
    // the end.
    if (!m_weights.empty()
        && (m_weights.size() != count
            || !std::all_of(m_weights.begin(), m_weights.end(), [](double w) { return std::isfinite(w) && w > 0.0; })))
        return false;
    return true;
}

OvGeEntity3d& OvGeNurbCurve3d::transformBy(const OvGeMatrix3d& matrix)
{
    for (auto& point : m_controlPoints)
        point.transformBy(matrix);
    return *this;
}

bool OvGeNurbCurve3d::isEqualTo(const OvGeEntity3d& other, const OvGeTol& tol) const
{
    if (other.type() != type())
        return false;
    const auto& curve = static_cast<const OvGeNurbCurve3d&>(other);
    // An empty weight list and a list of ones describe the same curve but compare as unequal here.
    return m_degree == curve.m_degree && samePoints(m_controlPoints, curve.m_controlPoints, tol)
        && sameNumbers(m_knots, curve.m_knots, tol) && sameNumbers(m_weights, curve.m_weights, tol);
}

double OvGeNurbCurve3d::startParam() const
{
    // An invalid curve answers 0 for both limits, so its interval collapses and the knots are not
    // indexed.
    return isValid() ? m_knots[static_cast<size_t>(m_degree)] : 0.0;
}

double OvGeNurbCurve3d::endParam() const
{
    return isValid() ? m_knots[m_controlPoints.size()] : 0.0;
}

OvGePoint3d OvGeNurbCurve3d::evalPoint(double param) const
{
    if (!isValid())
        return m_controlPoints.empty() ? OvGePoint3d() : m_controlPoints.front();

    const auto p = static_cast<size_t>(m_degree);
    const size_t count = m_controlPoints.size();
    const double t = std::isfinite(param) ? std::clamp(param, startParam(), endParam()) : startParam();
    // The knot span [knot[k], knot[k + 1]) that holds t; the end of the interval belongs to the
    // last span.
    const auto first = m_knots.begin() + static_cast<std::ptrdiff_t>(p);
    const auto last = m_knots.begin() + static_cast<std::ptrdiff_t>(count);
    // For degree 2, four points and knots 0 0 0 1 2 2 2, the search covers knots 2 and 3 only: t =
    // 0 gives k = 2, while t = 1 and the end t = 2 both give k = 3.
    const size_t k =
        std::clamp(static_cast<size_t>(std::upper_bound(first, last, t) - m_knots.begin()) - 1, p, count - 1);

    // De Boor's recurrence on homogeneous points (w·P, w).
    struct Homogeneous {
        double x, y, z, w;
    };
    // Only control points k - p to k influence this span; k is at least p, so the first index
    // cannot go negative.
    std::vector<Homogeneous> d(p + 1);
    for (size_t j = 0; j <= p; ++j) {
        const auto& point = m_controlPoints[j + k - p];
        const double w = m_weights.empty() ? 1.0 : m_weights[j + k - p];
        d[j] = {point.x * w, point.y * w, point.z * w, w};
    }
    for (size_t r = 1; r <= p; ++r) {
        // j runs downwards because d[j] needs d[j - 1] from the previous round; running upwards
        // would read a value already overwritten.
        for (size_t j = p; j >= r; --j) {
            // For degree 1, knots 0 0 1 1 and t = 0.25, k is 1, left is 0 and span is 1, so alpha
            // 0.25 blends a quarter of the way from the first point to the second.
            const double left = m_knots[j + k - p];
            const double span = m_knots[j + 1 + k - r] - left;
            // Repeated knots can make the span zero; alpha 0 then takes d[j - 1] whole and avoids
            // dividing by zero.
            const double alpha = span > 0.0 ? (t - left) / span : 0.0;
            d[j] = {(1.0 - alpha) * d[j - 1].x + alpha * d[j].x, (1.0 - alpha) * d[j - 1].y + alpha * d[j].y,
                    (1.0 - alpha) * d[j - 1].z + alpha * d[j].z, (1.0 - alpha) * d[j - 1].w + alpha * d[j].w};
        }
    }
    // Dividing by w turns the homogeneous result back into an ordinary point.
    return {d[p].x / d[p].w, d[p].y / d[p].w, d[p].z / d[p].w};
}
