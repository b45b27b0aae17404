#pragma once

#include "Inputs/Values/RealValueCommandInput.h"
#include "Manipulators/BoundInputManipulator.h"
#include "Manipulators/Linear/LinearManipulator.h"

namespace Kv {

/// Base of the linear handles whose quantity is the dragged distance times a ratio of the kind's
/// own: a hole's depth (ratio 1), a fillet's radius, a chamfer's distance. The distance never goes
/// below zero. After each accepted move the quantity is written into the bound input, never
/// forced; a value of the input moves the handle back to value / ratio.
///
/// The bound input is observed, not owned: the handle forgets it when the input is destroyed, and
/// a handle destroyed first ends its subscriptions. Adds no identity: kinds answer for their own id
/// and then as linear handles.
class KV_API ProportionalLinearManipulator : public LinearManipulator,
                                             public BoundInputManipulator<RealValueCommandInput> {
public:
    /// Null until bound, and after the bound input was destroyed.
    RealValueCommandInput* commandInput() const { return boundInput(); }
    /// Binds `input` (null unbinds), ending the subscription to the earlier one.
    void commandInput(RealValueCommandInput* input) { bindInput(input); }

protected:
    ProportionalLinearManipulator(InteractiveCommandBase* command, FollowedValueChanges followed);
    ProportionalLinearManipulator(Manipulator* parent, FollowedValueChanges followed);
    ProportionalLinearManipulator(const ProportionalLinearManipulator&) = default;
    ~ProportionalLinearManipulator() override;

    /// The quantity per unit of distance.
    virtual double ratio() const = 0;
    double proportionalValue() const { return distance() * ratio(); }
    /// Moves the handle to `value` / ratio; a ratio of exactly 0 leaves it where it is.
    void proportionalValue(double value);

    /// Stops the distance at zero and writes the quantity into the bound input.
    void onChanged() override;
    /// The input's value is the quantity.
    void onFollowedValueChange(RealValueCommandInput& input, const CommandInputValueChangeEvent& event) override;
};

} // namespace Kv
