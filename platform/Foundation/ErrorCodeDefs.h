#pragma once

#include "Foundation/Export.h"

#include <map>
#include <string>

namespace Kr {

/// The user-facing title and message of each error code that the application explains.
class KR_PLATFORM_API ErrorCodeDefMgr {
public:
    /// A data-model file that cannot be read.
    static constexpr const char* DATA_MODEL_CORRUPTED_FILE = "DATA_MODEL_CORRUPTED_FILE";

    struct Definition {
        std::wstring title;
        std::wstring message;
    };

    static ErrorCodeDefMgr& get();

    /// The definition of the code; empty texts for a code without one.
    const Definition& definition(const std::string& code) const;
    void define(const std::string& code, Definition definition);

private:
    ErrorCodeDefMgr();
    std::map<std::string, Definition> m_definitions;
};

} // namespace Kr
