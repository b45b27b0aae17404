/*
 * Turns a hole depth into the distance of a linear handle and carries that depth through the
 * placement record and its JSON form. A factory call constructs the handle and completes it with
 * postCreation. A later requeryPlacementData asks for a record, and onFetchedPlacementData moves
 * the handle to the record's depth before following the input it names. The inherited code then
 * passes values between handle and input.
 */
#include "Manipulators/Linear/HoleDepthManipulator.h"

#include "Common/CompanionClassFactoryImpl.h"
#include "Manipulators/PlacementRecordFields.h"

KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::HoleDepthManipulator);

namespace Kv {

namespace {

using HoleDepth = HoleDepthManipulatorPlacementData;

const PlacementFields::Field<HoleDepth> holeDepthFields[] = {
    {"depth", &HoleDepth::depth},
};

} // namespace

HoleDepthManipulatorPlacementData::~HoleDepthManipulatorPlacementData() = default;

void HoleDepthManipulatorPlacementData::onToJSON(Kr::JSONNode& out) const
{
    LinearManipulatorPlacementData::onToJSON(out);
    PlacementFields::writeAll(out, *this, holeDepthFields);
}

bool HoleDepthManipulatorPlacementData::onFromJSON(const Kr::JSONNode& in)
{
    PlacementFields::readAll(in, *this, holeDepthFields);
    // The linear part alone decides the result, so nothing about reading the depth reaches the
    // caller.
    return LinearManipulatorPlacementData::onFromJSON(in);
}

HoleDepthManipulator::HoleDepthManipulator(InteractiveCommandBase* command)
    : ProportionalLinearManipulator(command, {})
{
    queueCompanionCreation<HoleDepthManipulator>();
}

HoleDepthManipulator::HoleDepthManipulator(Manipulator* parent)
    : ProportionalLinearManipulator(parent, {})
{
    queueCompanionCreation<HoleDepthManipulator>();
}

HoleDepthManipulator::~HoleDepthManipulator() = default;

HoleDepthManipulator* HoleDepthManipulator::make(InteractiveCommandBase* command)
{
    auto* manipulator = new HoleDepthManipulator(command);
    return manipulator->postCreation() ? manipulator : nullptr;
}

HoleDepthManipulator* HoleDepthManipulator::make(Manipulator* parent)
{
    auto* manipulator = new HoleDepthManipulator(parent);
    return manipulator->postCreation() ? manipulator : nullptr;
}

void HoleDepthManipulator::requeryPlacementData()
{
    requery<HoleDepthManipulatorPlacementData>(PlacementQueryRoute::EventSourceOnly);
}

void HoleDepthManipulator::onFetchedPlacementData(ManipulatorPlacementData* record)
{
    if (const auto* holeDepth = record ? record->query<HoleDepthManipulatorPlacementData>() : nullptr) {
        // Through the setter, so that a negative depth stops at zero and the input hears it.
        distance(holeDepth->depth);
        // Comes after the move, so the depth that onChanged writes goes to the input bound before
        // this record was handled. A depth of -2 has already become 0 by now.
        followInput(holeDepth->commandInput);
    }
    // Reached for a null record or one of another kind too, so the base handling is not skipped.
    ProportionalLinearManipulator::onFetchedPlacementData(record);
}

} // namespace Kv
