#include "Manipulators/Scale/NonUniformScalingManipulator.h"

#include "Common/CompanionClassFactoryImpl.h"
#include "Common/Info/Info.h"
#include "Common/Info/LocalizedString.h"
#include "Foundation/Data/JSON.h"
#include "Foundation/RaisedFlag.h"
#include "Inputs/CommandInputEvents.h"
#include "Inputs/ManipulatorEvents.h"
#include "Inputs/Values/ScaleLinearValueCommandInput.h"
#include "Manipulators/PlacementRecordFields.h"

#include <array>

KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::NonUniformScalingManipulator);

namespace Kv {

namespace {

enum AxisInputId : std::uint8_t { eAxisXInput = 1, eAxisYInput = 2, eAxisZInput = 3 };

/// A scale must stay above 0; 0 itself is invalid.
constexpr double smallestScale = 0.0;

const PlacementFields::Field<NonUniformScalingManipulatorPlacementData> nonUniformScalingFields[] = {
    {"initialTransform", &NonUniformScalingManipulatorPlacementData::initialTransform},
    {"currentTransform", &NonUniformScalingManipulatorPlacementData::currentTransform},
};

} // namespace

NonUniformScalingManipulatorPlacementData::~NonUniformScalingManipulatorPlacementData() = default;

void NonUniformScalingManipulatorPlacementData::onToJSON(Kr::JSONNode& out) const
{
    PlacementFields::writeAll(out, *this, nonUniformScalingFields);
}

bool NonUniformScalingManipulatorPlacementData::onFromJSON(const Kr::JSONNode& in)
{
    PlacementFields::readAll(in, *this, nonUniformScalingFields);
    return true;
}

NonUniformScalingManipulator::NonUniformScalingManipulator(InteractiveCommandBase* command,
                                                           const std::wstring& inputsControlId)
    : MultiInputManipulator(command)
    , m_inputsControlId(inputsControlId)
{
    queueCompanionCreation<NonUniformScalingManipulator>();
}

NonUniformScalingManipulator::~NonUniformScalingManipulator() = default;

NonUniformScalingManipulator* NonUniformScalingManipulator::make(InteractiveCommandBase* command,
                                                                 const std::wstring& inputsControlId)
{
    auto* manipulator = new NonUniformScalingManipulator(command, inputsControlId);
    return manipulator->postCreation() ? manipulator : nullptr;
}

Info* NonUniformScalingManipulator::getInfoAxisX()
{
    static Info info(L"AxisX", localizedString("AxisXDistanceInput", "X Scale"),
                     static_cast<Kr::ImageSetResource*>(nullptr));
    return &info;
}

Info* NonUniformScalingManipulator::getInfoAxisY()
{
    static Info info(L"AxisY", localizedString("AxisYDistanceInput", "Y Scale"),
                     static_cast<Kr::ImageSetResource*>(nullptr));
    return &info;
}

Info* NonUniformScalingManipulator::getInfoAxisZ()
{
    static Info info(L"AxisZ", localizedString("AxisZDistanceInput", "Z Scale"),
                     static_cast<Kr::ImageSetResource*>(nullptr));
    return &info;
}

void NonUniformScalingManipulator::updateMRUPreCommandEnd(bool committed)
{
    if (!getInputX() || !getInputY() || !getInputZ())
        return;
    tellAxisInputs([committed](ScaleLinearValueCommandInput& input) { input.preCommandEndNotification(committed); });
}

void NonUniformScalingManipulator::tellAxisInputs(const std::function<void(ScaleLinearValueCommandInput&)>& tell)
{
    if (released())
        return;
    const AnswerScope answering(*this);
    for (const Axis axis : {eAxisX, eAxisY, eAxisZ}) {
        ScaleLinearValueCommandInput* input = answering.handleLives() ? m_scaleInputs[axis] : nullptr;
        if (!input)
            continue;
        const Lifetime::Call call(*input);
        tell(*input);
    }
}

ScaleLinearValueCommandInput* NonUniformScalingManipulator::makeAxisInput(CommandInputSet* inputSet, std::uint8_t id,
                                                                          Info* info) const
{
    // A listener of the set may destroy the input, or the set, as it is made, and a listener of
    // each change may destroy the input: it is set up only while it is there.
    ScaleLinearValueCommandInput* input = ScaleLinearValueCommandInput::make(inputSet, id, info);
    if (!input || input->destroyed())
        return nullptr;
    const Lifetime::Call call(*input);
    input->dynControlsId(m_inputsControlId);
    if (call.lives())
        input->managesHUDAndManipulator(true);
    if (call.lives())
        input->minimumValue(true, smallestScale, false);
    return call.lives() ? input : nullptr;
}

void NonUniformScalingManipulator::createCommandInputs(CommandInputSet* inputSet)
{
    m_scaleInputs.set(eAxisX, makeAxisInput(inputSet, eAxisXInput, getInfoAxisX()));
    m_scaleInputs.set(eAxisY, makeAxisInput(inputSet, eAxisYInput, getInfoAxisY()));
    m_scaleInputs.set(eAxisZ, makeAxisInput(inputSet, eAxisZInput, getInfoAxisZ()));
}

void NonUniformScalingManipulator::onCommandInputEvent(CommandInputEvent* event)
{
    if (changing() || released())
        return;
    // Closed last: the guard below is lowered before a handle destroyed meanwhile goes.
    const AnswerScope answering(*this);
    notifyCommandInputEvent(event);
    if (!answering.handleLives() || m_updatingTransform || !isValueChange(event, ValueChangeContext::Changed))
        return;
    const auto* input = Kr::queryInterface<RealValueCommandInput>(event->commandInput());
    if (!input)
        return;
    const Kr::RaisedFlag guard(m_updatingTransform);
    // Validity is not asked: a value below the minimum still reaches the matrix.
    const std::wstring& axis = input->key();
    if (axis == getInfoAxisX()->key())
        m_transform[0][0] = input->value();
    else if (axis == getInfoAxisY()->key())
        m_transform[1][1] = input->value();
    else if (axis == getInfoAxisZ()->key())
        m_transform[2][2] = input->value();
    changed(true);
}

void NonUniformScalingManipulator::onFetchedPlacementData(ManipulatorPlacementData* record)
{
    {
        const Kr::RaisedFlag guard(m_updatingTransform);
        if (const auto* own = record ? record->query<NonUniformScalingManipulatorPlacementData>() : nullptr) {
            if (own->isPlacementDataFetched)
                m_transform = own->currentTransform;
            followInput(own->commandInput);
        }
        MultiInputManipulator::onFetchedPlacementData(record);
    }
    // The command places the three arrows only now that it knows the transform.
    tellAxisInputs([](ScaleLinearValueCommandInput& input) { input.requeryManipulatorPlacementData(); });
}

void NonUniformScalingManipulator::requeryPlacementData()
{
    requery<NonUniformScalingManipulatorPlacementData>(PlacementQueryRoute::EventSourceOnly);
}

} // namespace Kv
