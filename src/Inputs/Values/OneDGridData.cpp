/*
 * Compares two grids member by member, stopping at the first difference, with the distance and
 * count parameters tested last.
 */
#include "Inputs/Values/OneDGridData.h"

namespace Kv {

bool OneDGridData::operator==(const OneDGridData& other) const
{
    if (this == &other)
        return true;
    return m_symmetric == other.m_symmetric && m_origin == other.m_origin && m_direction == other.m_direction
        && m_distanceParam.isIdentical(other.m_distanceParam) && m_countParam.isIdentical(other.m_countParam);
}

} // namespace Kv
