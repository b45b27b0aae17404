#pragma once

#include "Common/Export.h"
#include "Foundation/Data/JSON.h"
#include "Geometry/OvGeMatrix3d.h"
#include "Geometry/OvGePoint2d.h"
#include "Geometry/OvGePoint3d.h"
#include "Geometry/OvGeVector3d.h"
#include "Units/ParameterValue.h"

#include <cstdint>
#include <span>
#include <string>
#include <type_traits>
#include <variant>

namespace Kv::PlacementFields {

/// One key of a placement record's JSON form and the record field it stands for. Each record level
/// keeps a static table of its own keys in the order they are written, and walks it again to read
/// them; a kind whose reader takes the keys in another order keeps a second table in that order.
/// Members of a base record convert to members of the kind's record, so a table may name them.
///
/// How each field type is written and read:
/// - bool, double, int, unsigned mask, wide string: the JSON value itself; a value of another kind
///   reads as false, 0 or empty;
/// - points, vectors, matrices: the sibling geometry conversions, which leave the field alone on a
///   missing or malformed key;
/// - parameter values: the number only; reading sets the number and keeps the texts.
/// Every key but the geometric ones is read only when it exists, so a missing key keeps the field.
template <class Record>
struct Field {
    /// For what a plain field cannot say; both functions are given the field's key.
    struct Custom {
        void (*write)(const Record& record, Kr::JSONRef& out, const char* key);
        void (*read)(Record& record, const Kr::JSONRef& in, const char* key);
    };

    using Member =
        std::variant<bool Record::*, double Record::*, std::int32_t Record::*, std::uint32_t Record::*,
                     std::wstring Record::*, OvGePoint2d Record::*, OvGePoint3d Record::*, OvGeVector3d Record::*,
                     OvGeMatrix3d Record::*, Kr::Parameters::ParameterValue<double> Record::*,
                     Kr::Parameters::ParameterValue<int> Record::*, Custom>;

    const char* key;
    Member member;
};

template <class Record>
using Fields = std::span<const Field<std::type_identity_t<Record>>>;

/// The typed reads behind the table, for kinds that read a key by hand.
KV_API void read(const Kr::JSONRef& in, const char* key, bool& field);
KV_API void read(const Kr::JSONRef& in, const char* key, double& field);
KV_API void read(const Kr::JSONRef& in, const char* key, std::int32_t& field);
KV_API void read(const Kr::JSONRef& in, const char* key, std::uint32_t& field);
KV_API void read(const Kr::JSONRef& in, const char* key, std::wstring& field);
KV_API void read(const Kr::JSONRef& in, const char* key, OvGePoint2d& field);
KV_API void read(const Kr::JSONRef& in, const char* key, OvGePoint3d& field);
KV_API void read(const Kr::JSONRef& in, const char* key, OvGeVector3d& field);
KV_API void read(const Kr::JSONRef& in, const char* key, OvGeMatrix3d& field);
KV_API void read(const Kr::JSONRef& in, const char* key, Kr::Parameters::ParameterValue<double>& field);
KV_API void read(const Kr::JSONRef& in, const char* key, Kr::Parameters::ParameterValue<int>& field);

KV_API void write(Kr::JSONRef& out, const char* key, bool value);
KV_API void write(Kr::JSONRef& out, const char* key, double value);
KV_API void write(Kr::JSONRef& out, const char* key, std::int32_t value);
KV_API void write(Kr::JSONRef& out, const char* key, std::uint32_t value);
KV_API void write(Kr::JSONRef& out, const char* key, const std::wstring& value);
KV_API void write(Kr::JSONRef& out, const char* key, const OvGePoint2d& value);
KV_API void write(Kr::JSONRef& out, const char* key, const OvGePoint3d& value);
KV_API void write(Kr::JSONRef& out, const char* key, const OvGeVector3d& value);
KV_API void write(Kr::JSONRef& out, const char* key, const OvGeMatrix3d& value);
KV_API void write(Kr::JSONRef& out, const char* key, const Kr::Parameters::ParameterValue<double>& value);
KV_API void write(Kr::JSONRef& out, const char* key, const Kr::Parameters::ParameterValue<int>& value);

/// Writes every field of the table, in table order.
template <class Record>
void writeAll(Kr::JSONRef& out, const Record& record, Fields<Record> fields)
{
    for (const auto& field : fields) {
        std::visit(
            [&](const auto& member) {
                if constexpr (std::is_same_v<std::decay_t<decltype(member)>, typename Field<Record>::Custom>)
                    member.write(record, out, field.key);
                else
                    write(out, field.key, record.*member);
            },
            field.member);
    }
}

/// Reads every field of the table, in table order.
template <class Record>
void readAll(const Kr::JSONRef& in, Record& record, Fields<Record> fields)
{
    for (const auto& field : fields) {
        std::visit(
            [&](const auto& member) {
                if constexpr (std::is_same_v<std::decay_t<decltype(member)>, typename Field<Record>::Custom>)
                    member.read(record, in, field.key);
                else
                    read(in, field.key, record.*member);
            },
            field.member);
    }
}

} // namespace Kv::PlacementFields
