// A JSON description of a dialog input: it makes an input or says why not.

#include "Targets/FuzzTarget.h"

#include "Common/Info/Info.h"
#include "Inputs/CommandInputSet.h"
#include "Inputs/JSON/JSONToInputFactory.h"

#include "Foundation/Data/JSON.h"

namespace KvFuzz {

void inputs(std::string_view input)
{
    Kv::CommandInputSet* set = Kv::CommandInputSet::make(nullptr);
    auto* info = new Kv::Info(L"Field", L"Field", static_cast<Kr::ImageSetResource*>(nullptr));
    info->markAsNeedingDeletion(true);
    std::wstring error;
    if (!Kv::JSONToInputFactoryMgr::get().makeCommandInput(Kr::JSONNode(input), set, 0, info, &error)) {
        check(!error.empty(), "a refused description says why", input);
        delete info;
    }
    set->destroy();
}

} // namespace KvFuzz
