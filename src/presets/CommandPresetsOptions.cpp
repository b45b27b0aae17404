#include "presets/CommandPresetsOptions.h"

#include "Common/Info/LocalizedString.h"
#include "presets/CommandPresetsUtils.h"

#include "Foundation/Data/JSON.h"
#include "Foundation/Files/FileUtil.h"
#include "Foundation/Files/PathInfo.h"
#include "Foundation/FirstThrow.h"
#include "Foundation/Status.h"
#include "Foundation/TextConversion.h"

#include <algorithm>

namespace Kv {

namespace {

constexpr const char* kRoot = "CommandPresetsOptions";
const std::string kGroupId = std::string("CommandPresets") + "-" + "Options";

} // namespace

CommandPresetsOptions& CommandPresetsOptions::get()
{
    static CommandPresetsOptions options(kGroupId, Kr::ToIString(kGroupId));
    return options;
}

CommandPresetsOptions::CommandPresetsOptions(const std::string& id, const std::wstring& name)
    : Kr::OptionGroup(id, name)
{
    machineSpecific(true);
    std::vector<std::wstring> alternatives;
    Kr::Status status;
    loadFromJSON(onPersistFile(alternatives), status);
}

CommandPresetsOptions::~CommandPresetsOptions() = default;

bool CommandPresetsOptions::addPresets(std::shared_ptr<CommandPresets> presets)
{
    if (!presets || this->presets(presets->id()))
        return false;
    m_registry.push_back(std::move(presets));
    return true;
}

bool CommandPresetsOptions::addPresets(std::unique_ptr<CommandPresets> presets)
{
    return addPresets(std::shared_ptr<CommandPresets>(std::move(presets)));
}

CommandPresets* CommandPresetsOptions::presets(const boost::uuids::uuid& id) const
{
    const auto found =
        std::find_if(m_registry.begin(), m_registry.end(), [&id](const auto& set) { return set->id() == id; });
    return found == m_registry.end() ? nullptr : found->get();
}

void CommandPresetsOptions::removePresets(const CommandPresets* presets)
{
    const auto found =
        std::find_if(m_registry.begin(), m_registry.end(), [presets](const auto& set) { return set.get() == presets; });
    if (found != m_registry.end())
        m_registry.erase(found);
}

void CommandPresetsOptions::sorting(ECommandPresetsSorting value)
{
    const auto transaction = CommandPresetsUtils::CommandPresetsTransactionWrapper::get(true);
    if (value == m_sorting)
        return;
    m_sorting = value;
    markDirty();
    // A set's handler may register another set, which hears nothing of this change, or take one
    // back, which destroys it: the sets registered now are kept until each was told. One that throws
    // keeps no other set from hearing of the new order; the first throw goes on once each was told.
    Lifetime::Walk<CommandPresets> walk;
    walk.reserve(m_registry.size());
    for (const auto& set : m_registry)
        walk.keep(set.get());
    Kr::FirstThrow thrown;
    walk.tell([value, &thrown](CommandPresets* set) {
        thrown.run([value, set] {
            CommandPresetsSortingChangeEvent event(value);
            set->fire_sortingChange(&event);
        });
    });
    thrown.rethrow();
}

std::wstring CommandPresetsOptions::onPersistFile(std::vector<std::wstring>&)
{
    return Kr::toWidePath(Kr::PathInfo::optionsDirectory(true) / Kr::toPath(Kr::ToIString(id()) + L".json"));
}

void CommandPresetsOptions::onReset(Kr::Status&, bool)
{
    m_sorting = eSortingName;
}

void CommandPresetsOptions::onOptionsReloaded(bool, const std::wstring&, Kr::Status&)
{
    Kr::Status status;
    std::vector<std::wstring> alternatives;
    const std::wstring file = persistFile(alternatives);
    if (onLoad(file, status))
        return;
    for (const std::wstring& alternative : alternatives) {
        status.clear();
        if (onLoad(alternative, status))
            return;
    }
}

bool CommandPresetsOptions::loadFromJSON(const std::wstring& path, Kr::Status& status)
{
    if (m_disabledBySchemaVersion)
        return true;
    const auto file = CommandPresetsUtils::procSafeReadVersionedFile(path, kRoot, status);
    if (!file)
        return false;
    if (file->version > 0) {
        m_disabledBySchemaVersion = true;
    } else if (file->version == 0) {
        int sorting = 0;
        if (file->root["sorting"].get(sorting))
            m_sorting = sorting;
    }
    m_dirty = false;
    return true;
}

bool CommandPresetsOptions::saveToJSON(const std::wstring& path, Kr::Status& status)
{
    if (m_disabledBySchemaVersion)
        return true;
    const auto edit = CommandPresetsUtils::procSafeEditTextFile(path, status, [this](const std::string& text) {
        CommandPresetsUtils::VersionedFileEdit file(text, kRoot);
        if (file.damaged())
            markDirty();
        if (file.newerSchema()) {
            m_disabledBySchemaVersion = true;
            return std::optional<CommandPresetsUtils::EditedText>();
        }
        if (!m_dirty)
            return std::optional<CommandPresetsUtils::EditedText>();
        file.root()["sorting"] = static_cast<int>(m_sorting);
        return std::optional<CommandPresetsUtils::EditedText>(file.edited());
    });
    switch (edit) {
    case CommandPresetsUtils::FileEdit::Written: m_dirty = false; return true;
    case CommandPresetsUtils::FileEdit::Unchanged: return true;
    case CommandPresetsUtils::FileEdit::WriteFailed:
    case CommandPresetsUtils::FileEdit::ReadFailed:
        // The group stays dirty, so that the next save tries again.
        reportFailedSave(path, status);
        return false;
    }
    return false;
}

void CommandPresetsOptions::reportFailedSave(const std::wstring& path, Kr::Status& status) const
{
    status.add(Kr::StatusCode::makeError(localizedString("CommandPresetsOptionsFailedToSave",
                                                         "Failed to save command presets options JSON file %1%.", path),
                                         "CommandPresetsOptions: Cannot save JSON file."));
}

} // namespace Kv
