#pragma once

#include "Common/Export.h"
#include "Foundation/Object.h"
#include "Inputs/ManipulatorEvents.h"

#include <functional>
#include <memory>
#include <vector>

namespace Kv {

class CommandInputBase;
class Manipulator;

/// The second base of every command input that owns on-canvas handles. The input creates its
/// handles through `createManipulators` and owns them; this base shows, hides, subscribes to and
/// destroys them with the input, forgets one that somebody else destroys, turns a drag's brackets into the input's
/// focus and edited-in-the-dialog state, and passes a handle's placement query on to the command as an input event.
/// What a drag does to the value is the input's sink.
///
/// The input calls `beginUsingManipulator` from its begin hook, `endUsingManipulator` from its end
/// hook, and `onEnabled` and `onDisabled` from its enable and disable hooks.
class KV_API UsesManipulator : public ManipulatorEventSite {
    KR_INTERFACE_ROOT(Kv::UsesManipulator)

public:
    UsesManipulator(const UsesManipulator&) = delete;
    UsesManipulator& operator=(const UsesManipulator&) = delete;
    /// Destroys every handle.
    ~UsesManipulator() override;

    /// Creates the handles first when there are none.
    const std::vector<Manipulator*>& getManipulators();
    const std::vector<Manipulator*>& getExistingManipulators() const { return m_manipulators; }
    bool hasManipulator() const { return !m_manipulators.empty(); }
    /// Whether one of the handles is the active one.
    bool hasActiveManipulator() const;
    /// From a handle's changes-begin event to its changes-end event.
    bool hasDragBegin() const { return m_dragBegun; }
    bool usesManipulator(const Manipulator* manipulator) const;

    /// Whether disabling hides the input too; true unless set.
    bool hideInputOnDisable() const { return m_hideInputOnDisable; }
    void hideInputOnDisable(bool hide) { m_hideInputOnDisable = hide; }

    void previewManipulator(bool show);
    void requeryManipulatorPlacementData();

    virtual void usesPreview(bool usesPreview);
    /// Shows the input, takes its control off the dialog, and subscribes to, optionally requeries
    /// and shows every handle; unless a transcript replays, asks for a synthetic mouse move so that
    /// the handles react to the cursor at once. Nothing happens while there are no handles.
    virtual void onEnabled(bool requery);
    /// Hides every handle and ends the subscriptions; hides the input too when
    /// `hideInputOnDisable`. Nothing happens while there are no handles.
    virtual void onDisabled();

    /// Handles the drag brackets and placement queries, and hands every other event to the sink.
    void onManipulatorEvent(ManipulatorEvent* event) override;

protected:
    UsesManipulator() = default;

    /// Creates the handles when there are none. The flag is not used.
    void beginUsingManipulator(bool unused = false);
    /// Destroys every handle.
    void endUsingManipulator();
    /// Takes over a handle the input made outside `createManipulators` (from a placement record).
    void appendManipulator(Manipulator* manipulator);

    /// True only while the sink handles a changes-end event.
    bool changesEnding() const { return m_changesEnding; }

    /// The input appends the handles it creates; it owns them through this base.
    virtual void createManipulators(std::vector<Manipulator*>& manipulators) = 0;
    /// The input's reaction to a handle's event.
    virtual void onManipulatorEventSink(ManipulatorEvent* event) = 0;
    /// Takes the keyboard focus and the control off the dialog while the handle edits the value.
    virtual void disableCmdInptVisibility(Manipulator* manipulator);

private:
    /// The input this base belongs to, or null for a mix-in that is not an input.
    CommandInputBase* asInput();
    void destroyManipulators();
    /// Forgets the handle when it goes by another road than this base.
    void adopt(Manipulator* manipulator);
    /// Runs `step` on each handle of a snapshot that is still the input's, for a walk whose calls
    /// reach listeners: they may destroy a handle (it is skipped) or the input (the walk stops).
    void eachHandle(const std::function<void(Manipulator&)>& step);
    /// Names the input and its command in the record, then passes the query on to the command.
    void answerPlacementQuery(CommandInputBase& input, ManipulatorPlacementQueryEvent& query);

    std::vector<Manipulator*> m_manipulators;
    bool m_changesEnding = false;
    bool m_dragBegun = false;
    bool m_hideInputOnDisable = true;
};

/// The identity of the task that asks for a synthetic mouse move, declared under its bare name.
KV_API Kr::InterfaceIdentity fakeMouseMoveEventTaskIdentity();

} // namespace Kv
