#include "Inputs/Values/CoupledAngleValueCommandInput.h"

#include "Foundation/RaisedFlag.h"
#include "Inputs/Values/ManipulatorDragSink.h"
#include "Inputs/Values/ValueInputHandles.h"
#include "Units/ParameterValue.h"

#include <array>
#include <cmath>

namespace Kv {

namespace {

/// The step to which the sine of the Y rotation is rounded, so that a value a hair above 1 still
/// has an arcsine.
constexpr double sineStep = 1e-6;

const OvGeVector3d& axisVector(int axis)
{
    static const std::array<OvGeVector3d, 3> axes{OvGeVector3d::kXAxis, OvGeVector3d::kYAxis, OvGeVector3d::kZAxis};
    return axes[axis];
}

} // namespace

CoupledAngleValueCommandInput::CoupledAngleValueCommandInput(CommandInputSet* set, std::uint8_t id, Info* info)
    : AngleValueCommandInput(set, id, info)
{
}

CoupledAngleValueCommandInput::~CoupledAngleValueCommandInput()
{
    // The slots outlive their inputs; the next command's inputs must not reach this one.
    for (int axis = eX; axis < eAxisCount; ++axis)
        if (sibling(static_cast<Axis>(axis)) == this)
            sibling(static_cast<Axis>(axis)) = nullptr;
}

CoupledAngleValueCommandInput* CoupledAngleValueCommandInput::make(CommandInputSet* set, std::uint8_t id, Info* info,
                                                                   CoordinateSystemPlacementManipulator*,
                                                                   AngleManipulatorPlacementData* placement)
{
    auto* input = new CoupledAngleValueCommandInput(set, id, info);
    if (!input->postCreation())
        return nullptr;
    // An input that a listener destroys as it is limited is freed then, and not handed back.
    if (!input->destroyed() && !input->limitToFullTurn())
        return nullptr;
    // An input that a listener destroyed as it was made takes no slot and drives no handle.
    if (placement && !input->destroyed()) {
        setSiblingVariable(input, *placement);
        const ValueInputHandles& kinds = ValueInputHandles::get();
        if (Manipulator* handle = kinds.makeCoupledAngle(*placement)) {
            input->appendManipulator(handle);
            kinds.bindCoupledAngle(*handle, *input);
        }
    }
    return input;
}

CoupledAngleValueCommandInput*& CoupledAngleValueCommandInput::sibling(Axis axis)
{
    static std::array<CoupledAngleValueCommandInput*, eAxisCount> slots{};
    return slots[axis];
}

bool CoupledAngleValueCommandInput::siblingsComplete()
{
    return sibling(eX) && sibling(eY) && sibling(eZ);
}

bool& CoupledAngleValueCommandInput::updatingSiblings()
{
    static bool updating = false;
    return updating;
}

void CoupledAngleValueCommandInput::setSiblingVariable(CoupledAngleValueCommandInput* input,
                                                       const AngleManipulatorPlacementData& data)
{
    const OvGeVector3d& normal = ValueInputHandles::get().initialPlaneNormal(data);
    for (int axis = eX; axis < eAxisCount; ++axis) {
        const OvGeVector3d& candidate = axisVector(axis);
        if (normal.x == candidate.x && normal.y == candidate.y && normal.z == candidate.z) {
            sibling(static_cast<Axis>(axis)) = input;
            return;
        }
    }
}

void CoupledAngleValueCommandInput::updateSiblings(double x, double y, double z)
{
    if (!siblingsComplete())
        return;
    const Kr::RaisedFlag updating(updatingSiblings());
    const std::array<double, eAxisCount> angles{x, y, z};
    // Read each slot afresh: a listener of one sibling's change may destroy another.
    for (int axis = eX; axis < eAxisCount; ++axis)
        if (CoupledAngleValueCommandInput* input = sibling(static_cast<Axis>(axis)))
            input->parameterValue(Kr::Parameters::ParameterValue<double>(angles[axis]));
}

void CoupledAngleValueCommandInput::onChanged()
{
    // The shown text's listeners may destroy the input: its handle's frame stays as it is.
    const Call call(*this);
    AngleValueCommandInput::onChanged();
    if (!call.lives() || updatingSiblings())
        return;
    const auto& handles = getExistingManipulators();
    // An input made without a record owns a plain angle handle, which has no frame to turn.
    const ValueInputHandles& kinds = ValueInputHandles::get();
    CoupledAngleManipulator* handle = handles.empty() ? nullptr : kinds.asCoupledAngle(handles.front());
    if (!handle)
        return;
    double ax = 0.0, ay = 0.0, az = 0.0;
    if (siblingsComplete()) {
        ax = sibling(eX)->value();
        ay = sibling(eY)->value();
        az = sibling(eZ)->value();
    }
    const OvGePoint3d origin{0.0, 0.0, 0.0};
    const OvGeMatrix3d pivot = OvGeMatrix3d::translation(kinds.currentOrigin(*handle)) * kinds.initialPivot(*handle)
                             * OvGeMatrix3d::rotation(ax, OvGeVector3d::kXAxis, origin)
                             * OvGeMatrix3d::rotation(ay, OvGeVector3d::kYAxis, origin)
                             * OvGeMatrix3d::rotation(az, OvGeVector3d::kZAxis, origin);
    kinds.currentPivotOrigin(*handle, pivot);
}

void CoupledAngleValueCommandInput::onBeginValueChange()
{
    if (!updatingSiblings())
        AngleValueCommandInput::onBeginValueChange();
}

void CoupledAngleValueCommandInput::onEndValueChange()
{
    if (!updatingSiblings())
        AngleValueCommandInput::onEndValueChange();
}

void CoupledAngleValueCommandInput::onManipulatorEventSink(ManipulatorEvent* event)
{
    ManipulatorDragSink::follow(
        event,
        [this] {
            clearValueString();
            m_bManipulatorDragging = true;
            // The angle events follow a change that began and an input that lives.
            if (beginChange())
                fireAngleInputEvent(AngleCommandInputEvent::eBegin);
        },
        [this](Manipulator& handle) {
            const ValueInputHandles& kinds = ValueInputHandles::get();
            CoupledAngleManipulator* coupled = kinds.asCoupledAngle(&handle);
            if (!coupled) {
                // A plain angle handle drives this input as it drives any angle input.
                takeDraggedAngle(handle);
                return;
            }
            const OvGeMatrix3d& m = kinds.pivotMatrix(*coupled);
            const double x = std::atan2(-m[1][2], m[2][2]);
            const double sine = std::round(m[0][2] / sineStep) * sineStep;
            const double y = std::asin(sine);
            const double z = std::atan2(-m[0][1], m[0][0]);
            updateSiblings(x, y, z);
        },
        [this] {
            const bool lives = endChange();
            m_bManipulatorDragging = false;
            if (lives)
                fireAngleInputEvent(AngleCommandInputEvent::eEnd);
        });
}

} // namespace Kv
