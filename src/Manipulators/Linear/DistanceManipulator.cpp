/*
 * Ties a linear handle's distance to a real-value input, leaving the subscription and event
 * filtering to BoundInputManipulator. That base passes on a followed value, which becomes the
 * distance, and then hands over the event for relaying. In the other direction onChanged clamps a
 * drag to the bound input's limits and writes it there. Inputs named by a placement record are
 * heard but not bound, so they receive no drags.
 */
#include "Manipulators/Linear/DistanceManipulator.h"

#include "Common/CompanionClassFactoryImpl.h"
#include "Inputs/CommandInputEvents.h"
#include "Inputs/Values/RealValueCommandInput.h"
#include "Units/Tolerance.h"

#include <cmath>

KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::DistanceManipulator);

namespace Kv {

// The empty braces choose the default filter: only the Changed context of a valid input moves the
// handle.
DistanceManipulator::DistanceManipulator(InteractiveCommandBase* command, int textureOffsetX, int textureOffsetY)
    : LinearManipulator(command, textureOffsetX, textureOffsetY)
    , BoundInputManipulator({})
{
    init();
}

DistanceManipulator::DistanceManipulator(Manipulator* parent, int textureOffsetX, int textureOffsetY)
    : LinearManipulator(parent, textureOffsetX, textureOffsetY)
    , BoundInputManipulator({})
{
    init();
}

DistanceManipulator::DistanceManipulator(const DistanceManipulator& other) = default;

void DistanceManipulator::init()
{
    queueCompanionCreation<DistanceManipulator>();
}

DistanceManipulator::~DistanceManipulator() = default;

DistanceManipulator* DistanceManipulator::make(InteractiveCommandBase* command, int textureOffsetX, int textureOffsetY)
{
    auto* manipulator = new DistanceManipulator(command, textureOffsetX, textureOffsetY);
    // A false result means the handle no longer exists, so the pointer must not be touched again,
    // not even to delete it.
    return manipulator->postCreation() ? manipulator : nullptr;
}

DistanceManipulator* DistanceManipulator::make(Manipulator* parent, int textureOffsetX, int textureOffsetY)
{
    auto* manipulator = new DistanceManipulator(parent, textureOffsetX, textureOffsetY);
    return manipulator->postCreation() ? manipulator : nullptr;
}

DistanceManipulator* DistanceManipulator::make(LinearManipulatorPlacementData* record)
{
    // A child takes its command from its parent; a default or JSON-read record names none.
    if (!record || !record->parentManipulator)
        return nullptr;
    auto* manipulator =
        new DistanceManipulator(record->parentManipulator, static_cast<int>(std::trunc(record->texturePixelOffset.x)),
                                static_cast<int>(std::trunc(record->texturePixelOffset.y)));
    return placedByRecord(manipulator, record);
}

void DistanceManipulator::setImageType(ManipulatorImageType::ImageType type)
{
    m_imageType = type;
    // The new type is stored first, so a subscriber that asks for imageType() gets it.
    m_imageTypeNotification->notify();
}

void DistanceManipulator::setNormalDirection(const OvGeVector3d& normal)
{
    m_normalDirection = normal;
    m_normalDirectionNotification->notify();
}

void DistanceManipulator::onInferedValueChange()
{
    if (auto* input = commandInput())
        input->clearParameterValueExpression();
}

void DistanceManipulator::onFetchedPlacementData(ManipulatorPlacementData* record)
{
    // A record of another kind is not followed but still goes to the base. A null commandInput is
    // harmless, since followInput ignores it.
    if (const auto* linear = record ? record->query<LinearManipulatorPlacementData>() : nullptr)
        followInput(linear->commandInput);
    LinearManipulator::onFetchedPlacementData(record);
}

void DistanceManipulator::onChanged()
{
    auto* input = commandInput();
    if (!input)
        return;
    // Kept as the yardstick for both limits, whatever the first clamp does: with a maximum of 10,
    // a drag to 12 is set to 10, while the minimum is still compared with 12.
    const double dragged = distance();
    double limit = 0.0;
    bool inclusive = false;
    // The drag stops at a limit even when the limit excludes itself; the input then reports
    // itself invalid.
    if (input->hasMaximumValue(limit, inclusive) && dragged > limit)
        distance(limit);
    if (input->hasMinimumValue(limit, inclusive) && limit > dragged)
        distance(limit);
    input->value(distance(), false);
}

void DistanceManipulator::onFollowedValueChange(RealValueCommandInput& input,
                                                const CommandInputValueChangeEvent& /*event*/)
{
    // No checks are needed here: the base has already turned away invalid inputs and events that
    // arrive during the handle's own change.
    distance(input.value());
}

void DistanceManipulator::onInputEventHeard(CommandInputEvent* event)
{
    // The base skips this call if the handle was destroyed while taking the value, so the member
    // is still there to use.
    m_inputEventNotification->notify(event);
}

} // namespace Kv
