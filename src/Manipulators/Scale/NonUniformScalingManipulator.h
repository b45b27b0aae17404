#pragma once

#include "Geometry/OvGeMatrix3d.h"
#include "Manipulators/ManipulatorPlacementData.h"
#include "Manipulators/MultiInputManipulator.h"
#include "Manipulators/ObservedInputs.h"

#include <functional>

#include <string>

namespace Kv {

class Info;
class NonUniformScalingManipulator;
class ScaleLinearValueCommandInput;

using CompanionClassFactoryForNonUniformScalingManipulator = CompanionClassFactoryFor<NonUniformScalingManipulator>;

/// The record of a non-uniform scaling handle: the base keys, then "initialTransform" and
/// "currentTransform". The handle takes the current transform; the initial one is the graphics
/// companion's.
class KV_API NonUniformScalingManipulatorPlacementData : public ManipulatorPlacementData {
    KR_INTERFACE(Kv::NonUniformScalingManipulatorPlacementData, ManipulatorPlacementData)

public:
    NonUniformScalingManipulatorPlacementData() = default;
    NonUniformScalingManipulatorPlacementData(const NonUniformScalingManipulatorPlacementData&) = default;
    NonUniformScalingManipulatorPlacementData& operator=(const NonUniformScalingManipulatorPlacementData&) = default;
    ~NonUniformScalingManipulatorPlacementData() override;

    OvGeMatrix3d initialTransform = OvGeMatrix3d::kIdentity;
    OvGeMatrix3d currentTransform = OvGeMatrix3d::kIdentity;

protected:
    void onToJSON(Kr::JSONNode& out) const override;
    /// Always true.
    bool onFromJSON(const Kr::JSONNode& in) override;
};

/// Scales independently along X, Y and Z through three scale-linear inputs of its own ("X Scale",
/// "Y Scale", "Z Scale"), each with its own arrow. The diagonal of `transform` follows the three
/// inputs; a fetched record replaces the whole matrix. Made and driven by commands of other
/// libraries: `begin`, `enable`, `disable`, `end`.
class KV_API NonUniformScalingManipulator : public MultiInputManipulator {
    KR_INTERFACE(Kv::NonUniformScalingManipulator, MultiInputManipulator)

public:
    /// The three inputs take `inputsControlId` as their dynamic-controls id.
    static NonUniformScalingManipulator* make(InteractiveCommandBase* command, const std::wstring& inputsControlId);

    /// The library-wide descriptions of the three inputs, keys "AxisX", "AxisY" and "AxisZ".
    static Info* getInfoAxisX();
    static Info* getInfoAxisY();
    static Info* getInfoAxisZ();

    /// Null before `begin`, and from the moment `end` destroys the set.
    ScaleLinearValueCommandInput* getInputX() const { return m_scaleInputs[eAxisX]; }
    ScaleLinearValueCommandInput* getInputY() const { return m_scaleInputs[eAxisY]; }
    ScaleLinearValueCommandInput* getInputZ() const { return m_scaleInputs[eAxisZ]; }

    OvGeMatrix3d transform() const { return m_transform; }
    /// Stores only.
    void transform(OvGeMatrix3d transform) { m_transform = transform; }

    /// Lets the three inputs remember their values; nothing unless all three exist.
    void updateMRUPreCommandEnd(bool committed);

    /// Fires the query straight through the event source, never to the query subscribers.
    void requeryPlacementData() override;

protected:
    NonUniformScalingManipulator(InteractiveCommandBase* command, const std::wstring& inputsControlId);
    ~NonUniformScalingManipulator() override;

    void createCommandInputs(CommandInputSet* inputSet) override;
    /// Takes a marked record's current transform, hears a named input, then has the three inputs
    /// place their arrows again.
    void onFetchedPlacementData(ManipulatorPlacementData* record) override;
    /// Relays the event, then writes a changed axis value into the diagonal and reports it.
    void onCommandInputEvent(CommandInputEvent* event) override;

private:
    enum Axis : std::size_t { eAxisX, eAxisY, eAxisZ };

    ScaleLinearValueCommandInput* makeAxisInput(CommandInputSet* inputSet, std::uint8_t id, Info* info) const;
    /// Tells the axis inputs there are, X, Y then Z, reading each as its turn comes and keeping it
    /// while it is told: a listener may destroy a later input, which the handle forgets, or the
    /// handle, which stops there.
    void tellAxisInputs(const std::function<void(ScaleLinearValueCommandInput&)>& tell);

    OvGeMatrix3d m_transform = OvGeMatrix3d::kIdentity;
    /// Owned by the set; cleared as the set destroys them.
    ObservedInputs<ScaleLinearValueCommandInput, 3> m_scaleInputs;
    bool m_updatingTransform = false;
    std::wstring m_inputsControlId;
};

} // namespace Kv
