#pragma once

// The real-value inputs whose value is also set by dragging one kind of handle: a chamfer's
// distance, a diameter, a fillet's radius, a hole's depth and a linear pattern's count. Each makes
// its kind of handle when it begins to use handles, inside an interactive command only, and turns
// that handle's drag into one value change: the drag's beginning drops the expression and opens the
// change bracket, every move stores the handle's quantity the unforced way, the end closes the
// bracket. Text, units, limits, transcript line, presets and JSON are the real-value input's.
//
// Only the fillet input has an identity of its own; the others answer as a real-value input.

#include "CommandFramework/Events/CommandInputEvent.h"
#include "Inputs/Values/RealValueCommandInput.h"

#include <cstdint>

namespace Kv {

class DiameterManipulator;
class FilletManipulator;
class FilletValueCommandInput;
class SingleDistanceChamferManipulator;

using CompanionClassFactoryForFilletValueCommandInput = CompanionClassFactoryFor<FilletValueCommandInput>;

/// A length driven by a single-distance chamfer handle, which the input makes unbound: typed
/// values move the handle only once a placement record has named the input.
class KV_API ChamferDistanceValueCommandInput : public RealValueCommandInput {
public:
    /// The input is in the active design's length unit before its companions are made.
    static ChamferDistanceValueCommandInput* make(CommandInputSet* set, std::uint8_t id, Info* info);

    /// The first handle that is a single-distance chamfer handle, made first when there are none;
    /// null outside an interactive command.
    SingleDistanceChamferManipulator* getSingleDistChamferManipulator();

protected:
    ChamferDistanceValueCommandInput(CommandInputSet* set, std::uint8_t id, Info* info);
    ~ChamferDistanceValueCommandInput() override;

    void createManipulators(std::vector<Manipulator*>& manipulators) override;
    void onManipulatorEventSink(ManipulatorEvent* event) override;
};

/// A diameter driven by a diameter handle, which the input makes unbound. The drag's beginning
/// drops the whole parameter expression, not only its text.
class KV_API DiameterCommandInput : public RealValueCommandInput {
public:
    static DiameterCommandInput* make(CommandInputSet* set, std::uint8_t id, Info* info);

protected:
    DiameterCommandInput(CommandInputSet* set, std::uint8_t id, Info* info);
    ~DiameterCommandInput() override;

    void createManipulators(std::vector<Manipulator*>& manipulators) override;
    void onManipulatorEventSink(ManipulatorEvent* event) override;
};

/// Fired by a fillet input when its handle is picked (context 0) or released (context 1).
class KV_API FilletValueCommandInputEvent : public CommandInputEvent {
    KV_COMMAND_INPUT_EVENT(Kv::FilletValueCommandInputEvent)

public:
    enum FilletValueCommandInputEventContext : std::int32_t { ePicked = 0, eReleased = 1 };

    FilletValueCommandInputEvent(const CommandInputBase* input, FilletValueCommandInputEventContext context);
    FilletValueCommandInputEvent(const FilletValueCommandInputEvent&) = default;
    FilletValueCommandInputEvent& operator=(const FilletValueCommandInputEvent&) = default;
    ~FilletValueCommandInputEvent() override;

    FilletValueCommandInputEventContext getContext() const { return m_context; }

private:
    FilletValueCommandInputEventContext m_context;
};

/// A fillet's radius driven by a fillet handle that the input makes and binds. Picks and releases
/// of the handle come back as `FilletValueCommandInputEvent`s.
class KV_API FilletValueCommandInput : public RealValueCommandInput {
    KR_INTERFACE(Kv::FilletValueCommandInput, RealValueCommandInput)

public:
    static FilletValueCommandInput* make(CommandInputSet* set, std::uint8_t id, Info* info);

    /// The first handle that is a fillet handle, made first when there are none; null outside an
    /// interactive command.
    FilletManipulator* getFilletManipulator();
    /// The user interface tells that the handle was released.
    void onManipulatorDeactivated();

protected:
    FilletValueCommandInput(CommandInputSet* set, std::uint8_t id, Info* info);
    ~FilletValueCommandInput() override;

    void createManipulators(std::vector<Manipulator*>& manipulators) override;
    void onManipulatorEventSink(ManipulatorEvent* event) override;

private:
    void fireFilletEvent(FilletValueCommandInputEvent::FilletValueCommandInputEventContext context);
};

/// A hole's depth driven by a hole-depth handle, which the input makes unbound.
class KV_API HoleDepthCommandInput : public RealValueCommandInput {
public:
    static HoleDepthCommandInput* make(CommandInputSet* set, std::uint8_t id, Info* info);

protected:
    HoleDepthCommandInput(CommandInputSet* set, std::uint8_t id, Info* info);
    ~HoleDepthCommandInput() override;

    void createManipulators(std::vector<Manipulator*>& manipulators) override;
    void onManipulatorEventSink(ManipulatorEvent* event) override;
};

/// A positive whole number of occurrences along a line, without a unit, driven by a linear count
/// handle that the input makes and binds.
class KV_API LinearCountCommandInput : public RealValueCommandInput {
public:
    static LinearCountCommandInput* make(CommandInputSet* set, std::uint8_t id, Info* info);

    /// A flag for the input's users; nothing here reads it.
    bool linearChange() const { return m_linearChange; }
    void linearChange(bool value) { m_linearChange = value; }

protected:
    LinearCountCommandInput(CommandInputSet* set, std::uint8_t id, Info* info);
    ~LinearCountCommandInput() override;

    void createManipulators(std::vector<Manipulator*>& manipulators) override;
    void onManipulatorEventSink(ManipulatorEvent* event) override;

private:
    bool m_linearChange = false;
};

} // namespace Kv
