#include "Manipulators/ManipulatorRegistrations.h"

#include "Inputs/ManipulatorEvents.h"
#include "Inputs/Values/UsesManipulator.h"
#include "Manipulators/Angle/AngleManipulator.h"
#include "Manipulators/Angle/CircularAngleManipulator.h"
#include "Manipulators/Angle/RotationManipulator.h"
#include "Manipulators/Linear/DistanceManipulator.h"
#include "Manipulators/Linear/FilletManipulator.h"
#include "Manipulators/Linear/HoleDepthManipulator.h"
#include "Manipulators/Linear/LinearCountManipulator.h"
#include "Manipulators/Linear/LinearManipulator.h"
#include "Manipulators/Linear/PointOnLineManipulator.h"
#include "Manipulators/Linear/SingleDistanceChamferManipulator.h"
#include "Manipulators/Linear/StationaryManipulator.h"
#include "Manipulators/Manipulator.h"
#include "Manipulators/ManipulatorPlacementData.h"
#include "Manipulators/ManipulatorReferenceData.h"
#include "Manipulators/MultiInputManipulator.h"
#include "Manipulators/Patterns/CircularGridManipulator.h"
#include "Manipulators/Patterns/OneDGridManipulator.h"
#include "Manipulators/Patterns/RectangularGridManipulator.h"
#include "Manipulators/Planar/CircleSizeManipulators.h"
#include "Manipulators/Planar/OffsetOnPlaneManipulator.h"
#include "Manipulators/Planar/PlanarMotionManipulator.h"
#include "Manipulators/Planar/PlanarMoveManipulator.h"
#include "Manipulators/Point/FlipManipulator.h"
#include "Manipulators/Point/PositionManipulator.h"
#include "Manipulators/Scale/NonUniformScalingManipulator.h"
#include "Manipulators/Scale/ScaleLinearManipulator.h"
#include "Manipulators/Scale/ScaleRatioManipulators.h"

#include <iterator>

namespace Kv {

namespace {

struct Entry {
    const char* name;
    Kr::InterfaceQuery query;
};

// clang-format off
#define KV_REGISTER(CLASS) Entry{#CLASS, &CLASS::queryInterfaceOrGetInterfaces}
// clang-format on

} // namespace

ManipulatorRegistrations::ManipulatorRegistrations()
{
    // In load order. Handles without an identity of their own answer as their base and have no
    // entry. Built on first use: one query comes from another source file.
    static const Entry entries[] = {
        KV_REGISTER(Kv::AngleManipulator),
        KV_REGISTER(Kv::AngleManipulatorPlacementData),
        KV_REGISTER(Kv::CircularAngleManipulatorPlacementData),
        KV_REGISTER(Kv::CircularCountManipulatorPlacementData),
        KV_REGISTER(Kv::CircularGridManipulatorPlacementData),
        KV_REGISTER(Kv::DiameterManipulator),
        KV_REGISTER(Kv::DiameterManipulatorPlacementData),
        KV_REGISTER(Kv::DistanceManipulator),
        KV_REGISTER(Kv::ManipulatorEvent),
        KV_REGISTER(Kv::ManipulatorChangeEvent),
        KV_REGISTER(Kv::ManipulatorStateChangeEvent),
        KV_REGISTER(Kv::ManipulatorPlacementQueryEvent),
        KV_REGISTER(Kv::ManipulatorCommandInputSetEvent),
        KV_REGISTER(Kv::FilletManipulator),
        KV_REGISTER(Kv::FilletManipulatorPlacementData),
        KV_REGISTER(Kv::FilletManipulatorEvent),
        KV_REGISTER(Kv::FlipManipulator),
        KV_REGISTER(Kv::FlipManipulatorPlacementData),
        KV_REGISTER(Kv::FlipManipulatorEvent),
        KV_REGISTER(Kv::HoleDepthManipulator),
        KV_REGISTER(Kv::HoleDepthManipulatorPlacementData),
        KV_REGISTER(Kv::LinearCountManipulator),
        KV_REGISTER(Kv::LinearCountManipulatorPlacementData),
        KV_REGISTER(Kv::LinearManipulator),
        KV_REGISTER(Kv::LinearManipulatorPlacementData),
        KV_REGISTER(Kv::Manipulator),
        KV_REGISTER(Kv::ManipulatorPlacementData),
        KV_REGISTER(Kv::ManipulatorReferenceData),
        KV_REGISTER(Kv::MultiInputManipulator),
        KV_REGISTER(Kv::NonUniformScalingManipulator),
        KV_REGISTER(Kv::NonUniformScalingManipulatorPlacementData),
        KV_REGISTER(Kv::OffsetOnPlaneManipulator),
        KV_REGISTER(Kv::OffsetOnPlaneManipulatorPlacementData),
        KV_REGISTER(Kv::OneDGridManipulatorPlacementData),
        KV_REGISTER(Kv::PlanarMotionManipulator),
        KV_REGISTER(Kv::PlanarMotionManipulatorPlacementData),
        KV_REGISTER(Kv::PlanarMoveManipulator),
        KV_REGISTER(Kv::PlanarMoveManipulatorPlacementData),
        KV_REGISTER(Kv::PointOnLineManipulator),
        KV_REGISTER(Kv::PointOnLineManipulatorPlacementData),
        KV_REGISTER(Kv::PointOnLineReferenceData),
        KV_REGISTER(Kv::PositionManipulator),
        KV_REGISTER(Kv::PositionManipulatorPlacementData),
        KV_REGISTER(Kv::PositionManipulatorSnapBeginEvent),
        KV_REGISTER(Kv::RadiusManipulator),
        KV_REGISTER(Kv::RadiusManipulatorPlacementData),
        KV_REGISTER(Kv::RectangularGridManipulatorPlacementData),
        KV_REGISTER(Kv::RotationManipulator),
        KV_REGISTER(Kv::RotationManipulatorPlacementData),
        KV_REGISTER(Kv::RotationManipulatorChangeEvent),
        KV_REGISTER(Kv::ScaleLinearManipulator),
        KV_REGISTER(Kv::ScaleLinearManipulatorPlacementData),
        KV_REGISTER(Kv::ScaleNonPropManipulator),
        KV_REGISTER(Kv::ScaleNonPropManipulatorPlacementData),
        KV_REGISTER(Kv::ScalePlaneManipulator),
        KV_REGISTER(Kv::ScalePlaneManipulatorPlacementData),
        KV_REGISTER(Kv::ScaleUniformManipulator),
        KV_REGISTER(Kv::ScaleUniformManipulatorPlacementData),
        KV_REGISTER(Kv::SingleDistanceChamferManipulator),
        KV_REGISTER(Kv::ChamferDistanceManipulatorPlacementData),
        KV_REGISTER(Kv::StationaryManipulator),
        KV_REGISTER(Kv::StationaryManipulatorPlacementData),
        KV_REGISTER(Kv::UsesManipulator),
        {"FakeMouseMoveEventTask", fakeMouseMoveEventTaskQuery()},
    };

    m_interfaces.reserve(std::size(entries));
    for (const Entry& entry : entries)
        m_interfaces.add(std::make_unique<Kr::InterfaceRegister>(entry.name, entry.query));
}

#undef KV_REGISTER

ManipulatorRegistrations::~ManipulatorRegistrations() = default;

} // namespace Kv
