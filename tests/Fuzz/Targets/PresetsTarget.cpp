// A command's preset file, as another instance or a damaged disk leaves it: the set reads it or
// refuses it, a preset saved on top of it is written into a file that reads back to the presets the
// set holds.

#include "Targets/FuzzTarget.h"

#include "Support/PresetValuesAdaptor.h"

#include "presets/CommandPreset.h"
#include "presets/CommandPresetValueJSON.h"
#include "presets/CommandPresets.h"
#include "presets/CommandPresetsOptions.h"

#include "Foundation/Data/JSON.h"
#include "Foundation/Files/FileUtil.h"
#include "Foundation/Status.h"
#include "Foundation/TextConversion.h"

#include <boost/filesystem/operations.hpp>
#include <boost/uuid/uuid_io.hpp>

#include <functional>
#include <memory>
#include <utility>

namespace KvFuzz {

namespace {

/// The one registered set the inputs are read into, with its adaptor.
Kv::CommandPresets& presetSet()
{
    static Kv::CommandPresets& set = []() -> Kv::CommandPresets& {
        const auto id = Kv::CommandPresetsUtils::uuidFromText("0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F9");
        std::shared_ptr<Kv::CommandPresets> made = Kv::CommandPresets::make(*id, 0, false, false);
        Kv::CommandPresets& presets = *made;
        Kv::CommandPresetsOptions::get().addPresets(std::move(made));
        static const auto adaptor = KvTest::ValuesAdaptor::attach(&presets);
        return presets;
    }();
    return set;
}

std::vector<std::pair<std::string, std::wstring>> userPresets(const Kv::CommandPresets& set)
{
    std::vector<std::pair<std::string, std::wstring>> presets;
    for (const Kv::CommandPreset* preset : set.sortedUserPresets())
        presets.emplace_back(boost::uuids::to_string(preset->id()), preset->displayName());
    return presets;
}

/// The copies of damaged bytes kept beside the file, removed, so that a long run neither fills the
/// folder nor runs out of names for a copy.
std::vector<std::string> takeKeptCopies(const boost::filesystem::path& path)
{
    std::vector<std::string> kept;
    const std::string prefix = path.stem().string() + ".damaged-";
    for (const auto& entry : boost::filesystem::directory_iterator(path.parent_path())) {
        if (entry.path().filename().string().rfind(prefix, 0) != 0)
            continue;
        std::string bytes;
        check(Kr::FileUtil::readTextFile(entry.path(), bytes), "a kept copy reads");
        kept.push_back(std::move(bytes));
        Kr::FileUtil::remove(entry.path());
    }
    return kept;
}

} // namespace

void presets(std::string_view input)
{
    Kv::CommandPresets& set = presetSet();
    std::vector<std::wstring> alternatives;
    const auto path = Kr::toPath(set.persistFile(alternatives));
    check(Kr::FileUtil::writeTextFile(path, std::string(input)), "the preset file is written");

    Kr::Status status;
    set.load(status, true);
    for (const Kv::CommandPreset* preset : set.sortedUserPresets())
        set.loadPreset(preset->id(), false, {});
    // The preset saved here goes again after the run: a set that still held it would refuse the
    // next run's preset of the same name, and no later input would be saved and checked.
    const boost::uuids::uuid mine = set.newId();
    const std::unique_ptr<void, std::function<void(void*)>> removeMine(&set, [&set, mine](void*) {
        if (set.preset(mine))
            set.removePreset(mine, false);
    });
    const bool added = set.addPreset(mine, L"Mine", false, true, true, false, false);
    // A set that has not met a newer schema saves on top of text that is not JSON at all, and keeps
    // the damaged bytes beside the new file.
    if (!input.empty() && !Kr::JSONNode(input).isValid() && !set.disabledBySchemaVersion()) {
        check(added, "a preset saved on top of a damaged file is saved", input);
        check(takeKeptCopies(path) == std::vector<std::string>{std::string(input)},
              "a damaged preset file is kept beside the new one", input);
    }
    takeKeptCopies(path);
    if (!added || set.disabledBySchemaVersion())
        return;

    const auto saved = userPresets(set);
    std::string text;
    check(Kr::FileUtil::readTextFile(path, text), "the saved preset file reads");
    Kr::Status reloaded;
    check(set.load(reloaded, true), "the saved preset file loads", text);
    check(userPresets(set) == saved, "the saved preset file reads back to the presets the set held", text);
}

} // namespace KvFuzz
