/*
 * Carries requests from the command framework and the inputs to the handles, mostly by forwarding
 * each one to Manipulator or to a placement record. The object has no fields, so whatever changes
 * is held by the handle, its pre-delete notification or the record passed in. A caller that wants
 * to learn of a handle's end subscribes through whenGone under a key of its own, and stopWatching
 * or destroyEach must get the same key to remove that subscription.
 */
#include "Manipulators/ManipulatorHandleAccess.h"

#include "Inputs/CommandInputBase.h"
#include "Inputs/Values/UsesManipulator.h"
#include "Manipulators/Manipulator.h"
#include "Manipulators/ManipulatorPlacementData.h"

#include <utility>

namespace Kv {

// The command is compared by address and not dereferenced. When no handle is active, or the active
// one belongs to another command, nothing happens.
void ManipulatorHandleAccess::releaseActiveHandle(const InteractiveCommandBase* command) const
{
    if (Manipulator* active = Manipulator::activeManipulator(); active && active->command() == command) {
        // A drag the user cannot finish any more ends where it stands: left open, its input would
        // stay inside the bracket, and the next drag of the handle would never end its change.
        if (active->changesOpen())
            active->endChanges();
        // A listener of the drag's end may have destroyed the handle.
        if (active = Manipulator::activeManipulator(); active && active->command() == command)
            active->deactivateManipulator();
    }
}

bool ManipulatorHandleAccess::hasHandle(const CommandInputBase* input) const
{
    // An input that does not offer UsesManipulator yields null here and counts as having no
    // handle.
    const auto* uses = Kr::queryInterface<UsesManipulator>(input);
    return uses && uses->hasManipulator();
}

const Kr::Object* ManipulatorHandleAccess::asObject(const Manipulator* handle) const
{
    // The conversion to the base compiles only where Manipulator is a complete type, which a
    // caller with just the forward declaration lacks.
    return handle;
}

void ManipulatorHandleAccess::destroy(Manipulator* handle) const
{
    handle->destroy();
}

void ManipulatorHandleAccess::destroyEach(const std::vector<Manipulator*>& handles, const void* key) const
{
    // The whole list goes into the walk before the first handle is destroyed.
    Lifetime::Walk<Manipulator> walk;
    walk.reserve(handles.size());
    for (Manipulator* handle : handles)
        walk.keep(handle);
    walk.tell([key](Manipulator* handle) {
        // Unsubscribing comes first, so that the callback the caller registered under this key
        // does not run for a destruction it asked for itself.
        handle->m_preDeleteNotification->unsubscribe(key);
        handle->destroy();
    });
}

bool ManipulatorHandleAccess::isActiveManipulator(const Manipulator* handle) const
{
    return handle->isActiveManipulator();
}

void ManipulatorHandleAccess::visible(Manipulator* handle, bool show, bool flag) const
{
    handle->visible(show, flag);
}

void ManipulatorHandleAccess::requeryPlacementData(Manipulator* handle) const
{
    handle->requeryPlacementData();
}

void ManipulatorHandleAccess::usesPreview(Manipulator* handle, bool usesPreview) const
{
    handle->usesPreview(usesPreview);
}

void ManipulatorHandleAccess::whenGone(Manipulator* handle, const void* key, std::function<void()> gone) const
{
    // The callback is moved into the subscription and lives there; the notification's bool is
    // dropped.
    handle->m_preDeleteNotification->subscribe(key, [gone = std::move(gone)](bool) { gone(); });
}

void ManipulatorHandleAccess::stopWatching(Manipulator* handle, const void* key) const
{
    handle->m_preDeleteNotification->unsubscribe(key);
}

void ManipulatorHandleAccess::nameInput(ManipulatorPlacementData& record, const std::wstring* hudName,
                                        CommandInputBase& input) const
{
    // A null hudName keeps the record's present name, while the item name and the input are
    // overwritten on each call.
    if (hudName)
        record.HUDName = *hudName;
    record.HUDItemName = input.key();
    record.commandInput = &input;
}

void ManipulatorHandleAccess::forgetInput(ManipulatorPlacementData& record, const CommandInputBase& input) const
{
    // A record that has since been given another input keeps it.
    if (record.commandInput == &input)
        record.commandInput = nullptr;
}

} // namespace Kv
