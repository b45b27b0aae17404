#pragma once

#include "Common/Export.h"
#include "presets/CommandPresets.h"

#include "Foundation/Options/OptionGroup.h"

#include <boost/uuid/uuid.hpp>

#include <memory>
#include <string>
#include <vector>

namespace Kr {
class Status;
}

namespace Kv {

/// The one process-wide object of the presets: the registry that owns every preset set in use,
/// the global sort order of user presets, and the schema gate. Kept in its own small JSON file
/// ("CommandPresets-Options.json"); a file written by a newer schema switches off the reading
/// and writing of every preset file for the rest of the process.
class KV_API CommandPresetsOptions : public Kr::OptionGroup {
public:
    /// Made on first use, reading its file; lives until unload.
    static CommandPresetsOptions& get();
    ~CommandPresetsOptions() override;

    /// False, keeping the first, when a set of that id is registered. The set's creator, an
    /// add-in, takes it back with `removePresets` before its library is closed: the registry
    /// releases a set through the code that shared it.
    bool addPresets(std::shared_ptr<CommandPresets> presets);
    /// The same for a set just made: the registry's hold on it is made here, so that a set that a
    /// client's library registers outlives that library, which is closed before the process ends.
    bool addPresets(std::unique_ptr<CommandPresets> presets);
    /// Takes the set back, keeping the order of the others; releasing it may destroy it. Nothing
    /// happens when it is not registered. An add-in calls it when it is terminated, for every set
    /// it registered when it was initialised.
    void removePresets(const CommandPresets* presets);
    CommandPresets* presets(const boost::uuids::uuid& id) const;
    const std::vector<std::shared_ptr<CommandPresets>>& commandPresets() const { return m_registry; }

    /// A new value marks the group dirty and tells every registered set; saved when the preset
    /// transaction ends.
    void sorting(ECommandPresetsSorting value);
    ECommandPresetsSorting sorting() const { return static_cast<ECommandPresetsSorting>(m_sorting); }

protected:
    bool onDirty() override { return m_dirty; }
    bool onSave(const std::wstring& path, Kr::Status& status) override { return saveToJSON(path, status); }
    bool onLoad(const std::wstring& path, Kr::Status& status) override { return loadFromJSON(path, status); }
    void onOptionsReloaded(bool loaded, const std::wstring& path, Kr::Status& status) override;
    std::wstring onPersistFile(std::vector<std::wstring>& alternatives) override;
    void onReset(Kr::Status& status, bool all) override;

private:
    friend class CommandPresets;

    CommandPresetsOptions(const std::string& id, const std::wstring& name);

    bool disabledBySchemaVersion() const { return m_disabledBySchemaVersion; }
    void markDirty() { m_dirty = true; }
    bool loadFromJSON(const std::wstring& path, Kr::Status& status);
    bool saveToJSON(const std::wstring& path, Kr::Status& status);
    void reportFailedSave(const std::wstring& path, Kr::Status& status) const;

    std::vector<std::shared_ptr<CommandPresets>> m_registry;
    std::int32_t m_sorting = eSortingName;
    bool m_dirty = true;
    bool m_disabledBySchemaVersion = false;
};

} // namespace Kv
