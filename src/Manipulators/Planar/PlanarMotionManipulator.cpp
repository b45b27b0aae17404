#include "Manipulators/Planar/PlanarMotionManipulator.h"

#include "Common/CompanionClassFactoryImpl.h"
#include "Inputs/CommandInputUIData.h"
#include "Inputs/Values/RealValueCommandInput.h"

KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::PlanarMotionManipulator);

namespace Kv {

PlanarMotionManipulatorPlacementData::~PlanarMotionManipulatorPlacementData() = default;

void PlanarMotionManipulatorPlacementData::onToJSON(Kr::JSONNode& /*out*/) const {}

bool PlanarMotionManipulatorPlacementData::onFromJSON(const Kr::JSONNode& /*in*/)
{
    return true;
}

PlanarMotionManipulator::PlanarMotionManipulator(InteractiveCommandBase* command)
    : Manipulator(command)
    , m_origin(OvGePoint3d::kOrigin)
    , m_uAxis(OvGeVector3d::kXAxis)
    , m_vAxis(OvGeVector3d::kYAxis)
    , m_wAxis(OvGeVector3d::kZAxis)
    , m_relPosition(OvGePoint3d::kOrigin)
{
    queueCompanionCreation<PlanarMotionManipulator>();
}

PlanarMotionManipulator::PlanarMotionManipulator(Manipulator* parent)
    : Manipulator(parent)
    , m_origin(0.0, 0.0, 0.0)
    , m_uAxis(0.0, 0.0, 0.0)
    , m_vAxis(0.0, 0.0, 0.0)
    , m_wAxis(0.0, 0.0, 0.0)
    , m_relPosition(0.0, 0.0, 0.0)
{
    queueCompanionCreation<PlanarMotionManipulator>();
}

PlanarMotionManipulator::~PlanarMotionManipulator() = default;

PlanarMotionManipulator* PlanarMotionManipulator::make(InteractiveCommandBase* command)
{
    auto* manipulator = new PlanarMotionManipulator(command);
    return manipulator->postCreation() ? manipulator : nullptr;
}

PlanarMotionManipulator* PlanarMotionManipulator::make(Manipulator* parent)
{
    auto* manipulator = new PlanarMotionManipulator(parent);
    return manipulator->postCreation() ? manipulator : nullptr;
}

void PlanarMotionManipulator::setManipulatorPlane(const OvGePoint3d& origin, const OvGeVector3d& uAxis,
                                                  const OvGeVector3d& vAxis)
{
    m_origin = origin;
    m_uAxis = uAxis;
    m_vAxis = vAxis;
    m_wAxis = uAxis.crossProduct(vAxis);
    m_plane = OvGePlane(origin, m_wAxis);
    planeChanged->notify(m_origin);
}

void PlanarMotionManipulator::relPosition(OvGePoint3d position)
{
    // Unlike the other setters this one reports from inside a change report too.
    changing(false);
    m_relPosition = position;
    changed(true);
}

OvGeVector2d PlanarMotionManipulator::relativePosition() const
{
    if (m_relPosition.isEqualTo(m_origin))
        return {0.0, 0.0};
    const OvGePoint3d local = relativePositionCoordinateSystem() * m_relPosition;
    return {local.x, local.y};
}

OvGeMatrix3d PlanarMotionManipulator::relativePositionCoordinateSystem() const
{
    const auto allZero = [](const OvGeVector3d& v) { return v.x == 0.0 && v.y == 0.0 && v.z == 0.0; };
    if (allZero(m_uAxis) || allZero(m_vAxis))
        return OvGeMatrix3d::kIdentity;
    return OvGeMatrix3d::alignCoordSys(m_origin, m_uAxis, m_vAxis, m_wAxis, OvGePoint3d::kOrigin, OvGeVector3d::kXAxis,
                                       OvGeVector3d::kYAxis, OvGeVector3d::kZAxis);
}

void PlanarMotionManipulator::xInput(RealValueCommandInput* input)
{
    m_inputs.set(eXInput, input);
}

void PlanarMotionManipulator::yInput(RealValueCommandInput* input)
{
    m_inputs.set(eYInput, input);
}

void PlanarMotionManipulator::requeryPlacementData()
{
    requery<PlanarMotionManipulatorPlacementData>(PlacementQueryRoute::EventSourceOnly);
}

void PlanarMotionManipulator::onStatesBegin(std::uint64_t addedStates)
{
    if (addedStates & activeStateBit)
        showInputControls(true);
}

void PlanarMotionManipulator::onStatesEnd(std::uint64_t removedStates)
{
    if (removedStates & activeStateBit)
        showInputControls(false);
}

void PlanarMotionManipulator::showInputControls(bool visible)
{
    // Each input is read as its turn comes: the user interface that hears the first may destroy
    // the second, which the handle forgets as it goes.
    for (const auto which : {eXInput, eYInput}) {
        RealValueCommandInput* input = m_inputs[which];
        // A passing UI-data object: its companions see the setting before it goes.
        if (input)
            CommandInputUIData::make(input)->setInputControlVisiblity(visible,
                                                                      CommandInputUIData::eVisibilityFollowsHandle);
    }
}

} // namespace Kv
