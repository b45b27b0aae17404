#pragma once

#include "Common/Export.h"

#include <memory>

namespace Kv {

/// What the command framework registers while the library loads: the interface registrations of
/// its classes, the edit-in-place text commands, the logging and validation switches read from the
/// environment, and the validation timer. Undone in reverse when it is destroyed.
struct KV_API CommandFrameworkRegistrations {
    CommandFrameworkRegistrations();
    ~CommandFrameworkRegistrations();
    CommandFrameworkRegistrations(const CommandFrameworkRegistrations&) = delete;
    CommandFrameworkRegistrations& operator=(const CommandFrameworkRegistrations&) = delete;

    struct Items;
    std::unique_ptr<Items> items;
};

/// The replay text commands of command lines: "Commands.Start" with its scripting description,
/// and the hidden "Debug" subject area.
struct KV_API CommandTranscriptRegistrations {
    CommandTranscriptRegistrations();
    ~CommandTranscriptRegistrations();
    CommandTranscriptRegistrations(const CommandTranscriptRegistrations&) = delete;
    CommandTranscriptRegistrations& operator=(const CommandTranscriptRegistrations&) = delete;

    struct Items;
    std::unique_ptr<Items> items;
};

} // namespace Kv
