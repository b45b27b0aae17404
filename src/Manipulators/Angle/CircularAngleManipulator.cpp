#include "Manipulators/Angle/CircularAngleManipulator.h"

#include "Common/CompanionClassFactoryImpl.h"
#include "Common/SaturatingCast.h"
#include "Foundation/Data/JSON.h"
#include "Inputs/CommandInputEvents.h"
#include "Inputs/Values/CircularValueCommandInputs.h"
#include "Manipulators/PlacementRecordFields.h"

#include <algorithm>
#include <cmath>

KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::CircularAngleManipulator);
KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::CircularCountManipulator);

namespace Kv {

namespace {

/// A value-change context that no input of this library fires; the count handle takes it like 2.
constexpr std::int32_t otherChangedContext = 8;

using CircularAngle = CircularAngleManipulatorPlacementData;
using CircularCount = CircularCountManipulatorPlacementData;

const PlacementFields::Field<CircularAngle> circularAngleFields[] = {
    {"axisPoint", &CircularAngle::m_circularAxisPoint},
    {"axisDir", &CircularAngle::m_circularAxisDirection},
    {"startPoint", &CircularAngle::m_circularStartPoint},
    {"wantsVisualCircle", &CircularAngle::m_wantVisualCircle},
    {"wantsUsedAngleArc", &CircularAngle::m_wantUsedAngleArc},
};

const PlacementFields::Field<CircularCount> circularCountFields[] = {
    {"totalAngle", &CircularCount::m_totalAngle},
    {"count", &CircularCount::m_count},
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Records

CircularAngleManipulatorPlacementData::~CircularAngleManipulatorPlacementData() = default;

void CircularAngleManipulatorPlacementData::onToJSON(Kr::JSONNode& out) const
{
    AngleManipulatorPlacementData::onToJSON(out);
    PlacementFields::writeAll(out, *this, circularAngleFields);
}

bool CircularAngleManipulatorPlacementData::onFromJSON(const Kr::JSONNode& in)
{
    AngleManipulatorPlacementData::onFromJSON(in);
    PlacementFields::readAll(in, *this, circularAngleFields);
    return true;
}

CircularCountManipulatorPlacementData::~CircularCountManipulatorPlacementData() = default;

void CircularCountManipulatorPlacementData::onToJSON(Kr::JSONNode& out) const
{
    CircularAngleManipulatorPlacementData::onToJSON(out);
    PlacementFields::writeAll(out, *this, circularCountFields);
}

bool CircularCountManipulatorPlacementData::onFromJSON(const Kr::JSONNode& in)
{
    CircularAngleManipulatorPlacementData::onFromJSON(in);
    separateDegenerateCircle(in.exists("axisPoint"), in.exists("startPoint"));
    PlacementFields::readAll(in, *this, circularCountFields);
    return true;
}

void CircularCountManipulatorPlacementData::separateDegenerateCircle(bool hadAxisPoint, bool hadStartPoint)
{
    if (!m_circularAxisPoint.isEqualTo(m_circularStartPoint))
        return;
    OvGeVector3d offset = OvGeVector3d::kXAxis;
    const OvGeVector3d& d = m_circularAxisDirection;
    if (d.length() != 0.0) {
        const double ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
        // The unit axis the direction leans on least gives the steadiest cross product.
        const OvGeVector3d least = ax >= ay && ax >= az ? OvGeVector3d::kYAxis
                                 : ay >= ax && ay >= az ? OvGeVector3d::kZAxis
                                                        : OvGeVector3d::kXAxis;
        // A direction too short to tell gives a cross product as short: the points would still be
        // one, and a record read again would move them once more.
        if (const OvGeVector3d across = d.crossProduct(least); !across.isZeroLength())
            offset = across.normal();
    }
    if (!hadAxisPoint && hadStartPoint)
        m_circularAxisPoint = m_circularStartPoint + offset;
    else
        m_circularStartPoint = m_circularAxisPoint + offset;
}

// ---------------------------------------------------------------------------------------------
// Circular angle handle

CircularAngleManipulator::CircularAngleManipulator(InteractiveCommandBase* command, FollowedValueChanges followed)
    : AngleManipulator(command, followed)
{
    queueCompanionCreation<CircularAngleManipulator>();
}

CircularAngleManipulator::~CircularAngleManipulator() = default;

CircularAngleManipulator* CircularAngleManipulator::make(InteractiveCommandBase* command)
{
    auto* manipulator = new CircularAngleManipulator(command);
    return manipulator->postCreation() ? manipulator : nullptr;
}

void CircularAngleManipulator::getCommandInputInfo(bool& symmetric, std::int32_t& occurrenceCount) const
{
    symmetric = false;
    occurrenceCount = 0;
    const AngleValueCommandInput* input = boundInput();
    if (!input || !input->isSameOrDerivedFrom(CircularAngleCommandInput::interfaceId()))
        return;
    const auto* circular = static_cast<const CircularAngleCommandInput*>(input);
    occurrenceCount = circular->getOccCount();
    symmetric = circular->isAngleSymmetric();
}

void CircularAngleManipulator::requeryPlacementData()
{
    CircularAngleManipulatorPlacementData record;
    queryPlacement(record, PlacementQueryRoute::EventSourceOnly);
}

// ---------------------------------------------------------------------------------------------
// Circular count handle

CircularCountManipulator::CircularCountManipulator(InteractiveCommandBase* command)
    : CircularAngleManipulator(command, {FollowedValueChanges::bit(ValueChangeContext::Changed)
                                         | FollowedValueChanges::bit(otherChangedContext)})
{
    queueCompanionCreation<CircularCountManipulator>();
}

CircularCountManipulator::~CircularCountManipulator() = default;

CircularCountManipulator* CircularCountManipulator::make(InteractiveCommandBase* command)
{
    auto* manipulator = new CircularCountManipulator(command);
    return manipulator->postCreation() ? manipulator : nullptr;
}

void CircularCountManipulator::onManipulatorDragBegin()
{
    m_dragBeginCount = m_count.value();
    m_count.clearExpression();
}

double CircularCountManipulator::getAngleFromCount() const
{
    return m_count.value() == 0 ? 0.0 : m_totalAngle.value() / static_cast<double>(m_count.value());
}

std::int32_t CircularCountManipulator::getCountFromAngle() const
{
    // A tiny angle gives a huge quotient: it saturates, and a drag then stops at its cap.
    std::int32_t count = saturatingAbs(saturatingRoundInt32(m_totalAngle.value() / angle().value()));
    count = std::max(count, 1);
    if (isDragging())
        count = static_cast<std::int32_t>(
            std::min<std::int64_t>(count, static_cast<std::int64_t>(m_dragBeginCount) + maxDragGrowth));
    return count;
}

void CircularCountManipulator::onChanged()
{
    if (angle().value() == 0.0)
        return;
    if (const std::int32_t count = getCountFromAngle(); count != m_count.value())
        m_count.setValue(count);
    if (m_count.value() < 1)
        m_count.setValue(3);
}

void CircularCountManipulator::onFollowedValueChange(AngleValueCommandInput& input, const CommandInputValueChangeEvent&)
{
    const Kr::Parameters::ParameterValue<double> typed = input.parameterValue();
    const std::int32_t count = saturatingAbs(saturatingRoundInt32(typed.value()));
    if (count < 1)
        return;
    m_count = Kr::Parameters::ParameterValue<int>(count, typed.expression(), typed.name());
    setAngle(Kr::Parameters::ParameterValue<double>(getAngleFromCount()), true);
}

void CircularCountManipulator::requeryPlacementData()
{
    CircularCountManipulatorPlacementData record;
    queryPlacement(record, PlacementQueryRoute::EventSourceOnly, [this, &record] { onFetchedCountRecord(record); });
}

void CircularCountManipulator::onFetchedCountRecord(CircularCountManipulatorPlacementData& record)
{
    m_totalAngle = record.m_totalAngle;
    m_count = record.m_count;
    record.accessAngleParam().setValue(getAngleFromCount());
    AngleManipulator::onFetchedPlacementData(&record);
}

} // namespace Kv
