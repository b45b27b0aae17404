#include "Manipulators/Angle/RotationManipulator.h"

#include "Common/CompanionClassFactoryImpl.h"
#include "Common/Info/Info.h"
#include "Common/Info/LocalizedString.h"
#include "Foundation/RaisedFlag.h"
#include "Inputs/CommandInputEvents.h"
#include "Inputs/Values/AngleValueCommandInput.h"
#include "Manipulators/Angle/AngleManipulator.h"
#include "Manipulators/PlacementRecordFields.h"

#include <numbers>

KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::RotationManipulator);

namespace Kv {

namespace {

using Rotation = RotationManipulatorPlacementData;

const PlacementFields::Field<Rotation> rotationFields[] = {
    {"initialTransform", &Rotation::initialTransform}, {"currentTransform", &Rotation::currentTransform},
    {"rotValueInX", &Rotation::rotValueInX},           {"rotValueInY", &Rotation::rotValueInY},
    {"rotValueInZ", &Rotation::rotValueInZ},
};

constexpr double kFullTurn = 2.0 * std::numbers::pi;

/// The pivot of one axis's angle handle: its z axis is that world axis. The frames are
/// left-handed (x × y = -z), and the angle handles expect them so.
OvGeMatrix3d axisFrame(const OvGeVector3d& x, const OvGeVector3d& y, const OvGeVector3d& z)
{
    return OvGeMatrix3d::coordSystem(OvGePoint3d::kOrigin, x, y, z);
}

} // namespace

RotationManipulatorPlacementData::~RotationManipulatorPlacementData() = default;

void RotationManipulatorPlacementData::onToJSON(Kr::JSONNode& out) const
{
    PlacementFields::writeAll(out, *this, rotationFields);
}

bool RotationManipulatorPlacementData::onFromJSON(const Kr::JSONNode& in)
{
    PlacementFields::readAll(in, *this, rotationFields);
    return true;
}

RotationManipulatorChangeEvent::RotationManipulatorChangeEvent(Manipulator* manipulator, ChangeContext context)
    : ManipulatorChangeEvent(manipulator, context)
{
}

RotationManipulatorChangeEvent::~RotationManipulatorChangeEvent() = default;

RotationManipulator::RotationManipulator(InteractiveCommandBase* command, const std::wstring& inputsControlId)
    : MultiInputManipulator(command)
    , m_inputsControlId(inputsControlId)
{
    queueCompanionCreation<RotationManipulator>();
}

RotationManipulator::~RotationManipulator() = default;

RotationManipulator* RotationManipulator::make(InteractiveCommandBase* command, const std::wstring& inputsControlId)
{
    auto* manipulator = new RotationManipulator(command, inputsControlId);
    return manipulator->postCreation() ? manipulator : nullptr;
}

void RotationManipulator::transform(const OvGeMatrix3d& transform)
{
    m_transform = transform;
    changed(true);
}

void RotationManipulator::currentTransform(const OvGeMatrix3d& transform)
{
    currentTransformChanged->notify(transform);
}

// The descriptions live until unload; the inputs share them and never delete them.
Info* RotationManipulator::infoValueRotateX()
{
    static Info info(L"RotateX", localizedString("RotateXInput", "X Angle"), nullptr);
    return &info;
}

Info* RotationManipulator::infoValueRotateY()
{
    static Info info(L"RotateY", localizedString("RotateYInput", "Y Angle"), nullptr);
    return &info;
}

Info* RotationManipulator::infoValueRotateZ()
{
    static Info info(L"RotateZ", localizedString("RotateZAngle", "Z Angle"), nullptr);
    return &info;
}

void RotationManipulator::createCommandInputs(CommandInputSet* inputSet)
{
    AngleManipulatorPlacementData record;
    record.isCreateHud = true;
    record.isPlacementDataFetched = true;
    record.parentManipulator = this;
    record.setWantAxis(false);
    record.setWant4DotsVisual(false);
    record.setWantDominantPlane(false);

    const OvGeVector3d& X = OvGeVector3d::kXAxis;
    const OvGeVector3d& Y = OvGeVector3d::kYAxis;
    const OvGeVector3d& Z = OvGeVector3d::kZAxis;
    struct AxisInput {
        OvGeMatrix3d pivot;
        std::uint8_t id;
        Info* info;
        Axis slot;
    };
    const AxisInput axes[] = {
        {axisFrame(Z, Y, X), 1, infoValueRotateX(), eAxisX},
        {axisFrame(X, Z, Y), 2, infoValueRotateY(), eAxisY},
        {axisFrame(Y, X, Z), 3, infoValueRotateZ(), eAxisZ},
    };
    for (const AxisInput& axis : axes) {
        record.setInitialPivotMatrix(axis.pivot);
        record.setCurrentPivotMatrix(axis.pivot);
        // A listener of the set may destroy the input, or the set, as it is made, and a listener
        // of each change may destroy the input: it is set up only while it is there.
        AngleValueCommandInput* input = AngleValueCommandInput::make(inputSet, axis.id, axis.info, &record);
        m_angleInputs.set(axis.slot, input);
        if (!input || input->destroyed())
            continue;
        const Lifetime::Call call(*input);
        input->dynControlsId(m_inputsControlId);
        if (call.lives())
            input->minimumValue(true, -kFullTurn, true);
        if (call.lives())
            input->maximumValue(true, kFullTurn, true);
        if (call.lives())
            input->managesHUDAndManipulator(true);
    }
}

void RotationManipulator::onEnabled()
{
    if (!getCommandInputSet())
        return;
    const Kr::RaisedFlag enabling(m_enablingInputs);

    // Each input is read as its turn comes: a listener of an earlier change may destroy a later
    // input, which the handle forgets as it goes, or the handle itself.
    const std::pair<std::uint32_t, Axis> axes[] = {
        {RotationManipulatorPlacementData::eAxisX, eAxisX},
        {RotationManipulatorPlacementData::eAxisY, eAxisY},
        {RotationManipulatorPlacementData::eAxisZ, eAxisZ},
    };
    for (const auto& [bit, slot] : axes) {
        AngleValueCommandInput* input = released() ? nullptr : m_angleInputs[slot];
        if (!input)
            continue;
        const Lifetime::Call call(*input);
        if (m_enabledAxes & bit) {
            input->show(true);
            if (call.lives())
                input->enable();
        } else {
            input->disable();
            if (call.lives())
                input->hide();
        }
    }
    for (const auto& [bit, slot] : axes)
        if (AngleValueCommandInput* input = released() ? nullptr : m_angleInputs[slot])
            input->requeryManipulatorPlacementData();
}

void RotationManipulator::onCommandInputEvent(CommandInputEvent* event)
{
    if (!event || changing() || released())
        return;
    const AnswerScope answering(*this);
    notifyCommandInputEvent(event);
    if (!answering.handleLives())
        return;
    // Showing and enabling the inputs reports their values; that is no rotation of the user's.
    if (m_enablingInputs && Kr::queryInterface<CommandInputValueChangeEvent>(event)
        && Kr::queryInterface<AngleValueCommandInput>(event->commandInput()))
        return;
    forwardCommandInputEvent(event);
}

void RotationManipulator::forwardCommandInputEvent(CommandInputEvent* event)
{
    const auto* change = Kr::queryInterface<CommandInputValueChangeEvent>(event);
    if (!change)
        return;
    ManipulatorChangeEvent::ChangeContext context;
    if (change->valueChangeContext() == ValueChangeContext::Begin)
        context = ManipulatorChangeEvent::eChangesBegin;
    else if (change->valueChangeContext() == ValueChangeContext::End)
        context = ManipulatorChangeEvent::eChangesEnd;
    else
        return;
    RotationManipulatorChangeEvent rotation(this, context);
    ManipulatorEventSource::get().fireManipulatorEvent(&rotation);
}

void RotationManipulator::onFetchedPlacementData(ManipulatorPlacementData* record)
{
    if (const auto* rotation = record ? record->query<RotationManipulatorPlacementData>() : nullptr) {
        if (rotation->isPlacementDataFetched) {
            m_rotValueInX = rotation->rotValueInX;
            m_rotValueInY = rotation->rotValueInY;
            m_rotValueInZ = rotation->rotValueInZ;
            m_enabledAxes = rotation->enabledAxes;
        }
        followInput(rotation->commandInput);
    }
    MultiInputManipulator::onFetchedPlacementData(record);
}

void RotationManipulator::requeryPlacementData()
{
    requery<RotationManipulatorPlacementData>(PlacementQueryRoute::EventSourceOnly);
}

} // namespace Kv
