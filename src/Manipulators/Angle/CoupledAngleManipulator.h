#pragma once

#include "Manipulators/Angle/AngleManipulator.h"

namespace Kv {

class CoupledAngleManipulator;

using CompanionClassFactoryForCoupledAngleManipulator = CompanionClassFactoryFor<CoupledAngleManipulator>;

/// The angle handle of the three coupled angle inputs that rotate one frame about its X, Y and Z
/// axes. It keeps the frame when its placement was fetched and the rotation a drag has produced;
/// the frame's current pivot origin is one matrix shared by every coupled handle of the process,
/// which the coupled inputs keep up to date. Answers as an angle handle.
class KV_API CoupledAngleManipulator : public AngleManipulator {
public:
    static CoupledAngleManipulator* make(InteractiveCommandBase* command);
    static CoupledAngleManipulator* make(Manipulator* parent);
    /// A child of the record's parent handle, given the record at once; null without a parent.
    static CoupledAngleManipulator* make(AngleManipulatorPlacementData* record);

    const OvGeMatrix3d& getInitialPivotOrigin() const { return m_initialPivotOrigin; }
    void setInitialPivotOrigin(const OvGeMatrix3d& frame) { m_initialPivotOrigin = frame; }
    OvGeVector3d getInitialOrigin() const { return m_initialPivotOrigin.translation(); }
    /// The rotation part of the initial frame.
    OvGeMatrix3d getInitialPivot() const;

    /// Shared by every coupled handle; the identity until first set.
    const OvGeMatrix3d& getCurrentPivotOrigin() const { return currentPivotOrigin(); }
    void setCurrentPivotOrigin(const OvGeMatrix3d& frame) { currentPivotOrigin() = frame; }
    OvGeVector3d getCurrentOrigin() const { return currentPivotOrigin().translation(); }
    OvGeMatrix3d getCurrentPivot() const;

    const OvGeMatrix3d& pivotMatrix() const { return m_pivotMatrix; }
    /// Stores the dragged rotation and always reports it with a change event.
    void setPivotMatrix(const OvGeMatrix3d& rotation);
    const OvGeVector3d& planeNormal() const { return m_planeNormal; }

protected:
    explicit CoupledAngleManipulator(InteractiveCommandBase* command);
    explicit CoupledAngleManipulator(Manipulator* parent);
    ~CoupledAngleManipulator() override;

    /// A fetched record gives the initial frame and the plane normal.
    void onFetchedPlacementData(ManipulatorPlacementData* record) override;

private:
    static OvGeMatrix3d& currentPivotOrigin();

    OvGeMatrix3d m_initialPivotOrigin;
    OvGeMatrix3d m_pivotMatrix;
    OvGeVector3d m_planeNormal{0.0, 0.0, 0.0};
};

} // namespace Kv
