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
