#pragma once

// Conversions between the geometry value types and the arithmetic library. Include only from
// source files: the arithmetic library is heavy, and the headers of the value types stay light.

#include "Geometry/OvGeMatrix3d.h"

#include <glm/glm.hpp>

namespace OvGeGlm {

inline glm::dvec3 toGlm(const OvGeVector3d& v)
{
    return {v.x, v.y, v.z};
}

inline glm::dvec3 toGlm(const OvGePoint3d& p)
{
    return {p.x, p.y, p.z};
}

// The arithmetic library stores matrices column by column; ours are addressed row first.
inline glm::dmat4 toGlm(const OvGeMatrix3d& m)
{
    glm::dmat4 result;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            result[column][row] = m.entry[row][column];
    return result;
}

inline OvGeMatrix3d toMatrix(const glm::dmat4& m)
{
    OvGeMatrix3d result;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            result.entry[row][column] = m[column][row];
    return result;
}

} // namespace OvGeGlm
