#pragma once

#include "Common/Export.h"
#include "presets/CommandPresets.h"

#include <boost/uuid/uuid.hpp>

#include <string>

namespace Kv {

/// The user's preset operations on one set: each writes its "CommandPresets." transcript line
/// first, whatever the outcome, then runs the operation on the set; lines the operation writes
/// are nested under it. With a null set nothing is written and every answer is false.
class KV_API CommandPresetsTranscriptingWrapper {
public:
    explicit CommandPresetsTranscriptingWrapper(CommandPresets* presets)
        : m_presets(presets)
    {
    }

    /// A persistent, writable preset of the current values, made the loaded one.
    bool addPreset(const boost::uuids::uuid& id, const std::wstring& name);
    bool removePreset(const boost::uuids::uuid& id, bool fireEvents);
    bool loadPreset(const boost::uuids::uuid& id);
    bool savePreset(const boost::uuids::uuid& id);
    bool renamePreset(const boost::uuids::uuid& id, const std::wstring& name);
    void sorting(ECommandPresetsSorting value);
    bool defaultPresetId(const boost::uuids::uuid& id);
    bool resetValue(const std::wstring& key);

private:
    CommandPresets* m_presets;
};

} // namespace Kv
