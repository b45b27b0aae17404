#pragma once

// The factories that build the check box ("bool"), the drop-down ("choice") and the text field
// ("text") from JSON descriptions. A missing or mistyped member gives its default, never an error.

#include "Common/Export.h"
#include "Inputs/JSON/JSONToInputFactory.h"

namespace Kv {

/// Reads "value", a boolean.
class KV_API JSONToBoolValueCommandInputFactory : public JSONToInputFactory {
public:
    JSONToBoolValueCommandInputFactory();
    ~JSONToBoolValueCommandInputFactory() override;

protected:
    CommandInputBase* onMakeCommandInput(const Kr::JSONNode& description, CommandInputSet* set, std::uint32_t id,
                                         Info* info, std::wstring* error) override;
};

/// Reads "values", the texts offered (each both key and name), and "value", the one chosen; of equal
/// texts the last is chosen.
class KV_API JSONToDropDownValueCommandInputFactory : public JSONToInputFactory {
public:
    JSONToDropDownValueCommandInputFactory();
    ~JSONToDropDownValueCommandInputFactory() override;

protected:
    CommandInputBase* onMakeCommandInput(const Kr::JSONNode& description, CommandInputSet* set, std::uint32_t id,
                                         Info* info, std::wstring* error) override;
};

/// Reads "value", the text.
class KV_API JSONToStringCommandInputFactory : public JSONToInputFactory {
public:
    JSONToStringCommandInputFactory();
    ~JSONToStringCommandInputFactory() override;

protected:
    CommandInputBase* onMakeCommandInput(const Kr::JSONNode& description, CommandInputSet* set, std::uint32_t id,
                                         Info* info, std::wstring* error) override;
};

} // namespace Kv
