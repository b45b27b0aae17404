#pragma once

#include "Geometry/OvGeMatrix3d.h"
#include "Geometry/OvGePlanarEnt.h"
#include "Geometry/OvGePoint2d.h"
#include "Geometry/OvGePoint3d.h"
#include "Geometry/OvGeVector3d.h"
#include "Manipulators/Manipulator.h"
#include "Manipulators/ManipulatorPlacementData.h"
#include "Manipulators/ObservedInputs.h"

namespace Kv {

class PlanarMotionManipulator;
class RealValueCommandInput;

using CompanionClassFactoryForPlanarMotionManipulator = CompanionClassFactoryFor<PlanarMotionManipulator>;

/// The record of a handle that moves in a plane. It carries the base keys only; the plane itself
/// is set on the handle.
class KV_API PlanarMotionManipulatorPlacementData : public ManipulatorPlacementData {
    KR_INTERFACE(Kv::PlanarMotionManipulatorPlacementData, ManipulatorPlacementData)

public:
    PlanarMotionManipulatorPlacementData() = default;
    PlanarMotionManipulatorPlacementData(const PlanarMotionManipulatorPlacementData&) = default;
    PlanarMotionManipulatorPlacementData& operator=(const PlanarMotionManipulatorPlacementData&) = default;
    ~PlanarMotionManipulatorPlacementData() override;

protected:
    void onToJSON(Kr::JSONNode& out) const override;
    /// Reads nothing and answers true.
    bool onFromJSON(const Kr::JSONNode& in) override;
};

/// Base of the handles that move in a plane: the plane as an origin with axes u, v and w = u × v,
/// the handle's position in world coordinates, and up to two real-value inputs whose on-canvas
/// controls show while this is the active handle. The inputs are observed, never owned.
///
/// Made for a command, the frame is the world's; made under a parent, the origin and axes are zero
/// until `setManipulatorPlane` runs.
class KV_API PlanarMotionManipulator : public Manipulator {
    KR_INTERFACE(Kv::PlanarMotionManipulator, Manipulator)

public:
    static PlanarMotionManipulator* make(InteractiveCommandBase* command);
    static PlanarMotionManipulator* make(Manipulator* parent);

    /// Stores the frame as given (axes are not normalised), sets w and the plane, and notifies
    /// `planeChanged` with the origin, also when nothing changed. Fires no handle event.
    void setManipulatorPlane(const OvGePoint3d& origin, const OvGeVector3d& uAxis, const OvGeVector3d& vAxis);
    OvGePlane getManipulatorPlane() const { return m_plane; }
    const OvGePoint3d& origin() const { return m_origin; }
    const OvGeVector3d& uAxis() const { return m_uAxis; }
    const OvGeVector3d& vAxis() const { return m_vAxis; }
    const OvGeVector3d& wAxis() const { return m_wAxis; }

    /// Moves the handle and reports the change (context 4), also from inside a change report: the
    /// position is meant to be set from a notification.
    void relPosition(OvGePoint3d position);
    const OvGePoint3d& relPosition() const { return m_relPosition; }
    /// The position in plane coordinates; (0, 0) on the origin.
    OvGeVector2d relativePosition() const;

    /// Null unless set, and once the input is destroyed; setting only stores the pointer.
    RealValueCommandInput* xInput() const { return m_inputs[eXInput]; }
    void xInput(RealValueCommandInput* input);
    RealValueCommandInput* yInput() const { return m_inputs[eYInput]; }
    void yInput(RealValueCommandInput* input);

    /// Asks the event source alone for the kind's record.
    void requeryPlacementData() override;

    /// Notified with the origin each time the plane is set; shared with copies.
    NotificationField<OvGePoint3d> planeChanged;

protected:
    explicit PlanarMotionManipulator(InteractiveCommandBase* command);
    explicit PlanarMotionManipulator(Manipulator* parent);
    PlanarMotionManipulator(const PlanarMotionManipulator&) = default;
    ~PlanarMotionManipulator() override;

    /// Becoming the active handle shows the inputs' controls; ceasing to be hides them.
    void onStatesBegin(std::uint64_t addedStates) override;
    void onStatesEnd(std::uint64_t removedStates) override;

private:
    /// From the plane frame to the world; the identity while u or v is all zero.
    OvGeMatrix3d relativePositionCoordinateSystem() const;
    void showInputControls(bool visible);

    OvGePoint3d m_origin;
    OvGeVector3d m_uAxis;
    OvGeVector3d m_vAxis;
    OvGeVector3d m_wAxis;
    OvGePlane m_plane;
    OvGePoint3d m_relPosition;
    enum InputSlot : std::size_t { eXInput, eYInput };
    ObservedInputs<RealValueCommandInput, 2> m_inputs;
};

} // namespace Kv
