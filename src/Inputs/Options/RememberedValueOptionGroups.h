#pragma once

// The two option groups in which inputs keep values across runs of a command: the remembered last
// setting of each input and the values recently used in it. Neither has fixed options; inputs add
// theirs on demand, as dynamic options named by their remembered-setting key, so that the values
// loaded for that name fill them.

#include "Common/Export.h"
#include "Foundation/Options/OptionGroup.h"

#include <string>
#include <vector>

namespace Kv {

/// "Remember Last Setting": one option per input key, of the input's own value type.
class KV_API UIRemLastSetValueOptionGroup : public Kr::OptionGroup {
public:
    /// Made and loaded on first use; lives until unload.
    static UIRemLastSetValueOptionGroup* get();

protected:
    /// The machine-specific option file; the server and the older global files follow in the list.
    std::wstring onPersistFile(std::vector<std::wstring>& alternatives) override;

private:
    UIRemLastSetValueOptionGroup();
    ~UIRemLastSetValueOptionGroup() override;
};

/// "Most Recently Used Values": one list of wide strings per input key.
class KV_API UIMRUValueOptionGroup : public Kr::OptionGroup {
public:
    /// Made and loaded on first use; lives until unload.
    static UIMRUValueOptionGroup* get();

protected:
    std::wstring onPersistFile(std::vector<std::wstring>& alternatives) override;

private:
    UIMRUValueOptionGroup();
    ~UIMRUValueOptionGroup() override;
};

} // namespace Kv
