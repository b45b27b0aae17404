#pragma once

#include "Foundation/Export.h"

#include <boost/uuid/uuid.hpp>

#include <string>
#include <string_view>

namespace Kr {

/// The text form of a uuid: 36 upper-case hexadecimal digits and hyphens, without braces
/// ("98776EFA-B82A-459B-919B-A389278194F1"). The same text, wide or narrow.
KR_PLATFORM_API std::wstring fromUuid(const boost::uuids::uuid& id);
KR_PLATFORM_API std::string HStringfromUuid(const boost::uuids::uuid& id);

/// Reads a uuid from 32 hexadecimal digits in either case, with or without the four hyphens of
/// the text form, optionally in braces. Anything else gives the nil uuid.
KR_PLATFORM_API boost::uuids::uuid fromString(std::wstring_view text);
KR_PLATFORM_API boost::uuids::uuid fromString(std::string_view text);

/// Random (version 4) uuids; safe from any thread.
class KR_PLATFORM_API UuidGenerator {
public:
    static boost::uuids::uuid generateRandomUuid();
};

} // namespace Kr
