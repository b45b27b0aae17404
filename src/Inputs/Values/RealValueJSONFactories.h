#pragma once

// The factories that build real-value inputs from JSON descriptions of type "double", "integer"
// and "length". Each reads "value", "min" and "max" when present; a missing or wrong key gives
// the defaults, never an error.

#include "Common/Export.h"
#include "Inputs/JSON/JSONToInputFactory.h"

namespace Kv {

class KV_API JSONToDoubleRealValueCommandInputFactory : public JSONToInputFactory {
public:
    JSONToDoubleRealValueCommandInputFactory();
    ~JSONToDoubleRealValueCommandInputFactory() override;

protected:
    CommandInputBase* onMakeCommandInput(const Kr::JSONNode& description, CommandInputSet* set, std::uint32_t id,
                                         Info* info, std::wstring* error) override;
};

/// Whole numbers only, with a spin box from the limits (0 and 10000 when not given).
class KV_API JSONToIntegerRealValueCommandInputFactory : public JSONToInputFactory {
public:
    JSONToIntegerRealValueCommandInputFactory();
    ~JSONToIntegerRealValueCommandInputFactory() override;

protected:
    CommandInputBase* onMakeCommandInput(const Kr::JSONNode& description, CommandInputSet* set, std::uint32_t id,
                                         Info* info, std::wstring* error) override;
};

/// A length in the active design's length unit.
class KV_API JSONToLengthRealValueCommandInputFactory : public JSONToInputFactory {
public:
    JSONToLengthRealValueCommandInputFactory();
    ~JSONToLengthRealValueCommandInputFactory() override;

protected:
    CommandInputBase* onMakeCommandInput(const Kr::JSONNode& description, CommandInputSet* set, std::uint32_t id,
                                         Info* info, std::wstring* error) override;
};

} // namespace Kv
