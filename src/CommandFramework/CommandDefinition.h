#pragma once

// Where commands built against the installed library have always included it from.

#include "CommandFramework/Definitions/CommandDefinition.h"
