#pragma once

#include "Common/Export.h"

#include <string>

namespace Kv {

class CommandInputSet;
class CommandPreset;

/// Why the inputs of INPUTS would refuse PRESET, in words that name the preset and the first value
/// refused ("The preset "Deep" holds the value "nan mm" of Distance, which the input refuses: ...");
/// empty when every input takes what the preset holds for it. A preset written by a newer version,
/// and one that holds no values (but the default values, which a command may give itself), are
/// refused whole; with no inputs only those are. Changes nothing.
///
/// Applying a refused value would drop what the user typed and leave the command unable to commit:
/// neither the user's load of a preset nor the default preset at a command's start applies one.
KV_API std::wstring presetRefusal(const CommandPreset& preset, CommandInputSet* inputs);

} // namespace Kv
