#pragma once

#include "Common/Export.h"
#include "Inputs/CommandInputBase.h"

#include <cstdint>
#include <string>

namespace Kv {

class SeparatorCommandInput;

using CompanionClassFactoryForSeparatorCommandInput = CompanionClassFactoryFor<SeparatorCommandInput>;

/// The line a dialog draws between groups of inputs. It has no value, is always valid and writes no
/// transcript line.
class KV_API SeparatorCommandInput : public CommandInputBase {
    KR_INTERFACE(Kv::SeparatorCommandInput, CommandInputBase)

public:
    Kr::UniqueString* factoryId() const override;

    /// Without an Info the separator shares one keyed "Separator", which it does not own.
    static SeparatorCommandInput* make(CommandInputSet* set, std::uint8_t id, Info* info);

    ~SeparatorCommandInput() override;

protected:
    SeparatorCommandInput(CommandInputSet* set, std::uint8_t id, Info* info);

    void onValidate() override { valid(true, false); }
    void onCreateTranscriptEntry(std::wstring& /*entry*/) override {}
};

} // namespace Kv
