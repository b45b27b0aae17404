/*
 * Keeps a dragged handle's distance and a bound real-value input in step, in both directions. A
 * drag reaches onChanged, which clamps the distance to the input's limits and writes it into the
 * input; a changed input value reaches onCommandInputEvent, which sets the distance. The
 * changing() test there keeps the two paths from feeding each other. Both constructors run init,
 * and every make function calls postCreation before it hands the handle out. The input is held by
 * a plain pointer that is cleared when the input is destroyed.
 */
#include "Manipulators/DistanceManipulator.h"

#include "Common/CompanionClassFactoryImpl.h"
#include "Inputs/CommandInputEvents.h"
#include "Inputs/Values/RealValueCommandInput.h"
#include "Units/Tolerance.h"

#include <cmath>

KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::DistanceManipulator);

namespace Kv {

DistanceManipulator::DistanceManipulator(InteractiveCommandBase* command, int textureOffsetX, int textureOffsetY)
    : LinearManipulator(command, textureOffsetX, textureOffsetY)
{
    init();
}

DistanceManipulator::DistanceManipulator(Manipulator* parent, int textureOffsetX, int textureOffsetY)
    : LinearManipulator(parent, textureOffsetX, textureOffsetY)
{
    init();
}

DistanceManipulator::DistanceManipulator(const DistanceManipulator& other) = default;

void DistanceManipulator::init()
{
    // These must exist before a setter or an input event runs, because those dereference them
    // without a null test.
    m_inputEventNotification = std::make_shared<Notification<CommandInputEvent*>>();
    m_imageTypeNotification = std::make_shared<Notification<>>();
    m_normalDirectionNotification = std::make_shared<Notification<>>();
    queueCompanionCreation<DistanceManipulator>();
}

DistanceManipulator::~DistanceManipulator()
{
    // Runs before this class's members and bases are torn down, so whoever is told still finds
    // them intact.
    notifyDestruction();
}

DistanceManipulator* DistanceManipulator::make(InteractiveCommandBase* command, int textureOffsetX, int textureOffsetY)
{
    auto* manipulator = new DistanceManipulator(command, textureOffsetX, textureOffsetY);
    manipulator->postCreation();
    return manipulator;
}

DistanceManipulator* DistanceManipulator::make(Manipulator* parent, int textureOffsetX, int textureOffsetY)
{
    auto* manipulator = new DistanceManipulator(parent, textureOffsetX, textureOffsetY);
    manipulator->postCreation();
    return manipulator;
}

DistanceManipulator* DistanceManipulator::make(const LinearManipulatorPlacementData* record)
{
    // A child takes its command from its parent; a default or JSON-read record names none.
    if (!record || !record->parentManipulator)
        return nullptr;
    // Truncation drops the fraction toward zero on both sides: an offset of 3.7 becomes 3, and
    // -3.7 becomes -3.
    auto* manipulator =
        new DistanceManipulator(record->parentManipulator, static_cast<int>(std::trunc(record->texturePixelOffset.x)),
                                static_cast<int>(std::trunc(record->texturePixelOffset.y)));
    manipulator->postCreation();
    // The fetch hook takes a mutable record while the caller's is const, so a local copy goes in
    // and the caller's record stays as it was.
    LinearManipulatorPlacementData placement = *record;
    manipulator->onFetchedPlacementData(&placement);
    return manipulator;
}

void DistanceManipulator::commandInput(RealValueCommandInput* input)
{
    auto& source = CommandInputEventSource::get();
    // The earlier subscription ends before the pointer is overwritten; afterwards nothing here
    // would know which input to unsubscribe from.
    if (m_pCommandInput)
        source.unsubscribe(this, m_pCommandInput);
    m_pCommandInput = input;
    if (m_pCommandInput)
        source.subscribe(this, m_pCommandInput);
}

void DistanceManipulator::setImageType(ManipulatorImageType::ImageType type)
{
    m_imageType = type;
    // The local shared pointer keeps the notification alive through the call, even if a subscriber
    // destroys the handle.
    const auto subscribers = m_imageTypeNotification;
    subscribers->notify();
}

void DistanceManipulator::setNormalDirection(const OvGeVector3d& normal)
{
    m_normalDirection = normal;
    const auto subscribers = m_normalDirectionNotification;
    subscribers->notify();
}

void DistanceManipulator::onInferedValueChange()
{
    if (m_pCommandInput)
        m_pCommandInput->clearParameterValueExpression();
}

void DistanceManipulator::onFetchedPlacementData(ManipulatorPlacementData* record)
{
    // Subscribing does not bind: m_pCommandInput keeps its value, so the record's input can move
    // the handle, but a drag is not written into it.
    if (auto* linear = record ? record->query<LinearManipulatorPlacementData>() : nullptr;
        linear && linear->commandInput)
        CommandInputEventSource::get().subscribe(this, linear->commandInput);
    LinearManipulator::onFetchedPlacementData(record);
}

void DistanceManipulator::onChanged()
{
    if (!m_pCommandInput)
        return;
    // Both limit tests use this first reading. With limits 2 and 10, a drag to 15 ends at 10 and a
    // drag to 1 ends at 2.
    const double dragged = distance();
    double limit = 0.0;
    bool inclusive = false;
    // The drag stops at a limit even when the limit excludes itself; the input then reports
    // itself invalid.
    if (m_pCommandInput->hasMaximumValue(limit, inclusive) && dragged > limit)
        distance(limit);
    if (m_pCommandInput->hasMinimumValue(limit, inclusive) && limit > dragged)
        distance(limit);
    // Reads the distance again instead of using dragged, because a clamp above may have replaced
    // it.
    m_pCommandInput->value(distance(), false);
}

void DistanceManipulator::onCommandInputEvent(CommandInputEvent* event)
{
    // Our own write comes back as an input event; following it would loop.
    if (changing() || !event)
        return;
    if (isValueChange(event, ValueChangeContext::Changed)) {
        // The input is taken from the event, so it need not be the bound one. An invalid value
        // leaves the handle where it is, yet the event is still relayed below.
        const auto* input = Kr::queryInterface<RealValueCommandInput>(event->commandInput());
        if (input && input->valid())
            distance(input->value());
    }
    // Relayed after the distance was set, so subscribers see the handle at its new place. The
    // local copy keeps the list alive during the call.
    const auto subscribers = m_inputEventNotification;
    subscribers->notify(event);
}

void DistanceManipulator::onPreDeleteCommandInput(CommandInputEvent* event)
{
    if (!event || !m_pCommandInput || event->commandInput() != m_pCommandInput)
        return;
    // The handle outlives an input destroyed under it: it must never reach the input again.
    CommandInputEventSource::get().unsubscribe(this, m_pCommandInput);
    m_pCommandInput = nullptr;
}

} // namespace Kv
