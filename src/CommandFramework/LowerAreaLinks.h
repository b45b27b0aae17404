#pragma once

// What the messages and the analytics learn of sessions and commands, which stand above them.

namespace Kv {

/// The first member of the start-up list: installs the answers that the messages and the
/// document-state text commands take from the asset sessions and the active window's command
/// manager. They stay installed until the process ends; they answer from the library's own code.
struct LowerAreaLinks {
    LowerAreaLinks();
};

} // namespace Kv
