#pragma once

// What an input that owns on-canvas handles asks of them. The handles are built on top of the
// inputs, so the inputs reach them only through this interface, which the handle framework fills
// while the library loads.

#include "Common/Export.h"
#include "Common/InstalledHooks.h"

#include <functional>
#include <string>
#include <vector>

namespace Kv {

class CommandInputBase;
class Manipulator;
class ManipulatorPlacementData;

class InputHandleAccess;
extern template class KV_API InstalledHooks<InputHandleAccess, WhenNotInstalled::NoDefaults>;

/// Every function forwards to the handle of the same name; none accepts null.
class KV_API InputHandleAccess : public InstalledHooks<InputHandleAccess, WhenNotInstalled::NoDefaults> {
public:
    virtual void destroy(Manipulator* handle) const = 0;
    /// Ends what `whenGone` asked under `key` and destroys each handle, in order, as a walk: a
    /// listener of one handle's goodbye may destroy another handle of the list, which then goes
    /// once, or the input that owns them, and every handle still goes.
    virtual void destroyEach(const std::vector<Manipulator*>& handles, const void* key) const = 0;
    virtual bool isActiveManipulator(const Manipulator* handle) const = 0;
    virtual void visible(Manipulator* handle, bool show, bool flag) const = 0;
    virtual void requeryPlacementData(Manipulator* handle) const = 0;
    virtual void usesPreview(Manipulator* handle, bool usesPreview) const = 0;
    /// Calls `gone`, once, when the handle says goodbye (its pre-delete notice), under `key`.
    virtual void whenGone(Manipulator* handle, const void* key, std::function<void()> gone) const = 0;
    /// Ends what `whenGone` asked under `key`.
    virtual void stopWatching(Manipulator* handle, const void* key) const = 0;
    /// Names INPUT, its key and, unless HUDNAME is null, the heads-up display in the record.
    virtual void nameInput(ManipulatorPlacementData& record, const std::wstring* hudName,
                           CommandInputBase& input) const = 0;
    /// Takes INPUT out of the record when the record names it.
    virtual void forgetInput(ManipulatorPlacementData& record, const CommandInputBase& input) const = 0;
};

} // namespace Kv
