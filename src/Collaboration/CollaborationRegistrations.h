#pragma once

namespace Kv {

/// What the collaboration notices set up while the library loads: their texts that keep the
/// language active at load, and the first-edit check behind the command manager's blocked test,
/// which is removed again when the library unloads.
struct CollaborationRegistrations {
    CollaborationRegistrations();
    ~CollaborationRegistrations();
    CollaborationRegistrations(const CollaborationRegistrations&) = delete;
    CollaborationRegistrations& operator=(const CollaborationRegistrations&) = delete;
};

} // namespace Kv
