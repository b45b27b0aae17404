#pragma once

#include "Foundation/Data/JSON.h"
#include "Foundation/Export.h"

#include <string_view>

class OvGePoint2d;
class OvGePoint3d;
class OvGeVector3d;
class OvGeMatrix3d;

/// JSON forms of the geometry value types, stored under a member of an object: a point or vector
/// is an array of its coordinates ([x, y, z], [x, y]), a matrix an array of its four rows of four
/// entries. Doubles round-trip exactly. JSON has no form for NaN or the infinities: such a value is
/// written as null, and its member does not read back.
///
/// Writers replace the member `key` of `node` (a null node becomes an object). Readers answer
/// whether the member exists and has exactly the form of the type; on failure the target is left
/// untouched, so a missing key keeps the caller's default.
namespace Kr::Types {

KR_PLATFORM_API void Point3dToJSON(const OvGePoint3d& point, JSONRef& node, std::string_view key);
KR_PLATFORM_API void Vector3dToJSON(const OvGeVector3d& vector, JSONRef& node, std::string_view key);
KR_PLATFORM_API void Point2dToJSON(const OvGePoint2d& point, JSONRef& node, std::string_view key);
KR_PLATFORM_API void Matrix3dToJSON(const OvGeMatrix3d& matrix, JSONRef& node, std::string_view key);

KR_PLATFORM_API bool JSONToPoint3d(const JSONRef& node, OvGePoint3d& point, std::string_view key);
KR_PLATFORM_API bool JSONToVector3d(const JSONRef& node, OvGeVector3d& vector, std::string_view key);
KR_PLATFORM_API bool JSONToPoint2d(const JSONRef& node, OvGePoint2d& point, std::string_view key);
KR_PLATFORM_API bool JSONToMatrix3d(const JSONRef& node, OvGeMatrix3d& matrix, std::string_view key);

} // namespace Kr::Types
