/*
 * Maps a linear handle's travel onto a parameter range and back, and moves the handle when the
 * input it follows changes. The constructors only queue companions; postCreation, reached from
 * make directly or through placedByRecord, creates them. A placement record arrives in
 * onFetchedPlacementData, which starts following the input it names, and later value changes pass
 * through parameterToDistance into distance.
 */
#include "Manipulators/Linear/StationaryManipulator.h"

#include "Common/CompanionClassFactoryImpl.h"
#include "Manipulators/PlacementRecordFields.h"

#include <cmath>

KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::StationaryManipulator);

namespace Kv {

namespace {

using Stationary = StationaryManipulatorPlacementData;

// Writing and reading both walk this table, so a field added here enters the JSON in both
// directions under one key.
const PlacementFields::Field<Stationary> stationaryFields[] = {
    {"maxLength", &Stationary::maxLength},
    {"minLength", &Stationary::minLength},
    {"currentParameterValue", &Stationary::currentParameterValue},
};

} // namespace

StationaryManipulatorPlacementData::~StationaryManipulatorPlacementData() = default;

void StationaryManipulatorPlacementData::onToJSON(Kr::JSONNode& out) const
{
    PlacementFields::writeAll(out, *this, stationaryFields);
}

// The linear override is not called, so positions, direction and flags keep their values from
// before the read. The answer is true whatever the node held.
bool StationaryManipulatorPlacementData::onFromJSON(const Kr::JSONNode& in)
{
    PlacementFields::readAll(in, *this, stationaryFields);
    return true;
}

StationaryManipulator::StationaryManipulator(InteractiveCommandBase* command, const StationaryManipulatorRange& range,
                                             int textureOffsetX, int textureOffsetY)
    : LinearManipulator(command, textureOffsetX, textureOffsetY)
    , BoundInputManipulator({})
    , m_range(range)
{
    queueCompanionCreation<StationaryManipulator>();
}

StationaryManipulator::StationaryManipulator(Manipulator* parent, const StationaryManipulatorRange& range,
                                             int textureOffsetX, int textureOffsetY)
    : LinearManipulator(parent, textureOffsetX, textureOffsetY)
    , BoundInputManipulator({})
    , m_range(range)
{
    queueCompanionCreation<StationaryManipulator>();
}

StationaryManipulator::~StationaryManipulator() = default;

StationaryManipulator* StationaryManipulator::make(InteractiveCommandBase* command,
                                                   const StationaryManipulatorRange& range, int textureOffsetX,
                                                   int textureOffsetY)
{
    auto* manipulator = new StationaryManipulator(command, range, textureOffsetX, textureOffsetY);
    return manipulator->postCreation() ? manipulator : nullptr;
}

StationaryManipulator* StationaryManipulator::make(Manipulator* parent, const StationaryManipulatorRange& range,
                                                   int textureOffsetX, int textureOffsetY)
{
    auto* manipulator = new StationaryManipulator(parent, range, textureOffsetX, textureOffsetY);
    return manipulator->postCreation() ? manipulator : nullptr;
}

StationaryManipulator* StationaryManipulator::make(LinearManipulatorPlacementData* record,
                                                   const StationaryManipulatorRange& range)
{
    // A child takes its command from its parent; a default or JSON-read record names none.
    if (!record || !record->parentManipulator)
        return nullptr;
    auto* manipulator = new StationaryManipulator(record->parentManipulator, range,
                                                  static_cast<int>(std::trunc(record->texturePixelOffset.x)),
                                                  static_cast<int>(std::trunc(record->texturePixelOffset.y)));
    // No query is made: the record goes straight to this class's onFetchedPlacementData, once the
    // companions exist to hear of it.
    return placedByRecord(manipulator, record);
}

// The two sides of current scale separately. With minimum 2, current 5 and maximum 11, distance
// 0.5 gives 5 + 6 * 0.5 = 8 and -0.5 gives 5 - 3 * 0.5 = 3.5. Nothing clamps, so 1.5 gives 14.
double StationaryManipulator::distanceToParameter(double distance) const
{
    if (distance >= 0.0)
        return m_range.current + (m_range.maximum - m_range.current) * distance;
    return m_range.current + (m_range.current - m_range.minimum) * distance;
}

// Inverse of distanceToParameter: in the range 2, 5, 11, parameter 8 gives 3 / 6 = 0.5. The strict
// comparisons keep both divisors above zero; in the range 5, 5, 11, parameter 3 fails both tests
// and gives 0.
double StationaryManipulator::parameterToDistance(double parameter) const
{
    if (parameter >= m_range.current && m_range.maximum > m_range.current)
        return (parameter - m_range.current) / (m_range.maximum - m_range.current);
    if (m_range.current >= parameter && m_range.current > m_range.minimum)
        return (parameter - m_range.current) / (m_range.current - m_range.minimum);
    return 0.0;
}

void StationaryManipulator::requeryPlacementData()
{
    requery<StationaryManipulatorPlacementData>(PlacementQueryRoute::EventSourceOnly);
}

void StationaryManipulator::onFetchedPlacementData(ManipulatorPlacementData* record)
{
    // Runs before commandInput is read, because the base nulls that pointer when a listener
    // destroys the input while hearing of the record.
    LinearManipulator::onFetchedPlacementData(record);
    if (const auto* stationary = record ? record->query<StationaryManipulatorPlacementData>() : nullptr)
        followInput(stationary->commandInput);
}

void StationaryManipulator::onFollowedValueChange(RealValueCommandInput& input,
                                                  const CommandInputValueChangeEvent& /*event*/)
{
    distance(parameterToDistance(input.value()));
}

} // namespace Kv
