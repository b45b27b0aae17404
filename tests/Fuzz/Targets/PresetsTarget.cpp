// A command's preset file, as another instance or a damaged disk leaves it: the set reads it or
// refuses it, a preset saved on top of it is written into a file that reads back to the presets the
// set holds.

#include "Targets/FuzzTarget.h"

#include "Support/PresetValuesAdaptor.h"

#include "presets/CommandPreset.h"
#include "presets/CommandPresetValueJSON.h"
#include "presets/CommandPresets.h"
#include "presets/CommandPresetsOptions.h"

#include "Foundation/Files/FileUtil.h"
#include "Foundation/Status.h"
#include "Foundation/TextConversion.h"

#include <boost/uuid/uuid_io.hpp>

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
    if (!set.addPreset(set.newId(), L"Mine", false, true, true, false, false) || set.disabledBySchemaVersion())
        return;

    const auto saved = userPresets(set);
    std::string text;
    check(Kr::FileUtil::readTextFile(path, text), "the saved preset file reads");
    Kr::Status reloaded;
    check(set.load(reloaded, true), "the saved preset file loads", text);
    check(userPresets(set) == saved, "the saved preset file reads back to the presets the set held", text);
}

} // namespace KvFuzz
