// How a preset set keeps its persistent presets in its file, which other running instances share.

#include "presets/CommandPresets.h"

#include "presets/CommandPresetValueJSON.h"
#include "presets/CommandPresetsOptions.h"
#include "presets/CommandPresetsUtils.h"

#include "Foundation/Data/JSON.h"
#include "Foundation/Data/Uuid.h"
#include "Foundation/Files/FileUtil.h"
#include "Foundation/Files/PathInfo.h"
#include "Foundation/Status.h"
#include "Foundation/Test/TestMgr.h"
#include "Foundation/TextConversion.h"

#include <boost/container_hash/hash.hpp>

#include <algorithm>
#include <unordered_map>

namespace Kv {

namespace {

constexpr const char* kEnvelope = "CommandPresets";
constexpr const char* kPresets = "Presets";

using UuidIndex = std::unordered_map<boost::uuids::uuid, std::size_t, boost::hash<boost::uuids::uuid>>;

} // namespace

std::wstring CommandPresets::onPersistFile(std::vector<std::wstring>&)
{
    return Kr::toWidePath(Kr::PathInfo::optionsDirectory(true)
                          / Kr::toPath(Kr::ToIString(Kr::OptionGroup::id()) + L".json"));
}

bool CommandPresets::onLoad(const std::wstring& path, Kr::Status& status)
{
    if (Kr::Test::TestMgr::testing())
        return true;
    // Taken back inside one of its own calls, the set stays registered, and signed in, until it is
    // freed: a reload or a sign-in meanwhile reads nothing into it, nor reports its file.
    if (destroyed())
        return false;
    return loadFromJSON(path, status);
}

bool CommandPresets::onSave(const std::wstring& path, Kr::Status& status)
{
    if (Kr::Test::TestMgr::testing())
        return true;
    // Taken back inside one of its own calls, the set stays registered until it is freed; it has
    // nothing more to write, and a client may have let its file go with it.
    if (destroyed())
        return true;
    return saveToJSON(path, status, false, true);
}

void CommandPresets::onOptionsReloaded(bool, const std::wstring&, Kr::Status&)
{
    std::vector<std::wstring> alternatives;
    Kr::Status status;
    onLoad(persistFile(alternatives), status);
    if (!preset(m_loadedPresetId))
        loadPreset(defaultValuesPresetId(), false, {});
}

bool CommandPresets::loadFromJSON(const std::wstring& path, Kr::Status& status)
{
    if (disabledBySchemaVersion())
        return true;
    const auto file = CommandPresetsUtils::procSafeReadVersionedFile(path, kEnvelope, status);
    if (!file)
        return false;
    if (file->version > 0)
        m_disabledBySchemaVersion = true;
    if (file->version != 0)
        return false;
    const Kr::JSONRef& envelope = file->root;
    const auto fileId = CommandPresetsUtils::uuidFromJSON(envelope["id"]);
    if (!fileId || *fileId != m_id)
        return false;
    // A default chosen here and not yet written stays, as every change made here does.
    if (const auto defaultId = CommandPresetsUtils::uuidFromJSON(envelope["defaultPresetId"]);
        defaultId && !m_defaultChosen)
        m_defaultPresetId = *defaultId;

    UuidIndex held;
    for (std::size_t i = 0; i < m_presets.size(); ++i)
        held.emplace(m_presets[i]->id(), i);
    const IdSet removedHere(m_removedIds.begin(), m_removedIds.end());
    IdSet inFile;
    const Kr::JSONRef records = envelope[kPresets];
    for (std::size_t i = 0; records.isArray() && i < records.size(); ++i) {
        std::shared_ptr<CommandPreset> loaded = entryOf(CommandPreset::load(this, records[i]));
        if (!loaded || !inFile.insert(loaded->id()).second || removedHere.count(loaded->id()))
            continue;
        const auto found = held.find(loaded->id());
        if (found == held.end()) {
            held.emplace(loaded->id(), m_presets.size());
            m_presets.push_back(std::move(loaded));
        } else {
            // The file's record stands for what other instances made of the preset; what was
            // changed here and is not written yet stays.
            CommandPreset& known = *m_presets[found->second];
            known.adopt(*loaded);
            known.m_inFile = true;
        }
    }
    dropRemovedElsewhere(inFile);
    m_dirty = false;
    return true;
}

void CommandPresets::dropRemovedElsewhere(const IdSet& inFile)
{
    // What another instance removed goes here too, though it was changed here meanwhile: the
    // removal came after what this instance had read of the preset. A preset made here and never
    // written is no other instance's to remove.
    std::erase_if(m_presets, [&inFile](const std::shared_ptr<CommandPreset>& p) {
        return p->persistent() && p->m_inFile && !inFile.count(p->id());
    });
}

bool CommandPresets::saveToJSON(const std::wstring& path, Kr::Status& status, bool snapshot, bool inputs)
{
    if (snapshot)
        return saveSnapshot(path, status, inputs);
    if (disabledBySchemaVersion())
        return true;
    // An adaptor asked what version an input's values are of, as a preset's record is written, may
    // take the set back: the write ends there, and the set is freed once it returned.
    const Call call(*this);
    // Written presets forget what changed here; a failed write must leave every change to come. They
    // are kept till the write ends: one that the set lets go of meanwhile is destroyed at once, and
    // freed as the write ends.
    struct Before {
        CommandPreset* preset;
        std::uint8_t changes;
        bool inFile;
    };
    Lifetime::Walk<CommandPreset> kept;
    std::vector<Before> before;
    for (const auto& p : m_presets) {
        kept.keep(p.get());
        before.push_back({p.get(), p->m_changes, p->m_inFile});
    }
    const bool defaultChosen = m_defaultChosen;
    const auto marksBack = [&before] {
        for (const Before& was : before) {
            was.preset->m_changes |= was.changes;
            was.preset->m_inFile = was.inFile;
        }
    };
    const auto keepToWrite = [&] {
        m_dirty = true;
        m_defaultChosen = m_defaultChosen || defaultChosen;
        marksBack();
    };
    IdSet removedElsewhere;
    // Keeping a damaged file aside, or telling that the file is not saved, reaches the file
    // listeners, which may destroy the set: its save ends there, with nothing written. What an
    // adaptor or a file listener throws goes on, with nothing written and every change kept to write.
    auto edit = CommandPresetsUtils::FileEdit::Unchanged;
    try {
        edit = CommandPresetsUtils::procSafeEditTextFile(
            path, status,
            [&, edits = 0](const std::string& text) mutable {
                // Edited again once the listeners were told: the marks the last edit took come back.
                if (edits++ > 0) {
                    removedElsewhere.clear();
                    marksBack();
                }
                return mergedFileText(text, inputs, removedElsewhere);
            },
            [&call] { return call.lives(); });
    } catch (...) {
        if (call.lives())
            keepToWrite();
        throw;
    }
    if (!call.lives())
        return false;
    switch (edit) {
    case CommandPresetsUtils::FileEdit::Written:
        m_dirty = false;
        m_defaultChosen = false;
        m_removedIds.clear();
        std::erase_if(m_presets, [&removedElsewhere](const std::shared_ptr<CommandPreset>& p) {
            return removedElsewhere.count(p->id()) != 0;
        });
        return true;
    case CommandPresetsUtils::FileEdit::Unchanged: return true;
    case CommandPresetsUtils::FileEdit::WriteFailed: CommandPresetsUtils::reportFailedWrite(path, status); break;
    case CommandPresetsUtils::FileEdit::ReadFailed: break;
    }
    // What a listener told that the file is not saved changed meanwhile stays to write, too.
    keepToWrite();
    return false;
}

std::optional<CommandPresetsUtils::EditedText> CommandPresets::mergedFileText(const std::string& text, bool inputs,
                                                                              IdSet& removedElsewhere)
{
    CommandPresetsUtils::VersionedFileEdit file(text, kEnvelope);
    if (file.damaged())
        markDirty();
    if (file.newerSchema()) {
        m_disabledBySchemaVersion = true;
        return std::nullopt;
    }
    if (!onDirty())
        return std::nullopt;
    // Only a file read whole, and of this set, tells what other instances removed or chose; any
    // other is written from what this instance holds.
    const bool whole = !file.damaged() && file.readable() && file.hasRoot();
    Kr::JSONRef envelope = file.root();
    const bool told = whole && CommandPresetsUtils::uuidFromJSON(envelope["id"]) == m_id
                   && (!envelope.exists(kPresets) || envelope[kPresets].isArray());
    envelope["id"] = Kr::HStringfromUuid(m_id);
    const auto chosenElsewhere = CommandPresetsUtils::uuidFromJSON(envelope["defaultPresetId"]);
    if (told && chosenElsewhere && !m_defaultChosen)
        m_defaultPresetId = *chosenElsewhere;
    envelope["defaultPresetId"] = Kr::HStringfromUuid(m_defaultPresetId);

    Kr::JSONRef records = envelope[kPresets];
    const bool anyPersistent =
        std::any_of(m_presets.begin(), m_presets.end(), [](const auto& p) { return p->persistent(); });
    if (anyPersistent && !records.isArray()) {
        if (envelope.exists(kPresets))
            file.dropsUnreadablePart();
        records.makeEmptyArray();
    }
    if (records.isArray()) {
        UuidIndex index;
        for (std::size_t i = 0; i < records.size(); ++i)
            if (const auto id = CommandPresetsUtils::uuidFromJSON(records[i]["id"]))
                index.emplace(*id, i);
        // A preset's record asks the adaptors, which may remove presets, or take the set back,
        // meanwhile: the walk keeps the presets it found. A removed one is destroyed, asked and written
        // nothing more, and its record leaves below with the others removed here.
        Lifetime::Walk<CommandPreset> written(*this);
        for (const auto& p : m_presets)
            written.keep(p.get());
        const bool lives = written.tell([&](CommandPreset* p) {
            if (!p->persistent())
                return;
            const auto found = index.find(p->id());
            const bool known = found != index.end();
            // Read here from the file, which no longer holds it: another instance removed it.
            if (!known && told && p->m_inFile) {
                removedElsewhere.insert(p->id());
                return;
            }
            const std::size_t at = known ? found->second : records.size();
            if (!known) {
                records.push_back(Kr::JSONNode("{}"));
                index.emplace(p->id(), at);
            }
            p->save(records[at], known, false, inputs);
        });
        if (!lives)
            return std::nullopt;
        // Only what was removed here leaves the file; records another instance added stay.
        const IdSet removed(m_removedIds.begin(), m_removedIds.end());
        for (std::size_t i = records.size(); i-- > 0;) {
            const auto id = CommandPresetsUtils::uuidFromJSON(records[i]["id"]);
            if (id && removed.count(*id) && !preset(*id))
                records.erase(i);
        }
        if (records.empty())
            envelope.erase(kPresets);
    }
    return file.edited();
}

bool CommandPresets::saveSnapshot(const std::wstring& path, Kr::Status& status, bool inputs)
{
    Kr::JSONNode document("{}");
    markDirty();
    Kr::JSONRef envelope = document[kEnvelope];
    envelope.makeEmptyObject();
    envelope["ver"] = 0;
    envelope["id"] = Kr::HStringfromUuid(m_id);
    envelope["defaultPresetId"] = Kr::HStringfromUuid(m_defaultPresetId);
    envelope["loadedPresetId"] = Kr::HStringfromUuid(m_loadedPresetId);
    envelope["loadedPresetDirty"] = loadedPresetDirty();

    std::vector<CommandPreset*> written = presets([](const CommandPreset* p) { return isReservedId(p->id()); });
    std::sort(written.begin(), written.end(), [](auto* a, auto* b) { return a->id() < b->id(); });
    const auto users = sortedUserPresets();
    written.insert(written.end(), users.begin(), users.end());
    if (!written.empty()) {
        Kr::JSONRef records = envelope[kPresets];
        records.makeEmptyArray();
        for (CommandPreset* p : written)
            p->save(records.push_back(Kr::JSONNode("{}")), false, true, inputs);
    }
    const std::string text = document.stringify(true);
    if (!CommandPresetsUtils::procSafeWriteTextFile(path, text, status))
        return false;
    m_dirty = false;
    return true;
}

} // namespace Kv
