#include "presets/CommandPreset.h"

#include "presets/CommandPresetValueJSON.h"
#include "presets/CommandPresets.h"

#include "Foundation/Data/JSON.h"
#include "Foundation/Data/Uuid.h"

#include <algorithm>
#include <charconv>
#include <chrono>

namespace Kv {

namespace {

std::uint64_t secondsNow()
{
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(since).count());
}

std::string decimalText(std::uint64_t value)
{
    char buffer[24];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

/// A timestamp stored as decimal text; `out` stays as it is otherwise.
void readTimestamp(const Kr::JSONRef& member, std::uint64_t& out)
{
    std::string text;
    if (!member.get(text) || text.empty())
        return;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc() && end == text.data() + text.size())
        out = value;
}

bool keyLess(const CommandPresetInputValues& a, const CommandPresetInputValues& b)
{
    return a.inputKey < b.inputKey;
}

} // namespace

CommandPreset::CommandPreset(CommandPresets* owner, const boost::uuids::uuid& id, const std::wstring& name,
                             bool persistent, bool readOnly)
    : m_owner(owner)
    , m_ownerLifetime(owner->lifetime())
    , m_id(id)
    , m_displayName(name)
    , m_persistent(persistent)
    , m_readOnly(readOnly)
{
}

CommandPreset::Owned CommandPreset::make(CommandPresets* owner, const boost::uuids::uuid& id, const std::wstring& name,
                                         bool persistent, bool readOnly)
{
    if (!owner)
        return nullptr;
    Owned preset(new CommandPreset(owner, id, name, persistent, readOnly));
    preset->m_created = preset->m_modified = secondsNow();
    return preset;
}

CommandPreset& CommandPreset::operator=(const CommandPreset& other)
{
    if (this == &other)
        return *this;
    bool renamed = false;
    if (m_held) {
        // Another id would list two presets of one id, or lose this one's record; another set would
        // be told of, and let go of, a preset it does not hold.
        m_changes = eWhole;
        // A name is one preset's in its set, and comes over only as a rename to it would.
        renamed = !m_owner->renameRefused(*this, other.m_displayName);
        if (renamed)
            m_displayName = other.m_displayName;
    } else {
        m_owner = other.m_owner;
        m_ownerLifetime = other.m_ownerLifetime;
        m_id = other.m_id;
        m_persistent = other.m_persistent;
        m_changes = other.m_changes;
        m_inFile = other.m_inFile;
        m_displayName = other.m_displayName;
    }
    m_created = other.m_created;
    m_modified = other.m_modified;
    m_applied = other.m_applied;
    m_inputValues = other.m_inputValues;
    m_readOnly = other.m_readOnly;
    m_loadedSchemaVersion = other.m_loadedSchemaVersion;
    m_newerFormat = other.m_newerFormat;
    // Told once the whole of OTHER was taken: a listener may remove this preset or take its set back.
    if (renamed)
        fireRenamed();
    return *this;
}

bool CommandPreset::onRetire(bool)
{
    // Destroyed by whoever while its set still holds it: what the set goes on with must not find
    // it freed. Only the set and its own calls hold it, so that the set is not freed yet.
    if (m_held)
        m_owner->letGoOf(*this);
    return true;
}

bool CommandPreset::setGone() const noexcept
{
    // The handle first: a set freed already is not read.
    return m_ownerLifetime.expired() || m_owner->destroyed();
}

bool CommandPreset::cutOff() const noexcept
{
    // Its set lets go of it by destroying it, which marks it while a call keeps it.
    return setGone() || destroyed();
}

void CommandPreset::displayName(const std::wstring& name)
{
    // The preset of a set that went, or that its set let go of, kept by a call further out, changes
    // nothing more.
    if (cutOff())
        return;
    m_displayName = name;
    m_modified = secondsNow();
    m_changes |= eNamed;
    fireRenamed();
}

void CommandPreset::fireRenamed()
{
    if (cutOff())
        return;
    CommandPresetsEvent event(m_id, Kr::Event::Default);
    m_owner->fire_entryRenamed(&event);
}

void CommandPreset::markDirty()
{
    if (!cutOff())
        m_changes = eWhole;
}

void CommandPreset::bumpApplied()
{
    if (cutOff())
        return;
    m_applied = secondsNow();
    m_changes |= eApplied;
}

void CommandPreset::bumpModified()
{
    if (cutOff())
        return;
    m_modified = secondsNow();
    m_changes |= eValued;
}

void CommandPreset::timestamps(std::uint64_t created, std::uint64_t modified, std::uint64_t applied)
{
    if (cutOff())
        return;
    m_created = created;
    m_modified = modified;
    m_applied = applied;
    m_changes = eWhole;
}

void CommandPreset::addInputValues(std::vector<CommandPresetInputValues> entries, bool fireEvents)
{
    changeInputValues(std::move(entries), true, fireEvents);
}

void CommandPreset::setInputValues(std::vector<CommandPresetInputValues> entries, bool fireEvents)
{
    changeInputValues(std::move(entries), false, fireEvents);
}

void CommandPreset::changeInputValues(std::vector<CommandPresetInputValues> entries, bool append, bool fireEvents)
{
    // A listener of the save may remove this preset, or take its set back: the change stops there.
    // A set that a call further out keeps is only marked, and its presets with it stand.
    const Call call(*this);
    if (cutOff())
        return;
    if (fireEvents)
        fireSaved(Kr::Event::Before);
    if (cutOff())
        return;
    if (!append)
        m_inputValues.clear();
    m_inputValues.insert(m_inputValues.end(), std::make_move_iterator(entries.begin()),
                         std::make_move_iterator(entries.end()));
    sortInputValues();
    bumpModified();
    if (fireEvents)
        fireSaved(Kr::Event::After);
}

void CommandPreset::clearInputValues()
{
    if (!cutOff())
        m_inputValues.clear();
}

void CommandPreset::fireSaved(int timing)
{
    CommandPresetsEvent event(m_id, static_cast<Kr::Event::ETiming>(timing));
    m_owner->fire_entrySaved(&event);
}

void CommandPreset::sortInputValues()
{
    std::sort(m_inputValues.begin(), m_inputValues.end(), keyLess);
}

CommandPresetInputValues CommandPreset::inputValues(const std::vector<CommandPresetInputValues>& entries,
                                                    const std::wstring& key)
{
    CommandPresetInputValues probe;
    probe.inputKey = key;
    const auto found = std::lower_bound(entries.begin(), entries.end(), probe, keyLess);
    if (found != entries.end() && found->inputKey == key)
        return *found;
    probe.schemaVersion = -1;
    return probe;
}

bool CommandPreset::valid() const
{
    return !m_id.is_nil() && !m_displayName.empty() && !m_inputValues.empty();
}

bool CommandPreset::disabledBySchemaVer() const
{
    // A set that went has no version to compare with, nor adaptors to ask.
    if (m_newerFormat || setGone())
        return m_newerFormat;
    if (m_owner->commandInputsSchemaVersion() < m_loadedSchemaVersion)
        return true;
    // Each question reaches the set's adaptors, which may give the preset new values, remove it or
    // take the set back: the questions are of the entries it held, and end once it is no longer its
    // set's.
    std::vector<std::pair<std::wstring, std::int32_t>> held;
    held.reserve(m_inputValues.size());
    for (const CommandPresetInputValues& entry : m_inputValues)
        held.emplace_back(entry.inputKey, entry.schemaVersion);
    const Call call(*this);
    const Call set(*m_owner);
    for (const auto& [key, version] : held) {
        if (m_owner->preset(m_id) != this)
            return false;
        const std::int32_t current = m_owner->commandInputValuesSchemaVersion(key);
        if (current != -1 && current < version)
            return true;
    }
    return false;
}

CommandPresetDisplayInfo CommandPreset::queryDisplayInfo() const
{
    if (setGone())
        return {};
    return m_owner->queryPresetDisplayInfo(m_id);
}

CommandPreset::Owned CommandPreset::load(CommandPresets* owner, const Kr::JSONRef& record)
{
    int version = 0;
    if (!record["ver"].get(version))
        return nullptr;
    const auto id = CommandPresetsUtils::uuidFromJSON(record["id"]);
    if (!id || id->is_nil())
        return nullptr;
    std::wstring name;
    if (*id == CommandPresets::lastUsedValuesPresetId())
        name = CommandPresets::lastUsedValuesDisplayName();
    else if (!record["name"].get(name))
        return nullptr;
    bool readOnly = false;
    if (!record["readonly"].get(readOnly))
        readOnly = false;

    auto preset = make(owner, *id, name, true, readOnly);
    if (!preset)
        return nullptr;
    preset->m_newerFormat = version > 0;
    preset->m_created = preset->m_modified = 0;
    readTimestamp(record["created"], preset->m_created);
    readTimestamp(record["modified"], preset->m_modified);
    readTimestamp(record["applied"], preset->m_applied);
    int schemaVersion = 0;
    if (record["commandInputsSchemaVer"].get(schemaVersion))
        preset->m_loadedSchemaVersion = schemaVersion;

    // A newer record keeps its values to itself; only its name and times are shown.
    if (version == 0 && !preset->disabledBySchemaVer() && record["Inputs"].isArray()) {
        for (const Kr::JSONRef entry : record["Inputs"]) {
            CommandPresetInputValues values;
            int entryVersion = 0;
            if (entry["ver"].get(entryVersion))
                values.schemaVersion = entryVersion;
            const Kr::JSONRef stored = entry["Values"];
            if (!entry["id"].get(values.inputKey) || !stored.isValid())
                continue;
            for (const Kr::JSONRef element : stored)
                if (auto value = presetValueFromJSON(element))
                    values.values.push_back(std::move(*value));
            if (!values.values.empty())
                preset->m_inputValues.push_back(std::move(values));
        }
    }
    preset->sortInputValues();
    preset->m_changes = 0;
    preset->m_inFile = true;
    return preset;
}

void CommandPreset::save(Kr::JSONRef record, bool found, bool snapshot, bool inputs)
{
    if (!snapshot) {
        if (!m_persistent)
            return;
        if (disabledBySchemaVer() && m_id != CommandPresets::lastUsedValuesPresetId())
            return;
        // A clean preset leaves the record the file holds, which may be newer than ours, and
        // takes what other instances wrote into it.
        int version = -1;
        const bool current = found && record["ver"].get(version) && version == 0;
        if (found && m_changes == 0) {
            m_inFile = true;
            if (current)
                adoptRecord(record);
            return;
        }
        if (current && m_changes != eWhole) {
            savePart(record, inputs);
            return;
        }
    }
    m_newerFormat = false;
    m_loadedSchemaVersion = m_owner->commandInputsSchemaVersion();
    record["ver"] = 0;
    record["id"] = Kr::HStringfromUuid(m_id);
    record["name"] = m_displayName;
    if (m_readOnly)
        record["readonly"] = true;
    if (!snapshot) {
        record["created"] = decimalText(m_created);
        record["modified"] = decimalText(m_modified);
        record["applied"] = decimalText(m_applied);
    }
    record["commandInputsSchemaVer"] = m_owner->commandInputsSchemaVersion();
    record.erase("Inputs");
    m_changes = 0;
    m_inFile = !snapshot || m_inFile;
    if (inputs || m_id == CommandPresets::commandInputsValidationPresetId())
        saveInputValues(record);
}

void CommandPreset::savePart(Kr::JSONRef record, bool inputs)
{
    if (m_changes & eNamed)
        record["name"] = m_displayName;
    if (m_changes & (eNamed | eValued))
        record["modified"] = decimalText(m_modified);
    if (m_changes & eApplied)
        record["applied"] = decimalText(m_applied);
    if ((m_changes & eValued) && (inputs || m_id == CommandPresets::commandInputsValidationPresetId())) {
        m_loadedSchemaVersion = m_owner->commandInputsSchemaVersion();
        record["commandInputsSchemaVer"] = m_loadedSchemaVersion;
        record.erase("Inputs");
        saveInputValues(record);
    }
    adoptRecord(record);
}

void CommandPreset::adoptRecord(const Kr::JSONRef& record)
{
    if (const Owned stored = load(m_owner, record))
        adopt(*stored);
    m_changes = 0;
    m_inFile = true;
}

void CommandPreset::adopt(const CommandPreset& stored)
{
    if (!(m_changes & eNamed))
        m_displayName = stored.m_displayName;
    if (!(m_changes & eValued)) {
        m_inputValues = stored.m_inputValues;
        m_loadedSchemaVersion = stored.m_loadedSchemaVersion;
        m_newerFormat = stored.m_newerFormat;
    }
    if (!(m_changes & (eNamed | eValued)))
        m_modified = stored.m_modified;
    if (!(m_changes & eApplied))
        m_applied = stored.m_applied;
    m_created = stored.m_created;
}

void CommandPreset::saveInputValues(Kr::JSONRef record) const
{
    Kr::JSONNode entries;
    entries.makeEmptyArray();
    for (const CommandPresetInputValues& values : m_inputValues) {
        Kr::JSONNode written;
        written.makeEmptyArray();
        for (const auto& [name, value] : values.values) {
            Kr::JSONNode element("{}");
            presetValueToJSON(name, value, element);
            if (element.exists("val"))
                written.push_back(element);
        }
        if (written.empty())
            continue;
        Kr::JSONRef entry = entries.push_back(Kr::JSONNode("{}"));
        if (values.schemaVersion != 0)
            entry["ver"] = values.schemaVersion;
        entry["id"] = values.inputKey;
        entry["Values"] = written;
    }
    if (!entries.empty())
        record["Inputs"] = entries;
}

} // namespace Kv
