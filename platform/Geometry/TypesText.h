#pragma once

#include "Foundation/Export.h"
#include "Geometry/Types.h"

#include <string>
#include <string_view>

class OvGePoint2d;
class OvGePoint3d;
class OvGeVector3d;
class OvGeMatrix3d;

/// Text forms of the value types, as transcripts and logs carry them: the numbers in parentheses,
/// separated by commas without blanks, so that a form is one word on a text-command line:
/// "(1,2.5,-3)". Numbers are written in the shortest form that reads back to the same double, and
/// read and written without the process locale; "inf", "-inf" and "nan" stand for the non-finite
/// values. A matrix is its 16 entries row by row.
///
/// Readers accept blanks around the numbers and answer whether the whole text was one form of the
/// type; on failure the target is left untouched.
namespace Kr::Types {

KR_PLATFORM_API std::wstring Point3dToString(const OvGePoint3d& point);
KR_PLATFORM_API std::wstring Vector3dToString(const OvGeVector3d& vector);
KR_PLATFORM_API std::wstring Point2dToString(const OvGePoint2d& point);
KR_PLATFORM_API std::wstring Matrix3dToString(const OvGeMatrix3d& matrix);
/// "(xMin,yMin,xMax,yMax)".
KR_PLATFORM_API std::wstring BRectToString(const Kr::BRect& rect);
/// "(red,green,blue,alpha)".
KR_PLATFORM_API std::wstring ColorToString(const Kr::Color& color);

KR_PLATFORM_API bool StringToPoint3d(std::wstring_view text, OvGePoint3d& point);
KR_PLATFORM_API bool StringToMatrix3d(std::wstring_view text, OvGeMatrix3d& matrix);
KR_PLATFORM_API bool StringToBRect(std::wstring_view text, Kr::BRect& rect);
KR_PLATFORM_API bool StringToColor(std::wstring_view text, Kr::Color& color);

/// One double in the form above, and its reader; the reader answers false for anything but one
/// number and then leaves `value` untouched.
KR_PLATFORM_API std::wstring DoubleToString(double value);
KR_PLATFORM_API bool StringToDouble(std::wstring_view text, double& value);

} // namespace Kr::Types
