#pragma once

#include "Foundation/Export.h"
#include "Foundation/Object.h"

#include <string>

namespace Kr {

/// What the host drives an add-in through. The host decides when it calls `initialize` and
/// `terminate`; either may come more than once.
class KR_PLATFORM_API IAddIn {
public:
    virtual ~IAddIn();
    /// A readable name of the add-in, for logs.
    virtual std::wstring toString() const;
    virtual void initialize() = 0;
    virtual void terminate() = 0;
};

/// An add-in with a user interface side. It answers interface queries for its own id only.
class KR_PLATFORM_API IUIAddIn : public IAddIn {
    KR_INTERFACE_ROOT(Kr::IUIAddIn)

public:
    ~IUIAddIn() override;
};

/// The one plain function an add-in library exports, under the name "GetIAddIn".
using GetIAddInFunction = IAddIn* (*)();

} // namespace Kr

/// The version of these headers, the package's own (the build holds the two together).
#define KR_ADD_IN_HEADERS_VERSION_MAJOR 10
#define KR_ADD_IN_HEADERS_VERSION_MINOR 0

#define KR_ADD_IN_HEADERS_PASTE(major, minor) KrAddInHeaders_##major##_##minor
#define KR_ADD_IN_HEADERS_MARK_OF(major, minor) KR_ADD_IN_HEADERS_PASTE(major, minor)
#define KR_ADD_IN_HEADERS_TEXT_OF(text) #text
#define KR_ADD_IN_HEADERS_TEXT(text) KR_ADD_IN_HEADERS_TEXT_OF(text)
/// The name of the mark below, "KrAddInHeaders_10_0".
#define KR_ADD_IN_HEADERS_MARK                                                                                         \
    KR_ADD_IN_HEADERS_MARK_OF(KR_ADD_IN_HEADERS_VERSION_MAJOR, KR_ADD_IN_HEADERS_VERSION_MINOR)

/// The mark of the headers' version that every library built with them exports beside its entry,
/// under a name that holds the version, so that a host reads it from the library's file before it
/// loads anything of it and refuses an add-in built against the headers of another version, whose
/// classes may be laid out otherwise. Defined weakly in each file that includes this header; the
/// add-in does nothing for it.
extern "C" __attribute__((weak, used, visibility("default"))) const char KR_ADD_IN_HEADERS_MARK = 0;

namespace Kr {

/// The mark's name and the version it stands for, as the host names them.
inline constexpr const char* addInHeadersMark = KR_ADD_IN_HEADERS_TEXT(KR_ADD_IN_HEADERS_MARK);
inline constexpr const char* addInHeadersVersion =
    KR_ADD_IN_HEADERS_TEXT(KR_ADD_IN_HEADERS_VERSION_MAJOR) "." KR_ADD_IN_HEADERS_TEXT(KR_ADD_IN_HEADERS_VERSION_MINOR);

} // namespace Kr
