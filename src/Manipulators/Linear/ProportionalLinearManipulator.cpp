/*
 * Converts between a handle's distance and the quantity its input holds, using the ratio a derived
 * kind supplies. A drag goes from distance through onChanged to the input, and an input value
 * takes the opposite way through proportionalValue.
 */
#include "Manipulators/Linear/ProportionalLinearManipulator.h"

namespace Kv {

ProportionalLinearManipulator::ProportionalLinearManipulator(InteractiveCommandBase* command,
                                                             FollowedValueChanges followed)
    : LinearManipulator(command, 0, 0)
    , BoundInputManipulator(followed)
{
}

ProportionalLinearManipulator::ProportionalLinearManipulator(Manipulator* parent, FollowedValueChanges followed)
    : LinearManipulator(parent, 0, 0)
    , BoundInputManipulator(followed)
{
}

ProportionalLinearManipulator::~ProportionalLinearManipulator()
{
    bindInput(nullptr);
}

void ProportionalLinearManipulator::proportionalValue(double value)
{
    const double factor = ratio();
    // Dividing by zero would give an infinite or NaN distance.
    if (factor == 0.0)
        return;
    // With a ratio of 0.5, a value of 3 moves the handle to 6, and onChanged then computes 6 * 0.5
    // = 3 for the input.
    distance(value / factor);
}

void ProportionalLinearManipulator::onChanged()
{
    // Inside our own change a new distance is only stored.
    if (distance() < 0.0)
        distance(0.0);
    // Written after the clamp, so a drag to -4 puts 0 into the input, not a negative quantity.
    if (RealValueCommandInput* input = commandInput())
        input->value(proportionalValue(), false);
}

void ProportionalLinearManipulator::onFollowedValueChange(RealValueCommandInput& input,
                                                          const CommandInputValueChangeEvent& /*event*/)
{
    proportionalValue(input.value());
}

} // namespace Kv
