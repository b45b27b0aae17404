/*
 * Turns one named preset value into a JSON object with the members "id", "type" and "val", and
 * back. The stored type is the variant's index: writing reaches the held alternative through
 * std::visit, reading finds it by recursion over the indexes, and both then branch into list or
 * scalar form. The writer leaves out the name "value" and the wide-string type, and the reader
 * fills in the same two defaults, so the two sides must change together. A "val" that does not fit
 * its type yields no value at all.
 */
#include "presets/CommandPresetValueJSON.h"

#include "Foundation/Data/JSON.h"
#include "Foundation/Data/Uuid.h"
#include "Foundation/TextConversion.h"

#include <boost/uuid/string_generator.hpp>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace Kv {

namespace {

constexpr std::size_t kScalarKinds = 14;
// The type assumed when a record names none, so records already written depend on this number.
constexpr std::size_t kWideStringIndex = 13;

template <class T>
struct IsList : std::false_type {
};
template <class T>
struct IsList<std::vector<T>> : std::true_type {
};

template <class T>
std::string decimalText(T value)
{
    // The longest 64-bit decimal takes 20 characters, sign included, so the conversion cannot run
    // out of room.
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}

/// The whole text as a number of T, refusing signs T cannot hold, other characters and overflow.
template <class T>
bool fromDecimalText(const std::string& text, T& out)
{
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Parsing stops at the first foreign character, so "12x" ends early and is refused; `out` is
    // then left untouched.
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return false;
    out = value;
    return true;
}

/// The JSON form of one scalar alternative, written into `target`.
template <class T>
void writeScalar(Kr::JSONRef target, const T& value)
{
    // 64-bit integers go out as text because a double is exact only up to 2^53: 9007199254740993
    // would come back as 9007199254740992. Unsigned 32-bit values go out as doubles, since
    // 4294967295 does not fit an int.
    if constexpr (std::is_same_v<T, bool>)
        target = value;
    else if constexpr (std::is_same_v<T, std::int64_t> || std::is_same_v<T, std::uint64_t>)
        target = decimalText(value);
    else if constexpr (std::is_same_v<T, std::uint32_t> || std::is_same_v<T, float> || std::is_same_v<T, double>)
        target = static_cast<double>(value);
    else if constexpr (std::is_integral_v<T>)
        target = static_cast<int>(value);
    else if constexpr (std::is_same_v<T, boost::uuids::uuid>)
        target = Kr::HStringfromUuid(value);
    else
        target = value;
}

/// Reads one scalar alternative; false when the JSON value is not of its form. Narrow integers
/// keep their low bits, as stored files expect; numbers no 64-bit integer holds are refused.
template <class T>
bool readScalar(const Kr::JSONRef& source, T& out)
{
    if constexpr (
        std::is_same_v<
            T,
            bool> || std::is_same_v<T, std::int32_t> || std::is_same_v<T, double> || std::is_same_v<T, std::string> || std::is_same_v<T, std::wstring>) {
        return source.get(out);
    } else if constexpr (std::is_same_v<T, std::int64_t> || std::is_same_v<T, std::uint64_t>) {
        std::string text;
        return source.get(text) && fromDecimalText(text, out);
    } else if constexpr (std::is_same_v<T, std::uint32_t>) {
        double number = 0;
        constexpr double limit = 9223372036854775808.0; // 2^63
        // Checked before the cast, which is undefined for a double outside the target's range;
        // -2^63 itself still passes.
        if (!source.get(number) || !std::isfinite(number) || number >= limit || number < -limit)
            return false;
        // The signed step gives negative numbers a defined result: -1 becomes 4294967295, and
        // 4294967296 wraps to 0.
        out = static_cast<std::uint32_t>(static_cast<std::uint64_t>(static_cast<std::int64_t>(number)));
        return true;
    } else if constexpr (std::is_same_v<T, float>) {
        double number = 0;
        if (!source.get(number) || std::fabs(number) > std::numeric_limits<float>::max())
            return false;
        out = static_cast<float>(number);
        return true;
    } else if constexpr (std::is_same_v<T, boost::uuids::uuid>) {
        std::string text;
        if (!source.get(text))
            return false;
        const auto id = CommandPresetsUtils::uuidFromText(text);
        if (id)
            out = *id;
        return id.has_value();
    } else {
        std::int64_t number = 0;
        if (!source.get(number))
            return false;
        // With an 8-bit T, for example, 300 keeps its low byte and becomes 44.
        out = static_cast<T>(static_cast<std::make_unsigned_t<T>>(static_cast<std::uint64_t>(number)));
        return true;
    }
}

template <class T>
void writeValue(Kr::JSONRef target, const T& value)
{
    if constexpr (IsList<T>::value) {
        target.makeEmptyArray();
        // Each element is appended as a placeholder and then overwritten in place. The type is
        // spelled out because a std::vector<bool> may hand out proxies, which deduction would take
        // for another type.
        for (const auto& element : value)
            writeScalar<typename T::value_type>(target.push_back(false), element);
    } else {
        writeScalar(target, value);
    }
}

template <class T>
bool readValue(const Kr::JSONRef& source, T& out)
{
    if constexpr (IsList<T>::value) {
        if (!source.isArray())
            return false;
        T list;
        list.reserve(source.size());
        for (const Kr::JSONRef element : source) {
            typename T::value_type item{};
            // One unreadable element refuses the whole list, while an empty array reads as an
            // empty list.
            if (!readScalar(element, item))
                return false;
            list.push_back(item);
        }
        out = std::move(list);
        return true;
    } else {
        return readScalar(source, out);
    }
}

/// The value of alternative INDEX read from the JSON value, for an index known at run time.
template <std::size_t Index = 0>
std::optional<CommandPresetValue> readAlternative(std::size_t index, const Kr::JSONRef& source)
{
    if constexpr (Index < std::variant_size_v<CommandPresetValue>) {
        // Steps through the indexes until the run-time one matches a compile-time one; past the
        // last alternative the recursion ends with nothing.
        if (index != Index)
            return readAlternative<Index + 1>(index, source);
        std::variant_alternative_t<Index, CommandPresetValue> value{};
        if (!readValue(source, value))
            return std::nullopt;
        // Built by index, so that no converting constructor can pick a different alternative than
        // the stored type.
        return CommandPresetValue(std::in_place_index<Index>, std::move(value));
    } else {
        return std::nullopt;
    }
}

// Guards the count only: reordering the alternatives would still compile, yet stored types would
// then name other kinds.
static_assert(std::variant_size_v<CommandPresetValue> == 2 * kScalarKinds, "each scalar kind has its list");

} // namespace

void presetValueToJSON(const std::wstring& name, const CommandPresetValue& value, Kr::JSONRef element)
{
    if (name != L"value")
        element["id"] = name;
    if (value.index() != kWideStringIndex)
        element["type"] = static_cast<int>(value.index());
    std::visit([&element](const auto& held) { writeValue(element["val"], held); }, value);
}

std::optional<std::pair<std::wstring, CommandPresetValue>> presetValueFromJSON(const Kr::JSONRef& element)
{
    std::wstring name;
    if (!element["id"].get(name))
        name = L"value";
    int type = static_cast<int>(kWideStringIndex);
    if (!element["type"].get(type))
        type = static_cast<int>(kWideStringIndex);
    // An unknown type, such as -1 or 28, keeps the name with a default-constructed value and never
    // looks at "val".
    if (type < 0 || static_cast<std::size_t>(type) >= std::variant_size_v<CommandPresetValue>)
        return std::pair{std::move(name), CommandPresetValue()};
    auto value = readAlternative(static_cast<std::size_t>(type), element["val"]);
    if (!value)
        return std::nullopt;
    return std::pair{std::move(name), std::move(*value)};
}

namespace CommandPresetsUtils {

std::optional<boost::uuids::uuid> uuidFromText(std::string_view text)
{
    try {
        // The generator throws on malformed text, which becomes an empty result here.
        return boost::uuids::string_generator()(Kr::ToIString(text));
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<boost::uuids::uuid> uuidFromJSON(const Kr::JSONRef& member)
{
    std::string text;
    if (!member.get(text))
        return std::nullopt;
    return uuidFromText(text);
}

} // namespace CommandPresetsUtils

} // namespace Kv
