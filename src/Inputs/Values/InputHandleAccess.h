#pragma once

// What an input that owns on-canvas handles asks of them. The handles are built on top of the
// inputs, so the inputs reach them only through this interface, which the handle framework fills
// while the library loads.

#include "Common/Export.h"

#include <string>

namespace Kv {

class CommandInputBase;
class Manipulator;
class ManipulatorPlacementData;

/// Every function forwards to the handle of the same name; none accepts null.
class KV_API InputHandleAccess {
public:
    /// The handle framework's implementation. Installed while the library loads and never removed.
    static const InputHandleAccess& get();
    /// ACCESS must live until the process ends.
    static void install(const InputHandleAccess& access);

    virtual void destroy(Manipulator* handle) const = 0;
    virtual bool isActiveManipulator(const Manipulator* handle) const = 0;
    virtual void visible(Manipulator* handle, bool show, bool flag) const = 0;
    virtual void requeryPlacementData(Manipulator* handle) const = 0;
    virtual void usesPreview(Manipulator* handle, bool usesPreview) const = 0;
    /// Names INPUT, its key and, unless HUDNAME is null, the heads-up display in the record.
    virtual void nameInput(ManipulatorPlacementData& record, const std::wstring* hudName,
                           CommandInputBase& input) const = 0;

protected:
    InputHandleAccess() = default;
    InputHandleAccess(const InputHandleAccess&) = default;
    InputHandleAccess& operator=(const InputHandleAccess&) = default;
    ~InputHandleAccess() = default;
};

} // namespace Kv
