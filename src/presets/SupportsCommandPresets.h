#pragma once

#include "Common/Export.h"
#include "presets/CommandPresetsAdaptor.h"
#include "presets/CommandPresetsEvents.h"

#include "Foundation/Object.h"

#include <boost/uuid/uuid.hpp>

namespace Kv {

class CommandPresets;

/// The mix-in of a command that takes part in presets: it names the uuid of its preset set,
/// which the application made and registered. Creating the command tidies the set (the
/// in-memory reserved presets and the adaptors of earlier commands go) and subscribes the
/// command to the set's events; the command's input set then connects its inputs.
///
/// A command deriving from it answers `queryInterface` for this interface itself, beside its
/// others (`KR_INTERFACE_MIXINS`). The set is registered once for the process, before the
/// first command names it:
///
///     if (!Kv::CommandPresets::get(id))
///         Kv::CommandPresetsOptions::get().addPresets(Kv::CommandPresets::make(id, 0, false, false));
///
/// Only the inputs marked `storeWithPresets` are kept in presets. Nothing applies a preset when
/// the command starts: a command that starts with the user's default preset loads it itself once
/// its inputs are initialised, in `onBegin` after the base's (`commandPresets()->loadDefaultPreset()`),
/// or queues a `Kv::LoadDefaultCommandPresetTask`.
class KV_API SupportsCommandPresets : public CommandPresetsEventSite {
    KR_INTERFACE_ROOT(Kv::SupportsCommandPresets)

public:
    const boost::uuids::uuid& presetsId() const { return m_presetsId; }
    /// The registered set, or null.
    CommandPresets* commandPresets() const;
    /// Whether the command names a preset set; says nothing of whether one is registered.
    bool commandPresetsEnabled() const { return !m_presetsId.is_nil(); }

    CommandPresetDisplayInfo queryPresetDisplayInfo(const boost::uuids::uuid& id) const
    {
        return onQueryPresetDisplayInfo(id);
    }
    /// Asked when the default-values preset is loaded but holds no values; `limited` when the
    /// load leaves some inputs alone. False unless the command puts its defaults in itself.
    bool requestLoadDefaultValuesPreset(bool limited) { return onRequestLoadDefaultValuesPreset(limited); }

protected:
    explicit SupportsCommandPresets(const boost::uuids::uuid& presetsId);
    SupportsCommandPresets(const SupportsCommandPresets&) = default;
    SupportsCommandPresets& operator=(const SupportsCommandPresets&) = default;
    ~SupportsCommandPresets() override;

    void captureDefaultValuesPreset(bool save, bool load);
    void captureLastUsedPreset();
    void captureFeatureValuesPreset() { onCaptureFeatureValuesPreset(); }
    /// Stamps the applied time of the loaded preset.
    void bumpAppliedTimestampOnActivePreset();

    virtual bool onRequestLoadDefaultValuesPreset(bool) { return false; }
    /// The tooltip of the reserved presets, or of a custom one.
    virtual CommandPresetDisplayInfo onQueryPresetDisplayInfo(const boost::uuids::uuid& id) const;
    virtual void onCaptureFeatureValuesPreset();

private:
    boost::uuids::uuid m_presetsId;
};

} // namespace Kv
