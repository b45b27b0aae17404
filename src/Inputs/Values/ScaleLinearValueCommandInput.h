#pragma once

#include "Inputs/Values/RealValueCommandInput.h"

namespace Kv {

class ScaleLinearValueCommandInput;

using CompanionClassFactoryForScaleLinearValueCommandInput = CompanionClassFactoryFor<ScaleLinearValueCommandInput>;

/// A unitless real-value input of one scale factor, edited on the canvas by its own scale-linear
/// handle. A drag sets the value to the handle's scale, never to its distance. Disabling it while
/// the factor is exactly 0 makes the factor 1, as a scale of nothing is never kept. Answers as a
/// real-value input.
class KV_API ScaleLinearValueCommandInput : public RealValueCommandInput {
public:
    static ScaleLinearValueCommandInput* make(CommandInputSet* set, std::uint8_t id, Info* info);

protected:
    ScaleLinearValueCommandInput(CommandInputSet* set, std::uint8_t id, Info* info);
    ~ScaleLinearValueCommandInput() override;

    /// Makes the handle inside an interactive command, whether or not `getUseManipulator` is set.
    void createManipulators(std::vector<Manipulator*>& manipulators) override;
    void onDisabled() override;
    /// Takes the scale of a scale-linear handle; a drag's brackets nest inside the real-value
    /// input's own, so listeners still see one begin and one end.
    void onManipulatorEventSink(ManipulatorEvent* event) override;
};

} // namespace Kv
