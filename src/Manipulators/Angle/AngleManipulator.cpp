#include "Manipulators/Angle/AngleManipulator.h"

#include "Common/CompanionClassFactoryImpl.h"
#include "Foundation/Data/JSON.h"
#include "Geometry/TypesJSON.h"
#include "Inputs/CommandInputEvents.h"
#include "Inputs/Values/AngleValueCommandInput.h"
#include "Manipulators/ManipulatorEvents.h"

KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::AngleManipulator);

namespace Kv {

// ---------------------------------------------------------------------------------------------
// Record

AngleManipulatorPlacementData::~AngleManipulatorPlacementData() = default;

void AngleManipulatorPlacementData::onToJSON(Kr::JSONNode& out) const
{
    Kr::Types::Matrix3dToJSON(m_initialPivotMatrix, out, "initialPivotOrigin");
    Kr::Types::Matrix3dToJSON(m_currentPivotMatrix, out, "currentPivotOrigin");
    Kr::Types::Matrix3dToJSON(alignToStandardCoordSys, out, "alignToStandardCoordSys");
    Kr::Types::Vector3dToJSON(m_initialPlaneNormal, out, "initialPlaneNormal");
    out["angle"] = m_angle.value();
    out["wantAxis"] = m_wantAxis;
    out["want4DotsVisual"] = m_want4DotsVisual;
    out["wantDominantPlane"] = m_wantDominantPlane;
    out["isInferencingEnabled"] = m_inferencingEnabled;
}

bool AngleManipulatorPlacementData::onFromJSON(const Kr::JSONNode& in)
{
    Kr::Types::JSONToMatrix3d(in, m_initialPivotMatrix, "initialPivotOrigin");
    Kr::Types::JSONToMatrix3d(in, m_currentPivotMatrix, "currentPivotOrigin");
    Kr::Types::JSONToMatrix3d(in, alignToStandardCoordSys, "alignToStandardCoordSys");
    Kr::Types::JSONToVector3d(in, m_initialPlaneNormal, "initialPlaneNormal");
    if (in.exists("angle")) {
        double number = m_angle.value();
        PlacementJSON::readNumber(in, "angle", number);
        m_angle.setValue(number);
    }
    PlacementJSON::readFlag(in, "wantAxis", m_wantAxis);
    PlacementJSON::readFlag(in, "want4DotsVisual", m_want4DotsVisual);
    PlacementJSON::readFlag(in, "wantDominantPlane", m_wantDominantPlane);
    PlacementJSON::readFlag(in, "isInferencingEnabled", m_inferencingEnabled);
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
    m_stepCacheNotification = std::make_shared<Notification<std::shared_ptr<AngleValueCommandStepCache>&>>();
    m_stepBeginCacheNotification = std::make_shared<Notification<std::shared_ptr<AngleValueCommandStepCache>&>>();
    m_restoreCacheNotification = std::make_shared<Notification<AngleValueCommandStepCache*>>();
    queueCompanionCreation<AngleManipulator>();
}

AngleManipulator::~AngleManipulator()
{
    notifyDestruction();
    bindInput(nullptr);
}

AngleManipulator* AngleManipulator::make(InteractiveCommandBase* command)
{
    auto* manipulator = new AngleManipulator(command);
    manipulator->postCreation();
    return manipulator;
}

AngleManipulator* AngleManipulator::make(Manipulator* parent)
{
    auto* manipulator = new AngleManipulator(parent);
    manipulator->postCreation();
    return manipulator;
}

AngleManipulator* AngleManipulator::make(const AngleManipulatorPlacementData* record)
{
    // A child takes its command from its parent; a record without one cannot place a handle.
    if (!record || !record->parentManipulator)
        return nullptr;
    auto* manipulator = new AngleManipulator(record->parentManipulator);
    manipulator->postCreation();
    AngleManipulatorPlacementData placement = *record;
    manipulator->onFetchedPlacementData(&placement);
    return manipulator;
}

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
    if (value.value() == m_angle.value())
        return;
    const double clamped = adjustAngleRadiansWithinLimits(value.value());
    if (value.hasExpression() && value.value() == clamped)
        m_angle = value;
    else
        m_angle.setValue(clamped);
    m_produceNegativeValue = clamped < 0.0;
    changed(m_isDragging || fire);
}

void AngleManipulator::setRotationInRadian(double radians)
{
    m_angle.setValue(adjustAngleRadiansWithinLimits(radians));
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

void AngleManipulator::cacheTransactionStep(std::shared_ptr<AngleValueCommandStepCache>& cache,
                                            Kr::ITransactionStepCacher::CacheContext context)
{
    const auto subscribers =
        context == Kr::ITransactionStepCacher::eStepBegin ? m_stepBeginCacheNotification : m_stepCacheNotification;
    subscribers->notify(cache);
}

void AngleManipulator::restoreCache(AngleValueCommandStepCache* cache)
{
    const auto subscribers = m_restoreCacheNotification;
    subscribers->notify(cache);
}

void AngleManipulator::requeryPlacementData()
{
    AngleManipulatorPlacementData record;
    queryPlacement(record, PlacementQueryRoute::SubscribersFirst);
}

void AngleManipulator::onFetchedPlacementData(ManipulatorPlacementData* record)
{
    if (auto* angle = record ? record->query<AngleManipulatorPlacementData>() : nullptr;
        angle && angle->isPlacementDataFetched && angle->commandInput)
        followInput(angle->commandInput);
    Manipulator::onFetchedPlacementData(record);
}

void AngleManipulator::onFollowedValueChange(AngleValueCommandInput& input, const CommandInputValueChangeEvent&)
{
    setAngle(input.parameterValue(), false);
}

} // namespace Kv
