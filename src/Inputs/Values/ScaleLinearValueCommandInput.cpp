#include "Inputs/Values/ScaleLinearValueCommandInput.h"

#include "CommandFramework/Interactive/InteractiveCommandBase.h"
#include "Common/CompanionClassFactoryImpl.h"
#include "Inputs/CommandInputSet.h"
#include "Inputs/Values/InputHandles.h"
#include "Inputs/Values/ManipulatorDragSink.h"

KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::ScaleLinearValueCommandInput);

namespace Kv {

namespace {

/// The measurement the dialog shows for a factor, rather than a length.
constexpr Kr::MeasureMgr::EMeasureFilter unitlessMeasure{1};

} // namespace

ScaleLinearValueCommandInput::ScaleLinearValueCommandInput(CommandInputSet* set, std::uint8_t id, Info* info)
    : RealValueCommandInput(set, id, info, nullptr, true)
{
    measureFilter(unitlessMeasure);
    queueCompanionCreation<ScaleLinearValueCommandInput>();
}

ScaleLinearValueCommandInput::~ScaleLinearValueCommandInput() = default;

ScaleLinearValueCommandInput* ScaleLinearValueCommandInput::make(CommandInputSet* set, std::uint8_t id, Info* info)
{
    auto* input = new ScaleLinearValueCommandInput(set, id, info);
    return input->postCreation() ? input : nullptr;
}

void ScaleLinearValueCommandInput::createManipulators(std::vector<Manipulator*>& manipulators)
{
    InputHandles::append(ValueHandleKind::scaleLinear, InputHandles::Binding::bound, *this, manipulators);
}

void ScaleLinearValueCommandInput::onDisabled()
{
    RealValueCommandInput::onDisabled();
    if (value() != 0.0)
        return;
    // A typed "0" would otherwise stay on show and bring the 0 back at the next evaluation.
    clearParameterValueExpression();
    CommandInput<double>::value(1.0, false);
}

void ScaleLinearValueCommandInput::onManipulatorEventSink(ManipulatorEvent* event)
{
    const auto base = [this, event] { RealValueCommandInput::onManipulatorEventSink(event); };
    const bool followed = ManipulatorDragSink::follow(
        event,
        [&] {
            if (beginChange())
                base();
        },
        [this](Manipulator& handle) {
            // The handle's distance is a length on the canvas, never the factor itself.
            if (const auto factor = ValueInputHandles::get().shown(ValueHandleKind::scaleLinear, handle))
                CommandInput<double>::value(factor->value(), false);
        },
        [&] {
            if (endChange())
                base();
        });
    if (!followed)
        base();
}

} // namespace Kv
