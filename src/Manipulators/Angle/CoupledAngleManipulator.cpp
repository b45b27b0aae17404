#include "Manipulators/Angle/CoupledAngleManipulator.h"

#include "Common/CompanionClassFactoryImpl.h"
#include "Inputs/Values/AngleValueCommandInput.h"

KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::CoupledAngleManipulator);

namespace Kv {

namespace {

OvGeMatrix3d withoutTranslation(OvGeMatrix3d frame)
{
    for (int row = 0; row < 3; ++row)
        frame.entry[row][3] = 0.0;
    return frame;
}

} // namespace

CoupledAngleManipulator::CoupledAngleManipulator(InteractiveCommandBase* command)
    : AngleManipulator(command)
{
    queueCompanionCreation<CoupledAngleManipulator>();
}

CoupledAngleManipulator::CoupledAngleManipulator(Manipulator* parent)
    : AngleManipulator(parent)
{
    queueCompanionCreation<CoupledAngleManipulator>();
}

CoupledAngleManipulator::~CoupledAngleManipulator() = default;

CoupledAngleManipulator* CoupledAngleManipulator::make(InteractiveCommandBase* command)
{
    auto* manipulator = new CoupledAngleManipulator(command);
    return manipulator->postCreation() ? manipulator : nullptr;
}

CoupledAngleManipulator* CoupledAngleManipulator::make(Manipulator* parent)
{
    auto* manipulator = new CoupledAngleManipulator(parent);
    return manipulator->postCreation() ? manipulator : nullptr;
}

CoupledAngleManipulator* CoupledAngleManipulator::make(AngleManipulatorPlacementData* record)
{
    if (!record || !record->parentManipulator)
        return nullptr;
    auto* manipulator = new CoupledAngleManipulator(record->parentManipulator);
    return placedByRecord(manipulator, record);
}

OvGeMatrix3d& CoupledAngleManipulator::currentPivotOrigin()
{
    // One frame for the whole process; a later command starts from the one the last left.
    static OvGeMatrix3d frame = OvGeMatrix3d::kIdentity;
    return frame;
}

OvGeMatrix3d CoupledAngleManipulator::getInitialPivot() const
{
    return withoutTranslation(m_initialPivotOrigin);
}

OvGeMatrix3d CoupledAngleManipulator::getCurrentPivot() const
{
    return withoutTranslation(currentPivotOrigin());
}

void CoupledAngleManipulator::setPivotMatrix(const OvGeMatrix3d& rotation)
{
    m_pivotMatrix = rotation;
    changed(true);
}

void CoupledAngleManipulator::onFetchedPlacementData(ManipulatorPlacementData* record)
{
    if (auto* angle = record ? record->query<AngleManipulatorPlacementData>() : nullptr;
        angle && angle->isPlacementDataFetched) {
        m_planeNormal = angle->initialPlaneNormal();
        m_initialPivotOrigin = angle->initialPivotMatrix();
    }
    AngleManipulator::onFetchedPlacementData(record);
}

} // namespace Kv
