#include "Manipulators/Patterns/PatternCountSpins.h"

#include "Common/Spin/Spin.h"

namespace Kv {

namespace {

constexpr int kMostInstances = 10000;
constexpr int kCountStep = 1;

} // namespace

const Spin& circularGridCountSpin()
{
    // A circular pattern needs the source and one more instance.
    static const Spin spin(false, 2, kMostInstances, 3, kCountStep);
    return spin;
}

} // namespace Kv
