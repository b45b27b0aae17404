#pragma once

#include "Foundation/Text/TextCommandParameters.h"
#include "Foundation/Text/TextCommandResult.h"

namespace Kv {

/// "Messages.Dismiss KEY RESPONSE": dismisses the oldest live message with that key.
Kr::TextCommandResult dismissMessageByKey(const Kr::TextCommandParameters& parameters);

} // namespace Kv
