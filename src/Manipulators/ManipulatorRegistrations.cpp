/*
 * Registers the interface identities of the handles, their placement records and their events when
 * the object is constructed, and withdraws them when it is destroyed. The constructor fills one
 * static table and wraps each entry in a Kr::InterfaceRegister that m_interfaces owns. The two
 * hook members are declared ahead of m_interfaces, so they are in place before the first identity
 * is registered and outlast the last one. The order of the table is the order of registration,
 * which makes the position of a new entry matter.
 */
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

} // namespace

// A record can have an entry although its handle has none: CircularAngleManipulatorPlacementData
// is listed but CircularAngleManipulator is not, and the same holds for the circular count,
// circular grid, one-directional grid and rectangular grid handles. Code that has to recognise one
// of those handles needs a dynamic_cast, because a query by interface id cannot tell it from its
// base. The table is a local static, so it is filled once, while each object constructed makes
// registers of its own from it.
ManipulatorRegistrations::ManipulatorRegistrations()
{
    // In load order. Handles without an identity of their own answer as their base and have no
    // entry. Built on first use: one query comes from another source file.
    static const Kr::InterfaceIdentity entries[] = {
        Kr::identityOf<AngleManipulator>(),
        Kr::identityOf<AngleManipulatorPlacementData>(),
        Kr::identityOf<CircularAngleManipulatorPlacementData>(),
        Kr::identityOf<CircularCountManipulatorPlacementData>(),
        Kr::identityOf<CircularGridManipulatorPlacementData>(),
        Kr::identityOf<DiameterManipulator>(),
        Kr::identityOf<DiameterManipulatorPlacementData>(),
        Kr::identityOf<DistanceManipulator>(),
        Kr::identityOf<ManipulatorEvent>(),
        Kr::identityOf<ManipulatorChangeEvent>(),
        Kr::identityOf<ManipulatorStateChangeEvent>(),
        Kr::identityOf<ManipulatorPlacementQueryEvent>(),
        Kr::identityOf<ManipulatorCommandInputSetEvent>(),
        Kr::identityOf<FilletManipulator>(),
        Kr::identityOf<FilletManipulatorPlacementData>(),
        Kr::identityOf<FilletManipulatorEvent>(),
        Kr::identityOf<FlipManipulator>(),
        Kr::identityOf<FlipManipulatorPlacementData>(),
        Kr::identityOf<FlipManipulatorEvent>(),
        Kr::identityOf<HoleDepthManipulator>(),
        Kr::identityOf<HoleDepthManipulatorPlacementData>(),
        Kr::identityOf<LinearCountManipulator>(),
        Kr::identityOf<LinearCountManipulatorPlacementData>(),
        Kr::identityOf<LinearManipulator>(),
        Kr::identityOf<LinearManipulatorPlacementData>(),
        Kr::identityOf<Manipulator>(),
        Kr::identityOf<ManipulatorPlacementData>(),
        Kr::identityOf<ManipulatorReferenceData>(),
        Kr::identityOf<MultiInputManipulator>(),
        Kr::identityOf<NonUniformScalingManipulator>(),
        Kr::identityOf<NonUniformScalingManipulatorPlacementData>(),
        Kr::identityOf<OffsetOnPlaneManipulator>(),
        Kr::identityOf<OffsetOnPlaneManipulatorPlacementData>(),
        Kr::identityOf<OneDGridManipulatorPlacementData>(),
        Kr::identityOf<PlanarMotionManipulator>(),
        Kr::identityOf<PlanarMotionManipulatorPlacementData>(),
        Kr::identityOf<PlanarMoveManipulator>(),
        Kr::identityOf<PlanarMoveManipulatorPlacementData>(),
        Kr::identityOf<PointOnLineManipulator>(),
        Kr::identityOf<PointOnLineManipulatorPlacementData>(),
        Kr::identityOf<PointOnLineReferenceData>(),
        Kr::identityOf<PositionManipulator>(),
        Kr::identityOf<PositionManipulatorPlacementData>(),
        Kr::identityOf<PositionManipulatorSnapBeginEvent>(),
        Kr::identityOf<RadiusManipulator>(),
        Kr::identityOf<RadiusManipulatorPlacementData>(),
        Kr::identityOf<RectangularGridManipulatorPlacementData>(),
        Kr::identityOf<RotationManipulator>(),
        Kr::identityOf<RotationManipulatorPlacementData>(),
        Kr::identityOf<RotationManipulatorChangeEvent>(),
        Kr::identityOf<ScaleLinearManipulator>(),
        Kr::identityOf<ScaleLinearManipulatorPlacementData>(),
        Kr::identityOf<ScaleNonPropManipulator>(),
        Kr::identityOf<ScaleNonPropManipulatorPlacementData>(),
        Kr::identityOf<ScalePlaneManipulator>(),
        Kr::identityOf<ScalePlaneManipulatorPlacementData>(),
        Kr::identityOf<ScaleUniformManipulator>(),
        Kr::identityOf<ScaleUniformManipulatorPlacementData>(),
        Kr::identityOf<SingleDistanceChamferManipulator>(),
        Kr::identityOf<ChamferDistanceManipulatorPlacementData>(),
        Kr::identityOf<StationaryManipulator>(),
        Kr::identityOf<StationaryManipulatorPlacementData>(),
        Kr::identityOf<UsesManipulator>(),
        fakeMouseMoveEventTaskIdentity(),
    };

    // The size is taken from the array itself, so a new entry needs no count to be changed
    // elsewhere.
    m_interfaces.reserve(std::size(entries));
    // Entries are added one at a time in table order, and m_interfaces takes ownership of each
    // register. If one of them throws, the members are already constructed and get destroyed,
    // which releases the registers added so far and then the hooks, although the destructor of
    // this object does not run.
    for (const Kr::InterfaceIdentity& entry : entries)
        m_interfaces.add(std::make_unique<Kr::InterfaceRegister>(entry));
}

// The members do the work, in the reverse of their declaration order: m_interfaces goes first,
// then m_valueHandles, then m_access. Moving a member in the struct would therefore change what is
// still installed while the identities are withdrawn.
ManipulatorRegistrations::~ManipulatorRegistrations() = default;

} // namespace Kv
