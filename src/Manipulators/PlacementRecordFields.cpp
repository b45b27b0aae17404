/*
 * Moves single fields of placement records to and from JSON, with one overload per field type, so
 * that a record names only key and member and the type picks the conversion. Plain values are read
 * through readPlain, geometry goes through the Kr::Types converters, and parameters travel as bare
 * numbers.
 */
#include "Manipulators/PlacementRecordFields.h"

#include "Geometry/TypesJSON.h"

namespace Kv::PlacementFields {

namespace {

/// Reads a plain JSON value under `key` only when the key exists; a value of another kind reads
/// as `fallback`.
template <class T>
void readPlain(const Kr::JSONRef& in, const char* key, T& field, T fallback)
{
    if (!in.exists(key))
        return;
    // A field holding 7 stays 7 if the key is absent, but becomes 0 if the key holds a value of
    // another kind.
    if (!in[key].get(field))
        field = fallback;
}

} // namespace

void read(const Kr::JSONRef& in, const char* key, bool& field)
{
    readPlain(in, key, field, false);
}

void read(const Kr::JSONRef& in, const char* key, double& field)
{
    readPlain(in, key, field, 0.0);
}

void read(const Kr::JSONRef& in, const char* key, std::int32_t& field)
{
    readPlain(in, key, field, 0);
}

void read(const Kr::JSONRef& in, const char* key, std::uint32_t& field)
{
    // The literal needs its suffix: T is deduced from both the field and the fallback, and a plain
    // 0 would not match.
    readPlain(in, key, field, 0u);
}

void read(const Kr::JSONRef& in, const char* key, std::wstring& field)
{
    readPlain(in, key, field, std::wstring());
}

void read(const Kr::JSONRef& in, const char* key, OvGePoint2d& field)
{
    // For geometry, the converter and not readPlain decides what an absent or unsuitable value
    // does to the field.
    Kr::Types::JSONToPoint2d(in, field, key);
}

void read(const Kr::JSONRef& in, const char* key, OvGePoint3d& field)
{
    Kr::Types::JSONToPoint3d(in, field, key);
}

void read(const Kr::JSONRef& in, const char* key, OvGeVector3d& field)
{
    Kr::Types::JSONToVector3d(in, field, key);
}

void read(const Kr::JSONRef& in, const char* key, OvGeMatrix3d& field)
{
    Kr::Types::JSONToMatrix3d(in, field, key);
}

void read(const Kr::JSONRef& in, const char* key, Kr::Parameters::ParameterValue<double>& field)
{
    // Without this check an absent key would overwrite the parameter with the initial 0 of
    // `number`.
    if (!in.exists(key))
        return;
    double number = 0.0;
    read(in, key, number);
    field.setValue(number);
}

void read(const Kr::JSONRef& in, const char* key, Kr::Parameters::ParameterValue<int>& field)
{
    // The same guard as for double parameters: a count missing from the JSON keeps its value.
    if (!in.exists(key))
        return;
    std::int32_t number = 0;
    read(in, key, number);
    field.setValue(number);
}

void write(Kr::JSONRef& out, const char* key, bool value)
{
    out[key] = value;
}

void write(Kr::JSONRef& out, const char* key, double value)
{
    out[key] = value;
}

void write(Kr::JSONRef& out, const char* key, std::int32_t value)
{
    out[key] = value;
}

void write(Kr::JSONRef& out, const char* key, std::uint32_t value)
{
    out[key] = value;
}

void write(Kr::JSONRef& out, const char* key, const std::wstring& value)
{
    out[key] = value;
}

void write(Kr::JSONRef& out, const char* key, const OvGePoint2d& value)
{
    Kr::Types::Point2dToJSON(value, out, key);
}

void write(Kr::JSONRef& out, const char* key, const OvGePoint3d& value)
{
    Kr::Types::Point3dToJSON(value, out, key);
}

void write(Kr::JSONRef& out, const char* key, const OvGeVector3d& value)
{
    Kr::Types::Vector3dToJSON(value, out, key);
}

void write(Kr::JSONRef& out, const char* key, const OvGeMatrix3d& value)
{
    Kr::Types::Matrix3dToJSON(value, out, key);
}

void write(Kr::JSONRef& out, const char* key, const Kr::Parameters::ParameterValue<double>& value)
{
    // An expression behind the parameter is not stored, so reading back restores the number alone.
    out[key] = value.value();
}

void write(Kr::JSONRef& out, const char* key, const Kr::Parameters::ParameterValue<int>& value)
{
    out[key] = value.value();
}

} // namespace Kv::PlacementFields
