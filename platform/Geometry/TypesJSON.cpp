/*
 * Converts geometry values to and from JSON arrays of numbers. The public functions only choose
 * the components and their order; writeNumbers and readNumbers handle the arrays, with the length
 * fixed at compile time. Readers gather every number before they assign the target, which is what
 * keeps it untouched on failure.
 */
#include "Geometry/TypesJSON.h"
#include "Geometry/OvGeMatrix3d.h"
#include "Geometry/OvGePoint2d.h"

#include <array>
#include <optional>

namespace Kr::Types {

namespace {

template <size_t N>
void writeNumbers(JSONRef array, const std::array<double, N>& numbers)
{
    // Starting from an empty array makes a second write under the same key replace the numbers
    // instead of adding to them.
    array.makeEmptyArray();
    for (double number : numbers)
        array.push_back(number);
}

template <size_t N>
std::optional<std::array<double, N>> readNumbers(const JSONRef& array)
{
    // The length must match exactly: for a point in space, both [1, 2] and [1, 2, 3, 4] are
    // refused.
    if (!array.isArray() || array.size() != N)
        return std::nullopt;
    std::array<double, N> numbers{};
    for (size_t i = 0; i < N; ++i)
        if (!array[i].get(numbers[i]))
            return std::nullopt;
    return numbers;
}

} // namespace

void Point3dToJSON(const OvGePoint3d& point, JSONRef& node, std::string_view key)
{
    writeNumbers(node[key], std::array{point.x, point.y, point.z});
}

void Vector3dToJSON(const OvGeVector3d& vector, JSONRef& node, std::string_view key)
{
    writeNumbers(node[key], std::array{vector.x, vector.y, vector.z});
}

void Point2dToJSON(const OvGePoint2d& point, JSONRef& node, std::string_view key)
{
    writeNumbers(node[key], std::array{point.x, point.y});
}

void Matrix3dToJSON(const OvGeMatrix3d& matrix, JSONRef& node, std::string_view key)
{
    JSONRef rows = node[key];
    rows.makeEmptyArray();
    for (const auto& row : matrix.entry) {
        // The row is added first and then filled in place through the returned reference.
        JSONRef added = rows.push_back(JSONNode());
        writeNumbers(added, std::array{row[0], row[1], row[2], row[3]});
    }
}

bool JSONToPoint3d(const JSONRef& node, OvGePoint3d& point, std::string_view key)
{
    const auto numbers = readNumbers<3>(node[key]);
    if (numbers)
        point.set((*numbers)[0], (*numbers)[1], (*numbers)[2]);
    return numbers.has_value();
}

bool JSONToVector3d(const JSONRef& node, OvGeVector3d& vector, std::string_view key)
{
    const auto numbers = readNumbers<3>(node[key]);
    if (numbers)
        vector.set((*numbers)[0], (*numbers)[1], (*numbers)[2]);
    return numbers.has_value();
}

bool JSONToPoint2d(const JSONRef& node, OvGePoint2d& point, std::string_view key)
{
    const auto numbers = readNumbers<2>(node[key]);
    if (numbers)
        point = {(*numbers)[0], (*numbers)[1]};
    return numbers.has_value();
}

bool JSONToMatrix3d(const JSONRef& node, OvGeMatrix3d& matrix, std::string_view key)
{
    const JSONRef rows = node[key];
    // Checks the number of rows only; readNumbers checks the length of each row.
    if (!rows.isArray() || rows.size() != 4)
        return false;
    // Rows collect in a local matrix, so a bad last row cannot leave the caller's matrix half
    // overwritten.
    OvGeMatrix3d read;
    for (size_t i = 0; i < 4; ++i) {
        const auto row = readNumbers<4>(rows[i]);
        if (!row)
            return false;
        for (size_t j = 0; j < 4; ++j)
            read.entry[i][j] = (*row)[j];
    }
    matrix = read;
    return true;
}

} // namespace Kr::Types
