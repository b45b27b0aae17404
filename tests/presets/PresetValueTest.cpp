// The JSON element of one preset value and the record of one preset, as stored files hold them.

#include "presets/CommandPresetValueJSON.h"

#include "Foundation/Data/JSON.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using Kv::CommandPresetValue;

// Writes the value into an empty object, then parses the object's text again, so that the value
// passes through JSON text as it would in a file. A failed read is recorded as a test failure and
// answers a default value instead of dereferencing nothing.
CommandPresetValue roundTrip(const std::wstring& name, const CommandPresetValue& value, std::string* text = nullptr)
{
    Kr::JSONNode element("{}");
    Kv::presetValueToJSON(name, value, element);
    if (text)
        *text = element.stringify();
    const auto read = Kv::presetValueFromJSON(Kr::JSONNode(element.stringify()));
    EXPECT_TRUE(read.has_value());
    EXPECT_EQ(read ? read->first : L"", name);
    return read ? read->second : CommandPresetValue();
}

// Drops the name that was read and keeps only the value; nullopt means that the element was
// refused.
std::optional<CommandPresetValue> read(const char* text)
{
    const auto pair = Kv::presetValueFromJSON(Kr::JSONNode(text));
    return pair ? std::optional(pair->second) : std::nullopt;
}

} // namespace

TEST(PresetValueJSON, EveryKindComesBackAsItWasStored)
{
    const boost::uuids::uuid id = *Kv::CommandPresetsUtils::uuidFromText("98776EFA-B82A-459B-919B-A389278194F1");
    // The narrow and the wide string, and the empty list of floats, come back as their own kind
    // only if the type survives beside the value, as equality compares the kind held too.
    const std::vector<CommandPresetValue> values{
        true,
        std::int8_t(-5),
        std::int16_t(-30000),
        std::int32_t(-2000000000),
        std::int64_t(-5),
        std::uint8_t(255),
        std::uint16_t(65535),
        std::uint32_t(4294967295u),
        std::numeric_limits<std::uint64_t>::max(),
        0.1f,
        2.5,
        id,
        std::string("narrow"),
        std::wstring(L"wide"),
        std::vector<bool>{true, false},
        std::vector<std::int64_t>{std::numeric_limits<std::int64_t>::min(), 7},
        std::vector<float>{},
        std::vector<boost::uuids::uuid>{id},
        std::vector<std::wstring>{L"a", L"b c"},
    };
    for (const CommandPresetValue& value : values)
        EXPECT_EQ(roundTrip(L"values", value), value) << "type " << value.index();
}

TEST(PresetValueJSON, WritesOnlyWhatDiffersFromTheDefaults)
{
    std::string text;
    roundTrip(L"value", std::wstring(L"10 mm"), &text);
    EXPECT_EQ(text, R"({"val":"10 mm"})");
    // The name "value" and the wide string type are the defaults left out above; here both differ,
    // so both are written.
    roundTrip(L"depth", 2.5, &text);
    EXPECT_EQ(text, R"({"id":"depth","type":10,"val":2.5})");
    // A 64-bit integer is stored as quoted text, since a JSON number read as a double is exact
    // only up to 2^53.
    roundTrip(L"value", std::int64_t(-5), &text);
    EXPECT_EQ(text, R"({"type":4,"val":"-5"})");
}

TEST(PresetValueJSON, ReadsStoredFilesAsTheyWereWritten)
{
    // Narrow integers keep their low bits; an unknown type reads as false.
    EXPECT_EQ(read(R"({"type":1,"val":300})"), CommandPresetValue(std::int8_t(44)));
    // 65537 is 65536 + 1, so the low 16 bits hold 1.
    EXPECT_EQ(read(R"({"type":6,"val":65537})"), CommandPresetValue(std::uint16_t(1)));
    EXPECT_EQ(read(R"({"type":28,"val":1})"), CommandPresetValue(false));
    // An unknown type needs no "val" to read as false, while a known one without it is refused, as
    // `{"id":"x"}` is below.
    EXPECT_EQ(read(R"({"type":-1})"), CommandPresetValue(false));
    EXPECT_EQ(read(R"({"type":17,"val":[]})"), CommandPresetValue(std::vector<std::int32_t>{}));
}

TEST(PresetValueJSON, RefusesValuesThatDoNotFitTheirType)
{
    // Unlike 65537 above, which wraps, a number such as 1e300 is refused, as is text with trailing
    // letters or beyond 64 bits.
    for (const char* text : {
             R"({"type":17,"val":[1,"x",3]})", // one element of the wrong kind drops the list
             R"({"type":11,"val":"not a uuid"})",
             R"({"type":8,"val":"-1"})", // no sign for an unsigned number
             R"({"type":4,"val":"99999999999999999999"})",
             R"({"type":4,"val":"12abc"})",
             R"({"type":7,"val":1e300})", // no integer holds it
             R"({"type":9,"val":1e300})",
             R"({"type":0,"val":"true"})",
             R"({"id":"x"})",
         })
        EXPECT_FALSE(read(text).has_value()) << text;
}
