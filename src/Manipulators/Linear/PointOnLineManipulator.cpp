/*
 * Builds a handle for a point on a line, together with the reference lines it owns. Position and
 * input are plain stored values that the command sets, and changing them triggers nothing.
 * Ownership is the point to watch: the handle deletes its reference records, while the input is
 * merely pointed at and a plane is shared.
 */
#include "Manipulators/Linear/PointOnLineManipulator.h"

#include "Common/CompanionClassFactoryImpl.h"

KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::PointOnLineManipulator);

namespace Kv {

PointOnLineReferenceData::PointOnLineReferenceData(const Kr::StrongRef<Kr::Selection>& selection, bool flag,
                                                   Kr::Parameters::ParameterValue<double> parameter)
    : ManipulatorReferenceData(selection, flag, std::move(parameter))
{
}

PointOnLineReferenceData::PointOnLineReferenceData(const Kr::StrongRef<Kr::Selection>& selection, bool flag,
                                                   Kr::Parameters::ParameterValue<double> parameter,
                                                   std::shared_ptr<OvGePlane> plane)
    : ManipulatorReferenceData(selection, flag, std::move(parameter))
    , m_plane(std::move(plane))
{
}

PointOnLineReferenceData::~PointOnLineReferenceData() = default;

PointOnLineManipulatorPlacementData::~PointOnLineManipulatorPlacementData() = default;

PointOnLineManipulator::PointOnLineManipulator(InteractiveCommandBase* command, int textureOffsetX, int textureOffsetY)
    : LinearManipulator(command, textureOffsetX, textureOffsetY)
{
    queueCompanionCreation<PointOnLineManipulator>();
}

// The copy points at the same input but leaves m_referenceData empty. Copying those pointers as
// well would make both destructors delete the same records.
PointOnLineManipulator::PointOnLineManipulator(const PointOnLineManipulator& other)
    : LinearManipulator(other)
    , m_currentPosition(other.m_currentPosition)
    , m_pCommandInput(other.m_pCommandInput)
{
}

PointOnLineManipulator::~PointOnLineManipulator()
{
    // Records must come from new and appear once in the list. Null entries are harmless, and a
    // record taken out of the list beforehand is no longer deleted here.
    for (PointOnLineReferenceData* record : m_referenceData)
        delete record;
}

PointOnLineManipulator* PointOnLineManipulator::make(InteractiveCommandBase* command, int textureOffsetX,
                                                     int textureOffsetY)
{
    auto* manipulator = new PointOnLineManipulator(command, textureOffsetX, textureOffsetY);
    return manipulator->postCreation() ? manipulator : nullptr;
}

void PointOnLineManipulator::requeryPlacementData()
{
    // The class does not override onFetchedPlacementData, so the fetched record does not update
    // m_currentPosition by itself.
    requery<PointOnLineManipulatorPlacementData>(PlacementQueryRoute::EventSourceOnly);
}

} // namespace Kv
