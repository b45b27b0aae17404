#pragma once

#include "Geometry/OvGeMatrix3d.h"
#include "Inputs/ManipulatorEvents.h"
#include "Manipulators/Manipulator.h"
#include "Manipulators/ManipulatorPlacementData.h"
#include "Manipulators/ObservedInputs.h"

namespace Kv {

class PositionManipulator;
class RealValueCommandInput;

using CompanionClassFactoryForPositionManipulator = CompanionClassFactoryFor<PositionManipulator>;

/// The record of the position handle: the initial transform, for its companions only.
class KV_API PositionManipulatorPlacementData : public ManipulatorPlacementData {
    KR_INTERFACE(Kv::PositionManipulatorPlacementData, ManipulatorPlacementData)

public:
    PositionManipulatorPlacementData() = default;
    PositionManipulatorPlacementData(const PositionManipulatorPlacementData&) = default;
    PositionManipulatorPlacementData& operator=(const PositionManipulatorPlacementData&) = default;
    ~PositionManipulatorPlacementData() override;

    OvGeMatrix3d initialTransform;

protected:
    void onToJSON(Kr::JSONNode& out) const override;
    bool onFromJSON(const Kr::JSONNode& in) override;
};

/// An inferred (snapped) position of a position handle was proposed.
class KV_API PositionManipulatorSnapBeginEvent : public ManipulatorEvent {
    KR_INTERFACE(Kv::PositionManipulatorSnapBeginEvent, ManipulatorEvent)

public:
    explicit PositionManipulatorSnapBeginEvent(Manipulator* manipulator);
    PositionManipulatorSnapBeginEvent(const PositionManipulatorSnapBeginEvent&) = default;
    PositionManipulatorSnapBeginEvent& operator=(const PositionManipulatorSnapBeginEvent&) = default;
    ~PositionManipulatorSnapBeginEvent() override;
};

/// The handle that places a point and its frame freely in space. It keeps the dragged transform
/// and, for whoever drives it, up to three coordinate inputs that it never reads or owns.
class KV_API PositionManipulator : public Manipulator {
    KR_INTERFACE(Kv::PositionManipulator, Manipulator)

public:
    static PositionManipulator* make(InteractiveCommandBase* command);
    static PositionManipulator* make(Manipulator* parent);
    /// A child of the record's parent handle, given the record at once. Null for a null record or
    /// one without a parent handle.
    static PositionManipulator* make(PositionManipulatorPlacementData* record);

    /// Stores the matrix and reports the change (context 4); from inside a change report it only
    /// stores it.
    void transform(const OvGeMatrix3d& transform);
    OvGeMatrix3d transform() const { return m_transform; }

    /// Null unless set, and once the input is destroyed; setting only stores the pointer.
    RealValueCommandInput* xInput() const { return m_inputs[eXInput]; }
    void xInput(RealValueCommandInput* input);
    RealValueCommandInput* yInput() const { return m_inputs[eYInput]; }
    void yInput(RealValueCommandInput* input);
    RealValueCommandInput* zInput() const { return m_inputs[eZInput]; }
    void zInput(RealValueCommandInput* input);

    /// Fires one snap-begin event for this handle; nothing changes.
    void onInferedPositionChanged();

    /// Asks the event source alone for a position record.
    void requeryPlacementData() override;

protected:
    explicit PositionManipulator(InteractiveCommandBase* command);
    explicit PositionManipulator(Manipulator* parent);
    PositionManipulator(const PositionManipulator&) = default;
    ~PositionManipulator() override;

private:
    OvGeMatrix3d m_transform;
    enum InputSlot : std::size_t { eXInput, eYInput, eZInput };
    ObservedInputs<RealValueCommandInput, 3> m_inputs;
};

} // namespace Kv
