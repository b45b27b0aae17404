#pragma once
// A command as a client library writes it: a definition that the library registers, and a plain
// command that changes the design in one undoable step.

#include "Host.h"

#include <memory>

namespace KvHost {

/// While it lives, the definition "AddHoleCommand": it adds a hole to the first plate of the
/// active design, with the arguments "Name" (text) and "Diameter" (a finite number above 0). A
/// missing plate or a bad argument fails the command and leaves the design as it was.
class SampleCommands {
public:
    SampleCommands();
    ~SampleCommands();
    SampleCommands(const SampleCommands&) = delete;
    SampleCommands& operator=(const SampleCommands&) = delete;

    /// The entity type of the plate and of its holes.
    static const char* plateType() { return Host::plateType(); }
    static const char* holeType() { return "Hole"; }

private:
    struct Items;
    std::unique_ptr<Items> m_items;
};

} // namespace KvHost
