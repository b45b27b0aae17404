#pragma once

#include "Common/Export.h"

#include <boost/uuid/uuid.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace Kv {

class CommandPresets;

/// What applying a preset does, as its tooltip says it; both flags are true in every answer
/// this library builds.
struct CommandPresetDisplayInfo {
    bool first = true;
    bool second = true;
    std::wstring tooltip;
};

/// The link between a preset set and one consumer of its presets: the adaptor captures and
/// applies the values, the set keeps them. The set holds its adaptors weakly and skips those
/// that are gone.
class KV_API CommandPresetsAdaptor {
public:
    virtual ~CommandPresetsAdaptor();

    /// Applies the preset to the consumer, leaving alone the inputs named by `keys`.
    bool loadPresetValues(const boost::uuids::uuid& id, const std::vector<std::wstring>& keys)
    {
        return onLoadPresetValues(id, keys);
    }
    /// Puts the input of that key back to the loaded preset's value.
    bool resetValue(const std::wstring& key) { return onResetValue(key); }
    /// Writes the consumer's current values into the preset. False where it wrote nothing; the set
    /// counts that only from an adaptor that no longer serves, whose consumer went on the way.
    bool savePresetValues(const boost::uuids::uuid& id) { return onSavePresetVaues(id); }
    /// The schema version of the values that input stores; -1 when there is no such input.
    std::int32_t commandInputValuesSchemaVersion(const std::wstring& key) const
    {
        return onCommandInputValuesSchemaVersion(key);
    }
    /// Whether the current values differ from the loaded preset.
    bool loadedPresetValuesDirty() const { return onLoadedPresetValuesDirty(); }
    /// Whether its consumer is still there to capture and take values; false once it went (the
    /// command whose inputs it serves ended), though the adaptor lives on.
    bool serves() const { return onServes(); }
    void handlePostPresetLoaded(const boost::uuids::uuid& id) { onHandlePostPresetLoaded(id); }
    void clearCurrentPresetSessionData() { onClearCurrentPresetSessionData(); }
    CommandPresetDisplayInfo queryPresetDisplayInfo(const boost::uuids::uuid& id) const
    {
        return onQueryPresetDisplayInfo(id);
    }

    /// Not owned; null once the set is gone.
    CommandPresets* commandPresets() const { return m_presets; }

protected:
    explicit CommandPresetsAdaptor(CommandPresets* presets)
        : m_presets(presets)
    {
    }
    CommandPresetsAdaptor(const CommandPresetsAdaptor&) = default;
    CommandPresetsAdaptor& operator=(const CommandPresetsAdaptor&) = default;

    virtual bool onLoadPresetValues(const boost::uuids::uuid& id, const std::vector<std::wstring>& keys) = 0;
    virtual bool onResetValue(const std::wstring& key) = 0;
    virtual bool onSavePresetVaues(const boost::uuids::uuid& id) = 0;
    virtual std::int32_t onCommandInputValuesSchemaVersion(const std::wstring& key) const = 0;
    virtual bool onLoadedPresetValuesDirty() const = 0;
    virtual bool onServes() const { return true; }
    virtual void onHandlePostPresetLoaded(const boost::uuids::uuid&) {}
    virtual void onClearCurrentPresetSessionData() {}
    virtual CommandPresetDisplayInfo onQueryPresetDisplayInfo(const boost::uuids::uuid&) const { return {}; }

private:
    friend class CommandPresets;

    CommandPresets* m_presets;
};

} // namespace Kv
