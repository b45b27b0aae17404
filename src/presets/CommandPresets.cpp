#include "presets/CommandPresets.h"

#include "Common/Info/LocalizedString.h"
#include "Notifications/Message.h"
#include "Notifications/MessageManager.h"
#include "presets/CommandPresetValueJSON.h"
#include "presets/CommandPresetsInputsAdaptor.h"
#include "presets/CommandPresetsOptions.h"
#include "presets/CommandPresetsUtils.h"
#include "presets/PresetRefusal.h"

#include "Foundation/Data/Uuid.h"
#include "Foundation/Status.h"
#include "Foundation/Text/StringTable.h"
#include "Foundation/Text/Transcript.h"

#include <algorithm>
#include <cwctype>
#include <locale>

namespace Kv {

namespace {

using Transaction = CommandPresetsUtils::CommandPresetsTransactionWrapper;

boost::uuids::uuid uuidOf(const char* text)
{
    return *CommandPresetsUtils::uuidFromText(text);
}

std::wstring lowerCase(const std::wstring& text)
{
    std::wstring lowered = text;
    const std::locale global;
    for (wchar_t& c : lowered)
        c = std::tolower(c, global);
    return lowered;
}

} // namespace

const boost::uuids::uuid& CommandPresets::defaultValuesPresetId()
{
    static const boost::uuids::uuid id = uuidOf("98776EFA-B82A-459B-919B-A389278194F1");
    return id;
}

const boost::uuids::uuid& CommandPresets::lastUsedValuesPresetId()
{
    static const boost::uuids::uuid id = uuidOf("9C6A0A93-0403-455F-8A9B-7AEFA67F47EC");
    return id;
}

const boost::uuids::uuid& CommandPresets::featureValuesPresetId()
{
    static const boost::uuids::uuid id = uuidOf("66B40330-B5DB-47B2-985E-D2BE77721BB9");
    return id;
}

const boost::uuids::uuid& CommandPresets::commandInputsValidationPresetId()
{
    static const boost::uuids::uuid id = uuidOf("5DAC5134-3D9A-4F61-86F7-5080F0932EF9");
    return id;
}

const std::wstring& CommandPresets::defaultValuesDisplayName()
{
    static const std::wstring name = localizedString("TalvexDefault", "Talvex Default");
    return name;
}

const std::wstring& CommandPresets::lastUsedValuesDisplayName()
{
    static const std::wstring name = localizedString("LastUsed", "Last Used");
    return name;
}

const std::wstring& CommandPresets::featureValuesDisplayName()
{
    static const std::wstring name = localizedString("FeatureValues", "Feature Values");
    return name;
}

const std::wstring& CommandPresets::commandInputsValidationPresetDisplayName()
{
    static const std::wstring name = L"Command Input Validation";
    return name;
}

bool CommandPresets::isReservedId(const boost::uuids::uuid& id)
{
    return id == defaultValuesPresetId() || id == lastUsedValuesPresetId() || id == featureValuesPresetId()
        || id == commandInputsValidationPresetId();
}

bool CommandPresets::isReservedDisplayName(const std::wstring& name)
{
    return name == defaultValuesDisplayName() || name == lastUsedValuesDisplayName()
        || name == featureValuesDisplayName() || name == commandInputsValidationPresetDisplayName();
}

CommandPresets::CommandPresets(const boost::uuids::uuid& id, std::int32_t commandInputsSchemaVersion,
                               bool captureDisabledInputs, bool captureInvisibleInputs)
    : Kr::OptionGroup("CommandPresets-" + Kr::HStringfromUuid(id), L"CommandPresets-" + Kr::fromUuid(id))
    , m_id(id)
    , m_loadedPresetId()
    , m_defaultPresetId(defaultValuesPresetId())
    , m_commandInputsSchemaVersion(commandInputsSchemaVersion)
    , m_captureDisabledInputs(captureDisabledInputs)
    , m_captureInvisibleInputs(captureInvisibleInputs)
{
    machineSpecific(true);
    Kr::SkelvaneEventSource::get().subscribe(this);
}

CommandPresets::~CommandPresets() = default;

bool CommandPresets::onRetire(bool)
{
    endDeliveries();
    // Adaptors may outlive the set (their input set keeps them); they must not reach it then.
    for (const auto& held : m_adaptors)
        if (const auto adaptor = held.lock())
            adaptor->m_presets = nullptr;
    return true;
}

std::unique_ptr<CommandPresets> CommandPresets::make(const boost::uuids::uuid& id,
                                                     std::int32_t commandInputsSchemaVersion,
                                                     bool captureDisabledInputs, bool captureInvisibleInputs)
{
    if (id.is_nil() || CommandPresetsOptions::get().presets(id))
        return nullptr;
    std::unique_ptr<CommandPresets> set(
        new CommandPresets(id, commandInputsSchemaVersion, captureDisabledInputs, captureInvisibleInputs));
    std::vector<std::wstring> alternatives;
    const std::wstring path = set->persistFile(alternatives);
    Kr::Status status;
    if (!set->onLoad(path, status))
        for (const std::wstring& alternative : alternatives) {
            status.clear();
            if (set->onLoad(alternative, status)) {
                set->markDirty();
                break;
            }
        }
    if (!status.isOk()) {
        // A half-read file never shows; its records stay in the file, since a save removes only
        // the presets removed here.
        set.reset();
        set.reset(new CommandPresets(id, commandInputsSchemaVersion, captureDisabledInputs, captureInvisibleInputs));
    }
    return set;
}

CommandPresets* CommandPresets::get(const boost::uuids::uuid& id)
{
    return CommandPresetsOptions::get().presets(id);
}

void CommandPresets::sorting(ECommandPresetsSorting value)
{
    CommandPresetsOptions::get().sorting(value);
}

ECommandPresetsSorting CommandPresets::sorting()
{
    return CommandPresetsOptions::get().sorting();
}

CommandPreset* CommandPresets::preset(const boost::uuids::uuid& id) const
{
    const auto found = std::find_if(m_presets.begin(), m_presets.end(), [&id](const auto& p) { return p->id() == id; });
    return found == m_presets.end() ? nullptr : found->get();
}

CommandPreset* CommandPresets::preset(const std::wstring& name) const
{
    const auto found =
        std::find_if(m_presets.begin(), m_presets.end(), [&name](const auto& p) { return p->displayName() == name; });
    return found == m_presets.end() ? nullptr : found->get();
}

std::vector<CommandPreset*> CommandPresets::presets(const Filter& filter) const
{
    std::vector<CommandPreset*> accepted;
    for (const auto& p : m_presets)
        if (!filter || filter(p.get()))
            accepted.push_back(p.get());
    return accepted;
}

std::vector<CommandPreset*> CommandPresets::sortedUserPresets() const
{
    const ECommandPresetsSorting order = sorting();
    std::vector<CommandPreset*> sorted;
    for (const auto& p : m_presets)
        sorted.push_back(p.get());
    switch (order) {
    case eSortingName: {
        std::vector<std::pair<std::wstring, CommandPreset*>> keyed;
        for (CommandPreset* p : sorted)
            keyed.emplace_back(lowerCase(p->displayName()), p);
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::transform(keyed.begin(), keyed.end(), sorted.begin(), [](const auto& k) { return k.second; });
        break;
    }
    case eSortingCreated:
        std::stable_sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->created() < b->created(); });
        break;
    case eSortingModified:
        std::stable_sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->modified() < b->modified(); });
        break;
    case eSortingApplied:
        std::stable_sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->applied() < b->applied(); });
        break;
    default: return {};
    }
    std::erase_if(sorted, [](const CommandPreset* p) { return isReservedId(p->id()) || p->readOnly(); });
    return sorted;
}

bool CommandPresets::addPreset(const boost::uuids::uuid& id, const std::wstring& name, bool readOnly, bool persistent,
                               bool save, bool load, bool overwrite, Kr::Status* status)
{
    // A set that went, kept by a call further out, changes nothing more.
    if (destroyed())
        return false;
    const auto transaction = Transaction::get(true);
    // A listener may take the set back, which tells nothing more, and the operation answers false.
    const Call call(*this);
    const auto refuse = [status](std::wstring why, const char* code) {
        if (status)
            status->addError(std::move(why), code);
        return false;
    };
    if (id.is_nil())
        return refuse(localizedString("CommandPresetsNilId", "A preset cannot be added without an id."),
                      "CommandPresets: Nil preset id.");
    CommandPreset* existing = preset(id);
    if (const CommandPreset* named = preset(name); existing != named) {
        if (named)
            return refuse(localizedString("CommandPresetsNameTaken",
                                          "The preset cannot be added: another preset is named %1%.", name),
                          "CommandPresets: Name taken.");
        return refuse(localizedString("CommandPresetsIdNamedOtherwise",
                                      "The preset cannot be added as %1%: its id names the preset %2%.", name,
                                      existing->displayName()),
                      "CommandPresets: Id named otherwise.");
    }
    if (existing && !overwrite)
        return true;
    if (existing && !save) {
        existing->clearInputValues();
    } else if (!existing) {
        m_presets.push_back(entryOf(CommandPreset::make(this, id, name, persistent, readOnly)));
        std::erase(m_removedIds, id);
        markDirty();
        CommandPresetsEvent event(id, Kr::Event::Default);
        fire_entryAdded(&event);
    }
    // The save replaces the values; a preset that holds some keeps them when nobody can capture.
    if (save && !savePreset(id, false))
        return false;
    if (load)
        return loadPreset(id, false, {});
    return call.lives();
}

bool CommandPresets::removePreset(boost::uuids::uuid id, bool fireEvents)
{
    // A set that went, kept by a call further out, changes nothing more, though it tells nobody.
    CommandPreset* removed = destroyed() ? nullptr : preset(id);
    if (!removed)
        return false;
    const auto transaction = Transaction::get(true);
    // A listener may take the set back, which ends the removal; or remove the same preset: that
    // removal ends it and tells it done, and this one stops. The coming removal was told already,
    // so that the listener's own is not told again.
    const Call set(*this);
    const Call call(*removed);
    if (fireEvents && !removed->m_removalTold) {
        removed->m_removalTold = true;
        CommandPresetsEvent before(id, Kr::Event::Before);
        try {
            fire_entryRemoved(&before);
        } catch (...) {
            // A throw keeps the preset: a later removal of it is told coming again.
            if (call.lives())
                removed->m_removalTold = false;
            throw;
        }
        if (!set.lives())
            return false;
        if (!call.lives())
            return true;
    }
    erasePresets([removed](const CommandPreset& p) { return &p == removed; });
    markDirty();
    if (fireEvents) {
        CommandPresetsEvent after(id, Kr::Event::After);
        fire_entryRemoved(&after);
    }
    return set.lives();
}

std::shared_ptr<CommandPreset> CommandPresets::entryOf(CommandPreset::Owned preset)
{
    if (preset)
        preset->m_held = true;
    return std::shared_ptr<CommandPreset>(preset.release(), [](CommandPreset* entry) {
        if (!entry)
            return;
        entry->m_held = false;
        if (entry->destroyed())
            entry->freeWhenCallsReturn();
        else
            entry->destroy();
    });
}

void CommandPresets::letGoOf(const CommandPreset& gone)
{
    // A preset its entry holds is in the list: the entry's deleter lets go of the mark before it
    // destroys the preset, and a copy of a preset is held by no entry.
    const auto found =
        std::find_if(m_presets.begin(), m_presets.end(), [&gone](const auto& p) { return p.get() == &gone; });
    const std::shared_ptr<CommandPreset> entry = std::move(*found);
    m_presets.erase(found);
    // A set that went, kept by a call further out, writes nothing more.
    if (!destroyed()) {
        if (gone.persistent())
            m_removedIds.push_back(gone.id());
        markDirty();
    }
}

void CommandPresets::erasePresets(const std::function<bool(const CommandPreset&)>& which)
{
    std::erase_if(m_presets, [&](const std::shared_ptr<CommandPreset>& p) {
        if (!which(*p))
            return false;
        if (p->persistent())
            m_removedIds.push_back(p->id());
        return true;
    });
}

bool CommandPresets::renamePreset(const boost::uuids::uuid& id, const std::wstring& name)
{
    const auto transaction = Transaction::get(true);
    const Call call(*this);
    CommandPreset* renamed = preset(id);
    if (!renamed || renameRefused(*renamed, name))
        return false;
    renamed->displayName(name);
    return call.lives();
}

bool CommandPresets::renameRefused(const CommandPreset& preset, const std::wstring& name) const
{
    return name.empty() || preset.readOnly() || this->preset(name);
}

bool CommandPresets::savePreset(const boost::uuids::uuid& id, bool makeLoaded)
{
    const auto transaction = Transaction::get(true);
    CommandPreset* saved = preset(id);
    if (!saved)
        return false;
    const auto serving = [this] {
        std::vector<std::shared_ptr<CommandPresetsAdaptor>> live;
        for (const auto& adaptor : m_adaptors)
            if (auto held = adaptor.lock(); held && held->serves())
                live.push_back(std::move(held));
        return live;
    };
    // An adaptor asked whether it serves, or a listener, may take the set back, remove the preset, or
    // end the command whose inputs would be captured: the save stops, with nothing saved.
    const Call set(*this);
    const Call call(*saved);
    // Clearing first would erase the stored values with nobody to capture new ones.
    const bool captured = !serving().empty();
    if (!call.lives() || (!captured && !saved->allInputValues().empty()))
        return false;
    CommandPresetsEvent before(id, Kr::Event::Before);
    fire_entrySaved(&before);
    if (!set.lives() || !call.lives())
        return false;
    const auto live = serving();
    if (captured && live.empty())
        return false;
    // An adaptor whose consumer went as it captured (an input's own saving ended the command) took
    // nothing: the save stops there, and the preset keeps the values it held.
    // So does one that throws as it captures, and the throw goes on.
    const std::vector<CommandPresetInputValues> held = saved->allInputValues();
    bool cutShort = false;
    saved->clearInputValues();
    try {
        for (const auto& adaptor : live)
            if (!cutShort && adaptor->serves() && set.lives() && call.lives() && holds(*adaptor))
                cutShort = !adaptor->savePresetValues(id) && !adaptor->serves();
    } catch (...) {
        if (set.lives() && call.lives())
            saved->m_inputValues = held;
        throw;
    }
    // What an adaptor tells its listeners may remove the preset, or take the set back, too.
    if (!set.lives() || !call.lives())
        return false;
    if (cutShort) {
        saved->m_inputValues = held;
        return false;
    }
    saved->bumpModified();
    if (makeLoaded)
        m_loadedPresetId = id;
    CommandPresetsEvent after(id, Kr::Event::After);
    fire_entrySaved(&after);
    return set.lives();
}

bool CommandPresets::loadPreset(const boost::uuids::uuid& id, bool apply, const std::vector<std::wstring>& keys)
{
    const CommandPreset* loaded = preset(id);
    if (!loaded)
        return false;
    // A listener, or one that an adaptor's inputs tell, may take the set back: the load ends there. A
    // listener of the coming load may remove the preset: nothing is loaded then, and nobody hears that
    // it was. A preset removed as it is applied is applied as the load found it.
    const Call call(*this);
    const Call kept(*loaded);
    CommandPresetsLoadPresetEvent before(id, m_commandInputsSchemaVersion, Kr::Event::Before);
    fire_entryLoaded(&before);
    if (!call.lives() || !kept.lives())
        return false;
    m_loadedPresetId = id;
    if (apply) {
        Kr::DisableNestedTranscriptTrigger quiet;
        forEachAdaptor([&](CommandPresetsAdaptor& adaptor) {
            adaptor.loadPresetValues(id, keys);
            return true;
        });
    }
    CommandPresetsLoadPresetEvent after(id, m_commandInputsSchemaVersion, Kr::Event::After);
    fire_entryLoaded(&after);
    return call.lives();
}

std::wstring CommandPresets::refusalByInputs(const CommandPreset& chosen) const
{
    std::wstring refused;
    bool judged = false;
    forEachAdaptor([&](CommandPresetsAdaptor& adaptor) {
        if (auto* inputs = dynamic_cast<CommandPresetsInputsAdaptor*>(&adaptor)) {
            judged = true;
            refused = presetRefusal(chosen, inputs->inputSet());
        }
        return refused.empty();
    });
    return judged ? refused : presetRefusal(chosen, nullptr);
}

bool CommandPresets::loadDefaultPreset()
{
    // An adaptor asked as the default is judged, or a listener of the warning, may take the set back:
    // the start ends there, applying nothing and warning of nothing, as for a set that went before
    // and that a call further out keeps.
    const Call call(*this);
    // The preset judged: what a listener of the warning makes of the default since (another
    // chosen, this one removed) leaves the start as it was judged.
    const boost::uuids::uuid chosenId = m_defaultPresetId;
    const CommandPreset* chosen = preset(chosenId);
    // Judged as the user's own load of it is: nothing of a preset that the inputs refuse is applied,
    // and the user, who did not ask for it this time, is told why. The adaptors asked meanwhile may
    // remove it: the start then goes on as where it is not there.
    const MaybeCall kept(chosen);
    const std::wstring refused = chosen ? refusalByInputs(*chosen) : std::wstring();
    if (!call.lives())
        return false;
    if (chosen && preset(chosenId) == chosen) {
        if (refused.empty())
            return loadPreset(chosenId, true, {});
        MessageManager::get().addMessage(Message::make(
            localizedString("DefaultPresetRefused", "%1%. It is not applied; the command starts without it.", refused),
            defaultPresetRefusedKey, Message::Severity::Warning,
            localizedString("DefaultPresetRefusedTitle", "Default preset not applied"), Message::MaxImportance,
            Message::Sensitivity::Separate, {}, nullptr));
        if (chosenId == defaultValuesPresetId())
            return false;
    }
    return loadPreset(defaultValuesPresetId(), true, {});
}

bool CommandPresets::defaultPresetId(const boost::uuids::uuid& id)
{
    if (destroyed() || (!isReservedId(id) && !preset(id)))
        return false;
    const auto transaction = Transaction::get(true);
    const Call call(*this);
    m_defaultPresetId = id;
    m_defaultChosen = true;
    markDirty();
    CommandPresetsEvent event(id, Kr::Event::Default);
    fire_defaultEntryChange(&event);
    return call.lives();
}

bool CommandPresets::resetValue(const std::wstring& key)
{
    bool reset = false;
    forEachAdaptor([&](CommandPresetsAdaptor& adaptor) {
        reset = adaptor.resetValue(key);
        return !reset;
    });
    return reset;
}

void CommandPresets::clear(const Filter& filter)
{
    if (destroyed())
        return;
    const auto transaction = Transaction::get(true);
    bool persistentGone = false;
    erasePresets([&](const CommandPreset& p) {
        const bool gone = !filter || filter(&p);
        persistentGone |= gone && p.persistent();
        return gone;
    });
    if (persistentGone)
        markDirty();
}

void CommandPresets::addAdaptor(std::weak_ptr<CommandPresetsAdaptor> adaptor)
{
    // Made of the set as it waits to be freed, the adaptor must not reach it after.
    if (destroyed()) {
        if (const auto made = adaptor.lock(); made && made->m_presets == this)
            made->m_presets = nullptr;
        return;
    }
    m_adaptors.push_back(std::move(adaptor));
}

void CommandPresets::removeAdaptor(const CommandPresetsAdaptor* adaptor)
{
    std::erase_if(m_adaptors, [adaptor](const std::weak_ptr<CommandPresetsAdaptor>& held) {
        const auto live = held.lock();
        return !live || live.get() == adaptor;
    });
}

bool CommandPresets::holds(const CommandPresetsAdaptor& adaptor) const
{
    return std::any_of(
        m_adaptors.begin(), m_adaptors.end(),
        [&adaptor](const std::weak_ptr<CommandPresetsAdaptor>& held) { return held.lock().get() == &adaptor; });
}

void CommandPresets::forEachAdaptor(const std::function<bool(CommandPresetsAdaptor&)>& visit) const
{
    // A snapshot: an adaptor may add or remove adaptors while it is called, and one the set let go
    // of meanwhile is told nothing more. What one tells may take the set back: the walk tells no
    // adaptor after it, and a set that went tells none.
    const Call call(*this);
    const auto adaptors = m_adaptors;
    for (const auto& held : adaptors) {
        if (!call.lives())
            return;
        if (const auto adaptor = held.lock(); adaptor && holds(*adaptor))
            if (!visit(*adaptor))
                return;
    }
}

bool CommandPresets::loadedPresetDirty() const
{
    bool dirty = false;
    forEachAdaptor([&](CommandPresetsAdaptor& adaptor) {
        dirty = adaptor.loadedPresetValuesDirty();
        return !dirty;
    });
    return dirty;
}

void CommandPresets::notifyLoadedPresetDirty()
{
    const Call call(*this);
    CommandPresetsLoadedEntryDirtyEvent event(m_loadedPresetId, loadedPresetDirty());
    fire_loadedEntryDirtyChange(&event);
}

void CommandPresets::notifyPresetLoaded(const boost::uuids::uuid& id)
{
    forEachAdaptor([&](CommandPresetsAdaptor& adaptor) {
        adaptor.handlePostPresetLoaded(id);
        return true;
    });
}

void CommandPresets::clearCurrentPresetSessionData()
{
    forEachAdaptor([](CommandPresetsAdaptor& adaptor) {
        adaptor.clearCurrentPresetSessionData();
        return true;
    });
}

CommandPresetDisplayInfo CommandPresets::queryPresetDisplayInfo(const boost::uuids::uuid& id) const
{
    CommandPresetDisplayInfo info;
    forEachAdaptor([&](CommandPresetsAdaptor& adaptor) {
        info = adaptor.queryPresetDisplayInfo(id);
        return info.first;
    });
    return info;
}

std::int32_t CommandPresets::commandInputValuesSchemaVersion(const std::wstring& key) const
{
    std::int32_t version = -1;
    forEachAdaptor([&](CommandPresetsAdaptor& adaptor) {
        version = adaptor.commandInputValuesSchemaVersion(key);
        return version == -1;
    });
    return version;
}

bool CommandPresets::disabledBySchemaVersion() const
{
    return CommandPresetsOptions::get().disabledBySchemaVersion() || m_disabledBySchemaVersion;
}

std::wstring CommandPresets::newDisplayName() const
{
    for (int n = 1;; ++n) {
        std::wstring name = localizedString("Preset#", "Preset %1%", n);
        if (!preset(name))
            return name;
    }
}

boost::uuids::uuid CommandPresets::newId() const
{
    while (true) {
        const boost::uuids::uuid id = Kr::UuidGenerator::generateRandomUuid();
        if (!isReservedId(id) && !preset(id))
            return id;
    }
}

bool CommandPresets::onDirty()
{
    return m_dirty || !m_removedIds.empty()
        || std::any_of(m_presets.begin(), m_presets.end(), [](const auto& p) { return p->dirty(); });
}

void CommandPresets::onReset(Kr::Status&, bool)
{
    if (machineSpecific())
        defaultPresetId(defaultValuesPresetId());
}

void CommandPresets::onAuthenticated(Kr::AuthenticationEvent*)
{
    std::vector<std::wstring> alternatives;
    Kr::Status status;
    onLoad(persistFile(alternatives), status);
}

} // namespace Kv
