#pragma once

#include "Inputs/Values/AngleValueCommandInput.h"

namespace Kv {

class CoordinateSystemPlacementManipulator;

/// One of three angle inputs that together rotate a frame about its X, Y and Z axes. Dragging any
/// of their coupled handles re-derives all three angles from the handle's rotation; typing an angle
/// turns the handle to the rotation the three angles give together.
///
/// The coupling is process-wide: the last input made for each axis holds that axis's slot until a
/// later one replaces it or it is destroyed, which empties its slot. With fewer than three slots
/// filled, typing turns the handle as if all angles were 0 and dragging changes no input.
class KV_API CoupledAngleValueCommandInput : public AngleValueCommandInput {
    KR_INTERFACE(Kv::CoupledAngleValueCommandInput, AngleValueCommandInput)

public:
    /// The frame handle is accepted and not used: the coupled handle finds its parent through the
    /// record. Without a record the input is a plain angle input and takes no slot.
    static CoupledAngleValueCommandInput* make(CommandInputSet* set, std::uint8_t id, Info* info,
                                               CoordinateSystemPlacementManipulator* frameHandle,
                                               AngleManipulatorPlacementData* placement);

protected:
    CoupledAngleValueCommandInput(CommandInputSet* set, std::uint8_t id, Info* info);
    ~CoupledAngleValueCommandInput() override;

    /// Turns a coupled handle to the rotation of the three angles.
    void onChanged() override;
    void onBeginValueChange() override;
    void onEndValueChange() override;
    void onManipulatorEventSink(ManipulatorEvent* event) override;

private:
    enum Axis { eX = 0, eY = 1, eZ = 2, eAxisCount = 3 };

    static CoupledAngleValueCommandInput*& sibling(Axis axis);
    static bool siblingsComplete();
    static void setSiblingVariable(CoupledAngleValueCommandInput* input, const AngleManipulatorPlacementData& data);
    static void updateSiblings(double x, double y, double z);
    static bool& updatingSiblings();
};

} // namespace Kv
