/*
 * Converts uuids to and from hexadecimal text and draws random ones. Both `fromString` overloads
 * run one template over wide or narrow characters, and text it refuses gives the same nil uuid as
 * a text of 32 zeros.
 */
#include "Foundation/Data/Uuid.h"

#include "Foundation/Text/HexDigits.h"
#include "Foundation/TextConversion.h"

#include <boost/uuid/random_generator.hpp>

#include <array>

namespace Kr {

namespace {

constexpr std::array<size_t, 4> hyphenPositions{8, 13, 18, 23};

template <class Char>
boost::uuids::uuid parse(std::basic_string_view<Char> text)
{
    boost::uuids::uuid id{};
    if (text.size() >= 2 && text.front() == Char('{') && text.back() == Char('}'))
        text = text.substr(1, text.size() - 2);
    const bool hyphenated = text.size() == 36;
    if (!hyphenated && text.size() != 32)
        return {};
    // Counts hexadecimal digits apart from `i`, which also counts hyphens. Both accepted lengths
    // leave 32 digits, so `digit / 2` stays within the 16 bytes.
    size_t digit = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (hyphenated && std::find(hyphenPositions.begin(), hyphenPositions.end(), i) != hyphenPositions.end()) {
            if (text[i] != Char('-'))
                return {};
            continue;
        }
        const int value = HexDigits::value(static_cast<wchar_t>(text[i]));
        if (value < 0)
            return {};
        // Two digits fill a byte, high half first: for "98", 9 << 4 stores 0x90, then 0x90 | 8
        // gives 0x98.
        auto& byte = id.data[digit / 2];
        byte = static_cast<uint8_t>(digit % 2 == 0 ? value << 4 : byte | value);
        ++digit;
    }
    return id;
}

} // namespace

std::string HStringfromUuid(const boost::uuids::uuid& id)
{
    std::string text;
    text.reserve(36);
    for (size_t i = 0; i < id.size(); ++i) {
        // Hyphens go before these bytes, which groups the digits 8-4-4-4-12.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text += '-';
        text += HexDigits::upper<char>(id.data[i] >> 4);
        text += HexDigits::upper<char>(id.data[i]);
    }
    return text;
}

std::wstring fromUuid(const boost::uuids::uuid& id)
{
    return fromUtf8(HStringfromUuid(id));
}

boost::uuids::uuid fromString(std::wstring_view text)
{
    return parse(text);
}

boost::uuids::uuid fromString(std::string_view text)
{
    return parse(text);
}

boost::uuids::uuid UuidGenerator::generateRandomUuid()
{
    // The generator is not thread-safe; one per thread keeps callers free of locks.
    thread_local boost::uuids::random_generator generator;
    return generator();
}

} // namespace Kr
