#pragma once

#include "Foundation/Export.h"

#include <string>
#include <string_view>

namespace Kr {

/// An interned identifier: one object per distinct text for the life of the process, compared and
/// passed by address. Interface ids, command ids and option ids are unique strings. Thread-safe.
class KR_PLATFORM_API UniqueString {
public:
    /// The unique string of the text; null when it does not exist yet and `create` is false.
    static UniqueString* find(std::string_view name, bool create = true);

    const std::string& name() const { return m_name; }
    const char* c_str() const { return m_name.c_str(); }

    UniqueString(const UniqueString&) = delete;
    UniqueString& operator=(const UniqueString&) = delete;

private:
    explicit UniqueString(std::string name)
        : m_name(std::move(name))
    {
    }
    friend struct UniqueStringTable;

    std::string m_name;
};

} // namespace Kr
