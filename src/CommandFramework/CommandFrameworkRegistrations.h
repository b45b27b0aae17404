#pragma once

#include "Common/Registrations.h"

namespace Kv {

/// What the command framework registers while the library loads: the interface registrations of
/// its classes, the edit-in-place text commands, the logging and validation switches read from the
/// environment, the validation timer, and the answers to what the sessions and selections ask of
/// it. Undone in reverse when it is destroyed.
using CommandFrameworkRegistrations = Registrations<struct CommandFrameworkItems>;
extern template class KV_API Registrations<CommandFrameworkItems>;

/// The replay text commands of command lines: "Commands.Start" with its scripting description,
/// and the hidden "Debug" subject area.
using CommandTranscriptRegistrations = Registrations<struct CommandTranscriptItems>;
extern template class KV_API Registrations<CommandTranscriptItems>;

} // namespace Kv
