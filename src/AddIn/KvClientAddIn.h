#pragma once

#include "Common/Export.h"

#include "Foundation/UniqueString.h"

#include <string>

namespace Kr {

class IAddIn;

/// The identifier under which the host knows this add-in: "RaveriVozu".
KV_API std::string KvClientAddInIdentifier();

} // namespace Kr

/// The add-in object of the library: a static object, the same on every call, never null.
extern "C" KV_API Kr::IAddIn* GetIAddIn();

namespace Kv::MissingXRefDIUtil {

/// The unique string "IgnoreBUCompute", the same on every call.
KV_API Kr::UniqueString* strIgnoreBUCompute();

} // namespace Kv::MissingXRefDIUtil
