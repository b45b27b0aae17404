/*
 * Keeps an on-canvas angle and a bound angle input in step, and converts the angle placement
 * record to and from JSON. New angles enter through setAngle or setRotationInRadian, which clamp
 * to the bound input's limits, store the result and then call changed. In the other direction, a
 * change of the followed input comes back through setAngle without a request to fire. A fetched
 * placement record can name the input to follow, and transaction step caches are passed on to
 * subscribers.
 */
#include "Manipulators/Angle/AngleManipulator.h"

#include "Common/CompanionClassFactoryImpl.h"
#include "Foundation/Data/JSON.h"
#include "Inputs/CommandInputEvents.h"
#include "Inputs/ManipulatorEvents.h"
#include "Inputs/Values/AngleValueCommandInput.h"
#include "Manipulators/PlacementRecordFields.h"

KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::AngleManipulator);

namespace Kv {

// ---------------------------------------------------------------------------------------------
// Record

namespace {

using Angle = AngleManipulatorPlacementData;

// One table drives both writing and reading, so the two directions cannot drift apart. Keys are
// not always member names: "initialPivotOrigin" stands for m_initialPivotMatrix. Changing a key
// stops JSON written with the old one from matching.
const PlacementFields::Field<Angle> angleFields[] = {
    {"initialPivotOrigin", &Angle::m_initialPivotMatrix},
    {"currentPivotOrigin", &Angle::m_currentPivotMatrix},
    {"alignToStandardCoordSys", &Angle::alignToStandardCoordSys},
    {"initialPlaneNormal", &Angle::m_initialPlaneNormal},
    {"angle", &Angle::m_angle},
    {"wantAxis", &Angle::m_wantAxis},
    {"want4DotsVisual", &Angle::m_want4DotsVisual},
    {"wantDominantPlane", &Angle::m_wantDominantPlane},
    {"isInferencingEnabled", &Angle::m_inferencingEnabled},
};

} // namespace

AngleManipulatorPlacementData::~AngleManipulatorPlacementData() = default;

void AngleManipulatorPlacementData::onToJSON(Kr::JSONNode& out) const
{
    PlacementFields::writeAll(out, *this, angleFields);
}

bool AngleManipulatorPlacementData::onFromJSON(const Kr::JSONNode& in)
{
    PlacementFields::readAll(in, *this, angleFields);
    // Reports success whatever readAll found, so a caller cannot learn from the result that a
    // field was absent.
    return true;
}

// ---------------------------------------------------------------------------------------------
// Handle

AngleManipulator::AngleManipulator(InteractiveCommandBase* command, FollowedValueChanges followed)
    : Manipulator(command)
    , BoundInputManipulator<AngleValueCommandInput>(followed)
{
    init();
}

AngleManipulator::AngleManipulator(Manipulator* parent, FollowedValueChanges followed)
    : Manipulator(parent)
    , BoundInputManipulator<AngleValueCommandInput>(followed)
{
    init();
}

void AngleManipulator::init()
{
    queueCompanionCreation<AngleManipulator>();
}

AngleManipulator::~AngleManipulator()
{
    // Unbinds while this class's members still exist; they and the bases are destroyed only after
    // this body.
    bindInput(nullptr);
}

AngleManipulator* AngleManipulator::make(InteractiveCommandBase* command)
{
    // postCreation runs on the fully constructed object; when it fails the caller gets null and
    // must check for it.
    auto* manipulator = new AngleManipulator(command);
    return manipulator->postCreation() ? manipulator : nullptr;
}

AngleManipulator* AngleManipulator::make(Manipulator* parent)
{
    auto* manipulator = new AngleManipulator(parent);
    return manipulator->postCreation() ? manipulator : nullptr;
}

AngleManipulator* AngleManipulator::make(AngleManipulatorPlacementData* record)
{
    // A child takes its command from its parent; a record without one cannot place a handle.
    if (!record || !record->parentManipulator)
        return nullptr;
    auto* manipulator = new AngleManipulator(record->parentManipulator);
    return placedByRecord(manipulator, record);
}

// Without a bound input the angle passes unchanged. With limits of 0 and 2, an angle of 3 gives 2,
// -1 gives 0 and 1.5 stays 1.5.
double AngleManipulator::adjustAngleRadiansWithinLimits(double radians) const
{
    const AngleValueCommandInput* input = boundInput();
    if (!input)
        return radians;
    double limit = 0.0;
    bool inclusive = false;
    double result = radians;
    if (input->hasMaximumValue(limit, inclusive) && radians >= limit)
        result = limit;
    // Tested on the given angle, so that the minimum wins when the limits cross.
    if (input->hasMinimumValue(limit, inclusive) && radians < limit)
        return limit;
    return result;
}

void AngleManipulator::setAngle(const Kr::Parameters::ParameterValue<double>& value, bool fire)
{
    // Compared before clamping: with a maximum of 2 and the angle already 2, a request for 3 still
    // goes on and calls changed.
    if (value.value() == m_angle.value())
        return;
    const double clamped = adjustAngleRadiansWithinLimits(value.value());
    // An expression is kept only if clamping left its number alone; one that evaluates to 3 under
    // a maximum of 2 is stored as the plain number 2.
    if (value.hasExpression() && value.value() == clamped)
        m_angle = value;
    else
        angleNumber(clamped);
    m_produceNegativeValue = clamped < 0.0;
    // During a drag this passes true even when the caller asked for no firing.
    changed(m_isDragging || fire);
}

// Unlike setAngle, this takes a bare number, does not stop on an equal angle and passes true to
// changed each time.
void AngleManipulator::setRotationInRadian(double radians)
{
    angleNumber(adjustAngleRadiansWithinLimits(radians));
    changed(true);
}

AngleValueCommandInput* AngleManipulator::commandInput() const
{
    return boundInput();
}

void AngleManipulator::commandInput(AngleValueCommandInput* input)
{
    bindInput(input);
}

// Step begin has its own subscribers; every other context goes to the second list. The shared
// pointer is passed by reference, so a subscriber can fill or replace the caller's cache.
void AngleManipulator::cacheTransactionStep(std::shared_ptr<AngleValueCommandStepCache>& cache,
                                            Kr::ITransactionStepCacher::CacheContext context)
{
    const auto& subscribers =
        context == Kr::ITransactionStepCacher::eStepBegin ? m_stepBeginCacheNotification : m_stepCacheNotification;
    subscribers->notify(cache);
}

void AngleManipulator::restoreCache(AngleValueCommandStepCache* cache)
{
    m_restoreCacheNotification->notify(cache);
}

void AngleManipulator::requeryPlacementData()
{
    // The record lives on the stack and is gone when this returns, so a pointer to it must not be
    // kept.
    AngleManipulatorPlacementData record;
    queryPlacement(record, PlacementQueryRoute::SubscribersFirst);
}

// Follows an input only if the record is an angle record, is marked as fetched and names one. The
// base handling runs in every case, a null record included, and comes after the input has been
// followed.
void AngleManipulator::onFetchedPlacementData(ManipulatorPlacementData* record)
{
    if (auto* angle = record ? record->query<AngleManipulatorPlacementData>() : nullptr;
        angle && angle->isPlacementDataFetched && angle->commandInput)
        followInput(angle->commandInput);
    Manipulator::onFetchedPlacementData(record);
}

void AngleManipulator::onFollowedValueChange(AngleValueCommandInput& input, const CommandInputValueChangeEvent&)
{
    // The value came from the input, so no firing is requested; an equal angle ends in setAngle at
    // once.
    setAngle(input.parameterValue(), false);
}

} // namespace Kv
