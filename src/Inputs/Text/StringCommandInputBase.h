#pragma once

#include "Common/Export.h"
#include "Inputs/CommandInput.h"

#include <cstdint>
#include <string>

namespace Kv {

/// Base of every input whose value is one text: the text field and the drop-down. It writes the
/// "Commands.SetString" line, keeps the text as the remembered last setting and as the preset value
/// "value", and is always valid.
///
/// The value starts empty and marked unset, so that its first assignment is always made. A kind
/// whose text must stay in memory only (a password) answers `keepsTextPrivate`: no line, preset,
/// remembered or recently used value then holds it.
class KV_API StringCommandInputBase : public CommandInput<std::wstring> {
    KR_INTERFACE(Kv::StringCommandInputBase, CommandInputBase)

public:
    static StringCommandInputBase* make(CommandInputSet* set, std::uint8_t id, Info* info);

    /// False without a remembered text; otherwise applies it and answers true.
    bool restoreLastSetting() override;
    void updateLastSetting() override;
    void savePresetValues(CommandPresetValueList& values) const override;
    /// Reads the text "value" of schema version 0; another version or kind changes nothing.
    void loadPresetValues(int schemaVersion, const CommandPresetValueList& values) override;

    virtual void onContextMenu() {}

protected:
    StringCommandInputBase(CommandInputSet* set, std::uint8_t id, Info* info);

    virtual bool keepsTextPrivate() const { return false; }

    void onValidate() override { valid(true, false); }
    void onCreateTranscriptEntry(std::wstring& entry) override;
};

} // namespace Kv
