#pragma once

#include "Common/Export.h"
#include "Common/Lifetime.h"
#include "Inputs/CommandPresetValue.h"
#include "presets/CommandPresetsAdaptor.h"

#include <boost/uuid/uuid.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kr {
class JSONRef;
}

namespace Kv {

class CommandPresets;

/// The values of one input in a preset, captured under the input's values schema version.
struct CommandPresetInputValues {
    std::int32_t schemaVersion = 0;
    std::wstring inputKey;
    CommandPresetValueList values;
};

/// One named set of a command's input values, owned by its preset set. Entries are kept sorted
/// by input key (case-sensitive, code unit by code unit). Timestamps are whole seconds since
/// 1970-01-01 UTC, 0 for none.
///
/// A listener of the preset's own saved event may remove the preset (`Kv::Lifetime`): the set
/// then lets go of it at once, and it is freed when the save that told the listener returns. The
/// preset of a set that went, kept by a call further out or by the client that made it, changes
/// nothing more: its setters leave it as it is. So does a preset that its set let go of (removed,
/// cleared, or destroyed by whoever) and that a call keeps, and its set's listeners hear nothing
/// more of it. It may outlive its set's freeing, which it finds by a weak handle, and then reads
/// nothing of the set: its name and values stand, `disabledBySchemaVer` answers what its record
/// said, and `queryDisplayInfo` asks nobody. A preset that a client destroys while its set holds it
/// leaves the set as a silent removal would (`CommandPresets::removePreset`), and is freed once the
/// set's last hold of it ends. A copy holds every field, its set included, and nothing of how its
/// original is kept: it is its client's, as one the client made of the set, and freed as its client
/// destroys it; a preset of the set that a client assigns another to stays the set's.
class KV_API CommandPreset : public Lifetime {
public:
    CommandPreset(const CommandPreset&) = default;
    /// Takes every field of OTHER. A preset its set holds takes them as its own: it keeps its id, its
    /// set, whether the set's file stores it and what the file knew of it, so that the set lists it
    /// once in its place, and the whole of it is written at the next save; and it keeps its own name
    /// where a rename to OTHER's is refused (an empty name, one that a preset of the set has, a
    /// read-only preset). Where its name changes, the set's listeners hear entry renamed, once the
    /// rest was taken.
    CommandPreset& operator=(const CommandPreset& other);

    /// Deletes through `destroy`, so that a preset removed inside one of its own calls waits for it.
    struct Destroy {
        void operator()(CommandPreset* preset) const { preset->destroy(); }
    };
    using Owned = std::unique_ptr<CommandPreset, Destroy>;

    /// Nothing when the owner is null. The new preset is dirty, created and modified now.
    static Owned make(CommandPresets* owner, const boost::uuids::uuid& id, const std::wstring& name, bool persistent,
                      bool readOnly);
    /// Deletes the preset, or, inside one of its own calls, leaves that to the call's end. A second
    /// call does nothing.
    void destroy() { retire(); }

    const boost::uuids::uuid& id() const { return m_id; }
    const std::wstring& displayName() const { return m_displayName; }
    /// Renames, stamps the modification time, marks the preset dirty and fires entry renamed.
    void displayName(const std::wstring& name);
    std::uint64_t created() const { return m_created; }
    std::uint64_t modified() const { return m_modified; }
    std::uint64_t applied() const { return m_applied; }
    bool persistent() const { return m_persistent; }
    bool readOnly() const { return m_readOnly; }
    std::int32_t loadedCommandInputsSchemaVersion() const { return m_loadedSchemaVersion; }

    /// Changed since last read or written; a preset that is not persistent is never dirty.
    bool dirty() const { return m_persistent && m_changes != 0; }
    /// The whole preset is written at the next save, over what the file holds of it.
    void markDirty();
    void bumpApplied();
    void bumpModified();
    /// Sets the three times at once and marks the preset dirty, for whoever puts a preset back as
    /// it found it (a test's fixture): no change of the values or the name stamps them here.
    void timestamps(std::uint64_t created, std::uint64_t modified, std::uint64_t applied);

    /// Appends (or with `setInputValues` replaces) the entries and sorts them, stamps the
    /// modification time and marks the preset dirty; with `fireEvents`, entry saved fires before
    /// and after.
    void addInputValues(std::vector<CommandPresetInputValues> entries, bool fireEvents);
    void setInputValues(std::vector<CommandPresetInputValues> entries, bool fireEvents);
    /// Flags and timestamps stay.
    void clearInputValues();
    /// A copy of the entry of that key; version -1 and no values when there is none.
    CommandPresetInputValues inputValues(const std::wstring& key) const { return inputValues(m_inputValues, key); }
    /// The same lookup among entries taken from a preset (`allInputValues`), kept as they were.
    static CommandPresetInputValues inputValues(const std::vector<CommandPresetInputValues>& entries,
                                                const std::wstring& key);
    const std::vector<CommandPresetInputValues>& allInputValues() const { return m_inputValues; }

    /// A non-nil id, a name and at least one entry.
    bool valid() const;
    /// Written by a newer schema, as the record or the set's consumers tell: such a preset is
    /// not written back, so that its newer record survives. The consumers are asked of the entries
    /// the preset holds as the question starts, and no more once an adaptor asked removed it. Once
    /// its set went, its record alone tells.
    bool disabledBySchemaVer() const;
    CommandPresetDisplayInfo queryDisplayInfo() const;

private:
    friend class CommandPresets;

    CommandPreset(CommandPresets* owner, const boost::uuids::uuid& id, const std::wstring& name, bool persistent,
                  bool readOnly);

    /// Nothing when the record is refused (no integer "ver", no valid id, no name).
    static Owned load(CommandPresets* owner, const Kr::JSONRef& record);
    /// What changed here since the preset was last read or written: a save writes only those parts
    /// of a record the file holds, and keeps what other instances wrote of the rest.
    enum Change : std::uint8_t {
        eNamed = 1,
        eValued = 2,
        eApplied = 4,
        eWhole = eNamed | eValued | eApplied,
    };

    /// Writes the preset into `record`, which `found` says already named it: the parts changed
    /// here, or the whole preset when it is new to the record, and takes the record's other parts
    /// as they now stand.
    void save(Kr::JSONRef record, bool found, bool snapshot, bool inputs);
    /// Writes the parts changed here into the record the file holds, and takes the rest from it.
    void savePart(Kr::JSONRef record, bool inputs);
    /// Takes the parts not changed here from a record of this preset.
    void adopt(const CommandPreset& stored);
    /// Takes the parts not changed here from the record, which now holds the rest, as written.
    void adoptRecord(const Kr::JSONRef& record);
    void saveInputValues(Kr::JSONRef record) const;
    void changeInputValues(std::vector<CommandPresetInputValues> entries, bool append, bool fireEvents);
    void sortInputValues();
    void fireSaved(int timing);
    /// Tells the set's listeners that the name changed; nothing of a preset cut off.
    void fireRenamed();
    /// Nothing to say goodbye to, the set announcing a removal; a preset its set still holds is let go
    /// of there, and freed by its last holder.
    bool onRetire(bool) override;
    /// Its set went or is going: freed already, or destroyed and waiting for a call further out.
    bool setGone() const noexcept;
    /// It changes and tells nothing more: its set went, or it is no longer its set's (the set let go
    /// of it, or whoever destroyed it). A preset made of the set by a client, which the set never
    /// held, is its client's to change while it and its set live.
    bool cutOff() const noexcept;

    CommandPresets* m_owner;
    /// The set's own, as an event source: expired once the set is freed, whoever keeps the preset.
    std::weak_ptr<const void> m_ownerLifetime;
    boost::uuids::uuid m_id;
    std::wstring m_displayName;
    std::uint64_t m_created = 0;
    std::uint64_t m_modified = 0;
    std::uint64_t m_applied = 0;
    std::vector<CommandPresetInputValues> m_inputValues;
    bool m_persistent;
    bool m_readOnly;
    std::uint8_t m_changes = eWhole;
    /// The file held its record when it was last read or written here: a file without it now had
    /// it removed by another instance.
    bool m_inFile = false;
    std::int32_t m_loadedSchemaVersion = 0;
    bool m_newerFormat = false;
    /// A mark of how this preset is kept, its own alone: a copy is its client's and starts without it,
    /// and an assignment leaves the one assigned to as it was kept.
    class OwnMark {
    public:
        OwnMark() = default;
        OwnMark(const OwnMark&) noexcept {}
        OwnMark& operator=(const OwnMark&) noexcept { return *this; }
        OwnMark& operator=(bool set) noexcept
        {
            m_set = set;
            return *this;
        }
        operator bool() const noexcept { return m_set; }

    private:
        bool m_set = false;
    };

    /// Its set has told that it is about to be removed.
    OwnMark m_removalTold;
    /// Held by its set's entry, which only the set's list holds and whose deleter frees it; the set's
    /// walks keep the preset itself.
    OwnMark m_held;
};

} // namespace Kv
