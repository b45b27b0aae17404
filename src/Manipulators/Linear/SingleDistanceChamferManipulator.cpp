/*
 * Drives a chamfer distance from a linear handle whose ratio comes with the placement record. The
 * ratio starts at 1 and is replaced when a chamfer record is fetched, after which the handle
 * follows the input that record names. Moves and input values are then converted with the new
 * ratio by the inherited code.
 */
#include "Manipulators/Linear/SingleDistanceChamferManipulator.h"

#include "Common/CompanionClassFactoryImpl.h"
#include "Manipulators/PlacementRecordFields.h"

KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::SingleDistanceChamferManipulator);

namespace Kv {

namespace {

using Chamfer = ChamferDistanceManipulatorPlacementData;

const PlacementFields::Field<Chamfer> chamferFields[] = {
    {"tangentDir", &Chamfer::tangentDir},
    {"ratio", &Chamfer::ratio},
    {"isTipLeadingManipulator", &Chamfer::isTipLeadingManipulator},
};

/// A chamfer handle follows its input in every phase of a value change.
FollowedValueChanges anyPhase()
{
    // Widens just the contexts and leaves the other settings of the filter at their defaults.
    FollowedValueChanges followed;
    followed.contexts = FollowedValueChanges::anyContext;
    return followed;
}

} // namespace

ChamferDistanceManipulatorPlacementData::~ChamferDistanceManipulatorPlacementData() = default;

void ChamferDistanceManipulatorPlacementData::onToJSON(Kr::JSONNode& out) const
{
    LinearManipulatorPlacementData::onToJSON(out);
    PlacementFields::writeAll(out, *this, chamferFields);
}

bool ChamferDistanceManipulatorPlacementData::onFromJSON(const Kr::JSONNode& in)
{
    PlacementFields::readAll(in, *this, chamferFields);
    // Chamfer keys are read first, but the result is that of the linear part alone.
    return LinearManipulatorPlacementData::onFromJSON(in);
}

SingleDistanceChamferManipulator::SingleDistanceChamferManipulator(InteractiveCommandBase* command)
    : ProportionalLinearManipulator(command, anyPhase())
{
    queueCompanionCreation<SingleDistanceChamferManipulator>();
}

SingleDistanceChamferManipulator::~SingleDistanceChamferManipulator() = default;

SingleDistanceChamferManipulator* SingleDistanceChamferManipulator::make(InteractiveCommandBase* command)
{
    auto* manipulator = new SingleDistanceChamferManipulator(command);
    return manipulator->postCreation() ? manipulator : nullptr;
}

void SingleDistanceChamferManipulator::requeryPlacementData()
{
    // The type asked for here is the one onFetchedPlacementData looks for; a record that does not
    // answer to it leaves ratio and input unchanged.
    requery<ChamferDistanceManipulatorPlacementData>(PlacementQueryRoute::SubscribersFirst);
}

void SingleDistanceChamferManipulator::onFetchedPlacementData(ManipulatorPlacementData* record)
{
    if (const auto* chamfer = record ? record->query<ChamferDistanceManipulatorPlacementData>() : nullptr) {
        // Set before following the input, so values heard from it are divided by the new ratio.
        // The distance is not rescaled: at distance 4, going from ratio 1 to 0.5 changes
        // chamferDistance() from 4 to 2, and this assignment reports nothing.
        m_ratio = chamfer->ratio;
        followInput(chamfer->commandInput);
    }
    ProportionalLinearManipulator::onFetchedPlacementData(record);
}

} // namespace Kv
