#include "Manipulators/Scale/ScaleLinearManipulator.h"

#include "Common/CompanionClassFactoryImpl.h"
#include "Foundation/Data/JSON.h"
#include "Inputs/ManipulatorEvents.h"
#include "Inputs/Values/RealValueCommandInput.h"
#include "Manipulators/PlacementRecordFields.h"

KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::ScaleLinearManipulator);

namespace Kv {

namespace {

/// Below this a distance, or a drag factor, counts as none.
constexpr double smallestScaleStep = 0.001;
constexpr double noMaximum = std::numeric_limits<double>::max();

const PlacementFields::Field<ScaleLinearManipulatorPlacementData> scaleLinearFields[] = {
    {"scale", &ScaleLinearManipulatorPlacementData::scale},
    {"isAllowZero", &ScaleLinearManipulatorPlacementData::isAllowZero},
    {"scaleForManipulatorDrag", &ScaleLinearManipulatorPlacementData::scaleForManipulatorDrag},
    {"maxScale", &ScaleLinearManipulatorPlacementData::maxScale},
};

} // namespace

ScaleLinearManipulatorPlacementData::~ScaleLinearManipulatorPlacementData() = default;

void ScaleLinearManipulatorPlacementData::onToJSON(Kr::JSONNode& out) const
{
    LinearManipulatorPlacementData::onToJSON(out);
    PlacementFields::writeAll(out, *this, scaleLinearFields);
}

bool ScaleLinearManipulatorPlacementData::onFromJSON(const Kr::JSONNode& in)
{
    PlacementFields::readAll(in, *this, scaleLinearFields);
    return LinearManipulatorPlacementData::onFromJSON(in);
}

ScaleLinearManipulator::ScaleLinearManipulator(InteractiveCommandBase* command)
    : LinearManipulator(command, 0, 0)
    , BoundInputManipulator<RealValueCommandInput>(FollowedValueChanges{})
{
    queueCompanionCreation<ScaleLinearManipulator>();
}

// A copy observes the same input but has no subscription of its own.
ScaleLinearManipulator::ScaleLinearManipulator(const ScaleLinearManipulator& other) = default;

ScaleLinearManipulator::~ScaleLinearManipulator()
{
    commandInput(nullptr);
}

ScaleLinearManipulator* ScaleLinearManipulator::make(InteractiveCommandBase* command)
{
    auto* manipulator = new ScaleLinearManipulator(command);
    return manipulator->postCreation() ? manipulator : nullptr;
}

double ScaleLinearManipulator::scaleForManipulatorDrag() const
{
    return m_scaleForManipulatorDrag >= smallestScaleStep ? m_scaleForManipulatorDrag : 1.0;
}

void ScaleLinearManipulator::requeryPlacementData()
{
    requery<ScaleLinearManipulatorPlacementData>(PlacementQueryRoute::EventSourceOnly);
}

void ScaleLinearManipulator::onFetchedPlacementData(ManipulatorPlacementData* record)
{
    if (const auto* scaleRecord = record ? record->query<ScaleLinearManipulatorPlacementData>() : nullptr) {
        m_scaleForManipulatorDrag = scaleRecord->scaleForManipulatorDrag;
        if (scaleRecord->maxScale > 0.0 && scaleRecord->maxScale < noMaximum)
            m_maxScale = scaleRecord->maxScale;
        m_isAllowZero = scaleRecord->isAllowZero;
    }
    LinearManipulator::onFetchedPlacementData(record);
}

void ScaleLinearManipulator::onChanged()
{
    // Inside the handle's own change `distance` only stores.
    if (!m_isAllowZero && distance() < smallestScaleStep) {
        distance(0.0);
        return;
    }
    if (m_maxScale < noMaximum && distance() / scaleForManipulatorDrag() > m_maxScale)
        distance(m_maxScale * scaleForManipulatorDrag());
}

void ScaleLinearManipulator::onFollowedValueChange(RealValueCommandInput& input, const CommandInputValueChangeEvent&)
{
    scale(input.value());
}

} // namespace Kv
