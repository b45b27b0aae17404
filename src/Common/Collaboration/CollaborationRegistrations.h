#pragma once

namespace Kv {

/// What the collaboration notices set up while the library loads: their texts that keep the
/// language active at load.
struct CollaborationRegistrations {
    CollaborationRegistrations();
};

} // namespace Kv
