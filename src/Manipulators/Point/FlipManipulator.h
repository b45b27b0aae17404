#pragma once

#include "Geometry/OvGeMatrix3d.h"
#include "Inputs/ManipulatorEvents.h"
#include "Manipulators/BoundInputManipulator.h"
#include "Manipulators/Manipulator.h"
#include "Manipulators/ManipulatorPlacementData.h"

namespace Kv {

class FlipCommandInput;
class FlipManipulator;

using CompanionClassFactoryForFlipManipulator = CompanionClassFactoryFor<FlipManipulator>;

/// The record of a flip handle: the base keys, then "initialTransform".
class KV_API FlipManipulatorPlacementData : public ManipulatorPlacementData {
    KR_INTERFACE(Kv::FlipManipulatorPlacementData, ManipulatorPlacementData)

public:
    FlipManipulatorPlacementData() = default;
    FlipManipulatorPlacementData(const FlipManipulatorPlacementData&) = default;
    FlipManipulatorPlacementData& operator=(const FlipManipulatorPlacementData&) = default;
    ~FlipManipulatorPlacementData() override;

    OvGeMatrix3d initialTransform;

protected:
    void onToJSON(Kr::JSONNode& out) const override;
    bool onFromJSON(const Kr::JSONNode& in) override;
};

/// A pick of a flip handle. It carries only the handle.
class KV_API FlipManipulatorEvent : public ManipulatorEvent {
    KR_INTERFACE(Kv::FlipManipulatorEvent, ManipulatorEvent)

public:
    explicit FlipManipulatorEvent(Manipulator* manipulator);
    FlipManipulatorEvent(const FlipManipulatorEvent&) = default;
    FlipManipulatorEvent& operator=(const FlipManipulatorEvent&) = default;
    ~FlipManipulatorEvent() override;

    ManipulatorEvent* clone() const override { return new FlipManipulatorEvent(*this); }
};

/// The on-canvas arrow that turns a flip input over. It holds no value: a pick fires a
/// `FlipManipulatorEvent`, and the input negates its own value. The handle hears its input's
/// events but nothing it hears changes it. The input is observed, not owned.
class KV_API FlipManipulator : public Manipulator, public BoundInputManipulator<FlipCommandInput> {
    KR_INTERFACE(Kv::FlipManipulator, Manipulator)

public:
    static FlipManipulator* make(InteractiveCommandBase* command, FlipCommandInput* input);
    static FlipManipulator* make(Manipulator* parent, FlipCommandInput* input);
    /// A child of the record's parent handle, given the record at once; null without a parent.
    static FlipManipulator* make(FlipManipulatorPlacementData* record, FlipCommandInput* input);

    FlipCommandInput* commandInput() const { return boundInput(); }
    /// Binds `input` (null unbinds), ending the subscription to the earlier one.
    void commandInput(FlipCommandInput* input);

    /// The graphics side reports a pick: true fires one flip event, false does nothing.
    void flipped(bool flipped);

    /// Asks the event source alone; the placement-query subscribers are not offered the query.
    void requeryPlacementData() override;

protected:
    FlipManipulator(InteractiveCommandBase* command, FlipCommandInput* input);
    FlipManipulator(Manipulator* parent, FlipCommandInput* input);
    ~FlipManipulator() override;

    /// Hears the input named by a flip record, fetched or not.
    void onFetchedPlacementData(ManipulatorPlacementData* record) override;
    void onFollowedValueChange(FlipCommandInput& input, const CommandInputValueChangeEvent& event) override;
};

} // namespace Kv
