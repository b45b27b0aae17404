#pragma once

#include "Common/Export.h"
#include "Common/Lifetime.h"
#include "presets/CommandPreset.h"
#include "presets/CommandPresetsAdaptor.h"
#include "presets/CommandPresetsEvents.h"

#include "Foundation/Options/OptionGroup.h"
#include "Services/SignInEvents.h"

#include <boost/container_hash/hash.hpp>
#include <boost/uuid/uuid.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace Kr {
class Status;
}

namespace Kv {

namespace CommandPresetsUtils {
struct EditedText;
}

/// The global order of user presets.
enum ECommandPresetsSorting : std::int32_t {
    eSortingName = 0,
    eSortingCreated = 1,
    eSortingModified = 2,
    eSortingApplied = 3,
};

/// The presets of one command: the user's named presets, the reserved presets the framework fills
/// (default values, last used, feature values, input validation), the default and the loaded
/// preset, and the adaptors that capture and apply values. The application makes one per
/// preset-set uuid and registers it with `Kv::CommandPresetsOptions`, which owns it.
///
/// The set keeps its persistent presets in a JSON file of its own in the options directory,
/// which other running instances share: every write re-reads and merges under the file's lock,
/// writing what changed here since the file was last read or written (new presets, the parts of a
/// preset changed here, the default chosen here, the presets removed here) and taking the rest as
/// the file holds it, so that a preset another instance removed is let go of here too. Changing operations hold a
/// preset transaction, so that the file is written once when the outermost one ends. Listens to sign-in to re-read the
/// file. A set that a file listener destroys as its save keeps a damaged file aside, or tells that the file is not
/// saved, or that an adaptor destroys as it is asked what version an input's values are of while the records are
/// written, ends that save there: it answers false and writes nothing.
///
/// A listener of the set's own events may take it back from the registry, which destroys it (`Kv::Lifetime`): the set
/// then tells no later listener and nothing more, and its adaptors let go of it. The set's operation that told goes no
/// further on it, answers false and frees it as it returns; a preset's own change that told ends there too. Kept by a
/// call further out, the marked set changes nothing more, and tells its adaptors nothing. A save or a reload of the
/// options, or a sign-in, made meanwhile writes and reads nothing of a set that went.
class KV_API CommandPresets : public Kr::OptionGroup,
                              public CommandPresetsEventSource,
                              public Kr::SkelvaneEventSite,
                              public Lifetime {
public:
    using Filter = std::function<bool(const CommandPreset*)>;

    /// Every `delete` of a set, its registry's and a client's, goes by `Lifetime::retire`.
    void operator delete(CommandPresets* set, std::destroying_delete_t) { deleteByRetiring(*set); }

    /// Null for the nil uuid or a uuid already registered. Reads the file; a file that could not
    /// be read leaves the set empty. The caller registers the set.
    static std::unique_ptr<CommandPresets> make(const boost::uuids::uuid& id, std::int32_t commandInputsSchemaVersion,
                                                bool captureDisabledInputs, bool captureInvisibleInputs);
    /// The registered set of that uuid, or null.
    static CommandPresets* get(const boost::uuids::uuid& id);
    ~CommandPresets() override;

    const boost::uuids::uuid& id() const { return m_id; }
    const boost::uuids::uuid& loadedPresetId() const { return m_loadedPresetId; }
    const boost::uuids::uuid& defaultPresetId() const { return m_defaultPresetId; }
    /// False, and no event, for an id that is neither reserved nor a preset's.
    bool defaultPresetId(const boost::uuids::uuid& id);

    CommandPreset* preset(const boost::uuids::uuid& id) const;
    /// The first preset of exactly that name, or null.
    CommandPreset* preset(const std::wstring& name) const;
    /// The presets the filter accepts, in stored order; every one with an empty filter, as `clear`
    /// takes it.
    std::vector<CommandPreset*> presets(const Filter& filter) const;
    /// The user presets (neither reserved nor read-only) in the global order.
    std::vector<CommandPreset*> sortedUserPresets() const;
    static void sorting(ECommandPresetsSorting value);
    static ECommandPresetsSorting sorting();

    /// The id and the name must both be new or name the same preset. An existing preset is left
    /// as it is unless `overwrite`; `save` captures the current values, `load` makes it loaded.
    /// A refused preset (a nil id, a name another preset has, an id whose preset has another
    /// name) adds an error to `status`, when given, that says why.
    bool addPreset(const boost::uuids::uuid& id, const std::wstring& name, bool readOnly, bool persistent, bool save,
                   bool load, bool overwrite, Kr::Status* status = nullptr);
    /// The record leaves the file at the next save.
    bool removePreset(boost::uuids::uuid id, bool fireEvents);
    /// False for an empty name, a read-only preset or a name some preset has.
    bool renamePreset(const boost::uuids::uuid& id, const std::wstring& name);
    /// Replaces the preset's values by the inputs' current ones. Without a live adaptor a preset
    /// that holds values keeps them and the answer is false, as where an adaptor's consumer went as
    /// it captured (an input's own saving ended the command).
    bool savePreset(const boost::uuids::uuid& id, bool makeLoaded);
    /// Makes the preset the loaded one and, with `apply`, applies it to every input but those of
    /// `keys`.
    bool loadPreset(const boost::uuids::uuid& id, bool apply, const std::vector<std::wstring>& keys);
    /// The default preset, or the default-values preset when the default is gone. A default that
    /// the inputs of an adaptor would refuse, as `presetRefusal` judges it (a newer version's, one
    /// without values, one holding a value the input refuses), is not applied: a warning message
    /// keyed `defaultPresetRefusedKey` says why, and the default-values preset is loaded instead,
    /// unless it is the refused one, which gives false. What a listener of the warning does to the
    /// default meanwhile changes nothing of that.
    bool loadDefaultPreset();
    static constexpr const wchar_t* defaultPresetRefusedKey = L"DefaultPresetRefused";
    /// One input back to the loaded preset's value.
    bool resetValue(const std::wstring& key);
    /// Removes the presets the filter accepts; every one with an empty filter. Fires nothing.
    void clear(const Filter& filter);

    /// A set that went, kept by a call further out, takes no adaptor: one made of it is let go of at
    /// once, as its others were.
    void addAdaptor(std::weak_ptr<CommandPresetsAdaptor> adaptor);
    void removeAdaptor(const CommandPresetsAdaptor* adaptor);
    void clearAdaptors() { m_adaptors.clear(); }
    const std::vector<std::weak_ptr<CommandPresetsAdaptor>>& adaptors() const { return m_adaptors; }

    bool loadedPresetDirty() const;
    /// Fires loaded entry dirty change every time, with the adaptors' current answer.
    void notifyLoadedPresetDirty();
    void notifyPresetLoaded(const boost::uuids::uuid& id);
    void clearCurrentPresetSessionData();
    CommandPresetDisplayInfo queryPresetDisplayInfo(const boost::uuids::uuid& id) const;
    /// The set's file, or the preset options file, was written by a newer schema.
    bool disabledBySchemaVersion() const;
    bool captureDisabledCommandInputs() const { return m_captureDisabledInputs; }
    bool captureInvisibleCommandInputs() const { return m_captureInvisibleInputs; }

    /// The first "Preset N" no preset is named.
    std::wstring newDisplayName() const;
    /// A random uuid that is neither a preset's nor reserved.
    boost::uuids::uuid newId() const;

    static const boost::uuids::uuid& defaultValuesPresetId();
    static const boost::uuids::uuid& lastUsedValuesPresetId();
    static const boost::uuids::uuid& featureValuesPresetId();
    static const boost::uuids::uuid& commandInputsValidationPresetId();
    static const std::wstring& defaultValuesDisplayName();
    static const std::wstring& lastUsedValuesDisplayName();
    static const std::wstring& featureValuesDisplayName();
    static const std::wstring& commandInputsValidationPresetDisplayName();
    static bool isReservedId(const boost::uuids::uuid& id);
    static bool isReservedDisplayName(const std::wstring& name);

protected:
    bool onDirty() override;
    bool onSave(const std::wstring& path, Kr::Status& status) override;
    bool onLoad(const std::wstring& path, Kr::Status& status) override;
    void onOptionsReloaded(bool loaded, const std::wstring& path, Kr::Status& status) override;
    std::wstring onPersistFile(std::vector<std::wstring>& alternatives) override;
    void onReset(Kr::Status& status, bool all) override;
    void onAuthenticated(Kr::AuthenticationEvent* event) override;
    /// Tells no more and lets its adaptors go, so that nothing reaches a set that went.
    bool onRetire(bool deferred) override;

private:
    friend class CommandPreset;

    CommandPresets(const boost::uuids::uuid& id, std::int32_t commandInputsSchemaVersion, bool captureDisabledInputs,
                   bool captureInvisibleInputs);

    std::int32_t commandInputValuesSchemaVersion(const std::wstring& key) const;
    std::int32_t commandInputsSchemaVersion() const { return m_commandInputsSchemaVersion; }
    void markDirty() { m_dirty = true; }
    bool loadFromJSON(const std::wstring& path, Kr::Status& status);
    bool saveToJSON(const std::wstring& path, Kr::Status& status, bool snapshot, bool inputs);
    bool saveSnapshot(const std::wstring& path, Kr::Status& status, bool inputs);
    using IdSet = std::unordered_set<boost::uuids::uuid, boost::hash<boost::uuids::uuid>>;

    /// The new file text, or nothing when nothing must be written. `removedElsewhere` receives
    /// the presets read from the file that another instance has removed from it since.
    std::optional<CommandPresetsUtils::EditedText> mergedFileText(const std::string& text, bool inputs,
                                                                  IdSet& removedElsewhere);
    /// Lets go of the presets read from the file that it no longer holds.
    void dropRemovedElsewhere(const IdSet& inFile);
    /// The set's entry of a preset it made or read, whose last copy frees the preset.
    static std::shared_ptr<CommandPreset> entryOf(CommandPreset::Owned preset);
    /// Lets go of a preset destroyed by whoever while the set held it, as a silent removal does: its
    /// entry, the last, goes here.
    void letGoOf(const CommandPreset& gone);
    /// Why a rename of PRESET to NAME is refused: an empty name, a read-only preset, a name some
    /// preset of the set has.
    bool renameRefused(const CommandPreset& preset, const std::wstring& name) const;
    /// Removes the presets WHICH accepts; remembers the persistent ones' ids for the file.
    void erasePresets(const std::function<bool(const CommandPreset&)>& which);
    /// Visits the live adaptors until VISIT answers false, or the set was taken back meanwhile; one
    /// that the set let go of meanwhile is left out.
    void forEachAdaptor(const std::function<bool(CommandPresetsAdaptor&)>& visit) const;
    /// Whether ADAPTOR is still one of the set's.
    bool holds(const CommandPresetsAdaptor& adaptor) const;
    /// Why the inputs of the live inputs adaptors would refuse the preset, or empty.
    std::wstring refusalByInputs(const CommandPreset& chosen) const;

    boost::uuids::uuid m_id;
    boost::uuids::uuid m_loadedPresetId;
    boost::uuids::uuid m_defaultPresetId;
    std::vector<std::weak_ptr<CommandPresetsAdaptor>> m_adaptors;
    std::vector<std::shared_ptr<CommandPreset>> m_presets;
    /// Ids of persistent presets removed here whose records the file still holds.
    std::vector<boost::uuids::uuid> m_removedIds;
    bool m_dirty = true;
    /// The default was chosen here since the file was last read or written.
    bool m_defaultChosen = false;
    bool m_disabledBySchemaVersion = false;
    std::int32_t m_commandInputsSchemaVersion;
    bool m_captureDisabledInputs;
    bool m_captureInvisibleInputs;
};

} // namespace Kv
