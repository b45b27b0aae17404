#pragma once

namespace Kv {

/// How the number a real-value input shows relates to the value it stores. A re-anchored
/// dimension shows the value plus its offset; a symmetric one that is not re-anchored shows twice
/// the value, since it measures both sides.
struct RealValueAnchoring {
    /// 0 means not re-anchored.
    double offset = 0.0;
    bool symmetric = false;

    bool reanchored() const { return offset != 0.0; }
    double shown(double stored) const { return symmetric && !reanchored() ? 2.0 * stored : stored + offset; }
    /// The inverse of `shown`: what a shown number stores.
    double stored(double shown) const { return symmetric && !reanchored() ? shown * 0.5 : shown - offset; }
};

} // namespace Kv
