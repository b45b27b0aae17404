/*
 * Drives a fillet radius through a linear handle whose distance is scaled by a ratio computed from
 * the fillet's angle. The angle comes from a fetched placement record, whose input the handle then
 * follows. Gained states are turned into pick and release events for the manipulator event source.
 * The record adds its own JSON fields to those of the linear record.
 */
#include "Manipulators/Linear/FilletManipulator.h"

#include "Common/CompanionClassFactoryImpl.h"
#include "Manipulators/PlacementRecordFields.h"
#include "Units/Tolerance.h"

#include <cmath>

KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::FilletManipulator);

namespace Kv {

namespace {

using Fillet = FilletManipulatorPlacementData;

// Writing and reading share this table, so a field added here enters both directions under the
// same key.
const PlacementFields::Field<Fillet> filletWrittenFields[] = {
    {"tangentDir", &Fillet::tangentDir},
    {"angle", &Fillet::angle},
    {"isTipLeadingManipulator", &Fillet::isTipLeadingManipulator},
};

/// The states whose gain tells a pick, and the one whose gain tells a release.
constexpr std::uint64_t pickedStates = 2 | Manipulator::activeStateBit;
constexpr std::uint64_t releasedState = 16;

/// Below this distance of cos(angle / 2) from 1 the quotient is not used.
constexpr double flatAngleTolerance = 0.001;

} // namespace

FilletManipulatorPlacementData::~FilletManipulatorPlacementData() = default;

void FilletManipulatorPlacementData::onToJSON(Kr::JSONNode& out) const
{
    LinearManipulatorPlacementData::onToJSON(out);
    PlacementFields::writeAll(out, *this, filletWrittenFields);
}

bool FilletManipulatorPlacementData::onFromJSON(const Kr::JSONNode& in)
{
    PlacementFields::readAll(in, *this, filletWrittenFields);
    // The fillet fields are read first, but the linear base alone decides the returned result.
    return LinearManipulatorPlacementData::onFromJSON(in);
}

FilletManipulator::FilletManipulator(InteractiveCommandBase* command)
    : ProportionalLinearManipulator(command, {})
{
    queueCompanionCreation<FilletManipulator>();
}

FilletManipulator::~FilletManipulator() = default;

FilletManipulator* FilletManipulator::make(InteractiveCommandBase* command)
{
    auto* manipulator = new FilletManipulator(command);
    return manipulator->postCreation() ? manipulator : nullptr;
}

double FilletManipulator::ratio() const
{
    const double c = std::cos(m_angle * 0.5);
    // For an angle of pi/2, c is about 0.707 and the ratio about 2.414, so a distance of 1 means a
    // radius of 2.414. At angle 0, c is 1 and the divisor would be 0; angles below about 0.089
    // radians therefore give 1.
    const double r = std::fabs(1.0 - c) >= flatAngleTolerance ? c / (1.0 - c) : 1.0;
    // At an angle of pi the cosine vanishes; a ratio of 0 would make every distance mean radius 0,
    // so 1 is used.
    return Kr::Utility::essentiallyZero(r) ? 1.0 : r;
}

void FilletManipulator::requeryPlacementData()
{
    requery<FilletManipulatorPlacementData>(PlacementQueryRoute::EventSourceOnly);
}

void FilletManipulator::onFetchedPlacementData(ManipulatorPlacementData* record)
{
    // Other record kinds leave the angle, and with it the ratio, unchanged.
    if (const auto* fillet = record ? record->query<FilletManipulatorPlacementData>() : nullptr) {
        m_angle = fillet->angle;
        followInput(fillet->commandInput);
    }
    ProportionalLinearManipulator::onFetchedPlacementData(record);
}

void FilletManipulator::onStatesBegin(std::uint64_t addedStates)
{
    FilletManipulatorEvent::FilletManipulatorEventContext context;
    // A pick wins when both are gained at once: added states 18 (2 and 16) report a pick and no
    // release.
    if (addedStates & pickedStates)
        context = FilletManipulatorEvent::ePicked;
    else if (addedStates & releasedState)
        context = FilletManipulatorEvent::eReleased;
    else
        return;
    // The event lives on the stack, so a listener that needs it after the call must clone it.
    FilletManipulatorEvent event(this, context);
    ManipulatorEventSource::get().fireManipulatorEvent(&event);
}

} // namespace Kv
