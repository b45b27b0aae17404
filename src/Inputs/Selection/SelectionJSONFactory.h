#pragma once

#include "Common/Export.h"
#include "Inputs/JSON/JSONToInputFactory.h"

namespace Kv {

/// Makes selection inputs from descriptions of the type "select": "prompt", "min", "max" and
/// "filters" (names of selection filters; unknown names are skipped). The inputs always filter at
/// command level. Never fails: a description of the wrong shape gives the defaults.
class KV_API JSONToSelectionCommandInputFactory final : public JSONToInputFactory {
public:
    JSONToSelectionCommandInputFactory();

protected:
    CommandInputBase* onMakeCommandInput(const Kr::JSONNode& description, CommandInputSet* set, std::uint32_t id,
                                         Info* info, std::wstring* error) override;
};

} // namespace Kv
