#pragma once

#include "Geometry/OvGeMatrix3d.h"
#include "Inputs/ManipulatorEvents.h"
#include "Manipulators/ManipulatorPlacementData.h"
#include "Manipulators/MultiInputManipulator.h"
#include "Manipulators/ObservedInputs.h"

#include <cstdint>
#include <string>

namespace Kv {

class AngleValueCommandInput;
class Info;
class RotationManipulator;

using CompanionClassFactoryForRotationManipulator = CompanionClassFactoryFor<RotationManipulator>;

/// The record of the rotation handle. The axis mask is not part of the JSON form.
class KV_API RotationManipulatorPlacementData : public ManipulatorPlacementData {
    KR_INTERFACE(Kv::RotationManipulatorPlacementData, ManipulatorPlacementData)

public:
    /// Which axes are offered, one bit each.
    enum Axis : std::uint32_t { eAxisX = 1, eAxisY = 2, eAxisZ = 4, eAllAxes = 7 };

    RotationManipulatorPlacementData() = default;
    RotationManipulatorPlacementData(const RotationManipulatorPlacementData&) = default;
    RotationManipulatorPlacementData& operator=(const RotationManipulatorPlacementData&) = default;
    ~RotationManipulatorPlacementData() override;

    OvGeMatrix3d initialTransform;
    OvGeMatrix3d currentTransform;
    double rotValueInX = 0.0;
    double rotValueInY = 0.0;
    double rotValueInZ = 0.0;
    std::uint32_t enabledAxes = eAllAxes;

protected:
    void onToJSON(Kr::JSONNode& out) const override;
    bool onFromJSON(const Kr::JSONNode& in) override;
};

/// A change bracket of the rotation handle, told when one of its angle inputs begins or ends a
/// value change.
class KV_API RotationManipulatorChangeEvent : public ManipulatorChangeEvent {
    KR_INTERFACE(Kv::RotationManipulatorChangeEvent, ManipulatorChangeEvent)

public:
    RotationManipulatorChangeEvent(Manipulator* manipulator, ChangeContext context);
    RotationManipulatorChangeEvent(const RotationManipulatorChangeEvent&) = default;
    RotationManipulatorChangeEvent& operator=(const RotationManipulatorChangeEvent&) = default;
    ~RotationManipulatorChangeEvent() override;

    ManipulatorEvent* clone() const override { return new RotationManipulatorChangeEvent(*this); }
};

/// The handle that rotates an object about the three world axes. It brings three angle inputs of
/// its own ("X Angle", "Y Angle", "Z Angle"), each with an angle handle about one world axis, shows
/// the axes its record enables, and turns the begin and end of a value change on any of them into
/// change brackets of its own. The rotation values and the transform are kept for the companions;
/// the handle does not push them into its inputs.
class KV_API RotationManipulator : public MultiInputManipulator {
    KR_INTERFACE(Kv::RotationManipulator, MultiInputManipulator)

public:
    static RotationManipulator* make(InteractiveCommandBase* command, const std::wstring& inputsControlId);

    /// Stores the matrix and reports the change (context 4); from inside a change report it only
    /// stores it.
    void transform(const OvGeMatrix3d& transform);
    OvGeMatrix3d transform() const { return m_transform; }
    /// Tells the companions; stores nothing.
    void currentTransform(const OvGeMatrix3d& transform);

    double rotValueInX() const { return m_rotValueInX; }
    void rotValueInX(double value) { m_rotValueInX = value; }
    double rotValueInY() const { return m_rotValueInY; }
    void rotValueInY(double value) { m_rotValueInY = value; }
    double rotValueInZ() const { return m_rotValueInZ; }
    void rotValueInZ(double value) { m_rotValueInZ = value; }
    std::uint32_t enabledAxes() const { return m_enabledAxes; }

    /// Null until the inputs are made, and from the moment `end` destroys the handle's input set,
    /// to which they belong.
    AngleValueCommandInput* xAngleInput() const { return m_angleInputs[eAxisX]; }
    AngleValueCommandInput* yAngleInput() const { return m_angleInputs[eAxisY]; }
    AngleValueCommandInput* zAngleInput() const { return m_angleInputs[eAxisZ]; }

    /// The descriptions of the three inputs; a derived handle may answer others.
    virtual Info* infoValueRotateX();
    virtual Info* infoValueRotateY();
    virtual Info* infoValueRotateZ();

    /// Asks the event source alone for a rotation record.
    void requeryPlacementData() override;

    NotificationField<const OvGeMatrix3d&> currentTransformChanged;

protected:
    RotationManipulator(InteractiveCommandBase* command, const std::wstring& inputsControlId);
    ~RotationManipulator() override;

    void createCommandInputs(CommandInputSet* inputSet) override;
    /// Shows and enables the enabled axes, disables and hides the others, and requeries all three.
    void onEnabled() override;
    void onCommandInputEvent(CommandInputEvent* event) override;
    /// A fetched rotation record gives the values and the axis mask; its input is heard, fetched
    /// or not.
    void onFetchedPlacementData(ManipulatorPlacementData* record) override;

private:
    enum Axis : std::size_t { eAxisX, eAxisY, eAxisZ };

    void forwardCommandInputEvent(CommandInputEvent* event);

    OvGeMatrix3d m_transform;
    ObservedInputs<AngleValueCommandInput, 3> m_angleInputs;
    double m_rotValueInX = 0.0;
    double m_rotValueInY = 0.0;
    double m_rotValueInZ = 0.0;
    std::uint32_t m_enabledAxes = RotationManipulatorPlacementData::eAllAxes;
    std::wstring m_inputsControlId;
    bool m_enablingInputs = false;
};

} // namespace Kv
