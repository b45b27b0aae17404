#pragma once

// What the command-input framework registers while the library loads, undone in reverse when it
// unloads.

#include "Common/BuiltInOrder.h"
#include "Common/Export.h"

namespace Kv {

/// The start-up list's member for the whole input framework: the identity of every input, input
/// event and input interface, the nine JSON-to-input factories, the text commands that replay
/// input events, and the module texts and tables that inputs read later.
///
/// Each of them is one line of the table in `InputRegistrations.cpp`, built in the table's order,
/// family by family of the framework, and destroyed in reverse. A new input adds its lines there:
/// its identity, its events' identities, its JSON factory and its text commands, each at its place
/// in the order. The texts and tables that the inputs keep themselves are lines of the same table
/// rather than members, because the order puts them between registrations of their families.
struct KV_API InputRegistrations {
    InputRegistrations();
    ~InputRegistrations();
    InputRegistrations(const InputRegistrations&) = delete;
    InputRegistrations& operator=(const InputRegistrations&) = delete;

private:
    BuiltInOrder<AnyObject> m_objects;
};

} // namespace Kv
