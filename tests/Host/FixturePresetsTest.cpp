// The installed fixture puts back the presets that a test changed, in memory and in their files.

#include "Support/HostFixture.h"

#include "Samples/ExtrudeCommand.h"

#include "presets/CommandPresetsTranscriptingWrapper.h"

#include "Foundation/Data/Uuid.h"
#include "Foundation/Files/FileUtil.h"
#include "Foundation/Status.h"
#include "Model/Selections/Selection.h"

#include <array>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace {

/// One test of a whole run, made and gone with the value.
class OneTest final : public KvTest::HostTest {
public:
    using KvTest::HostTest::keepPresets;
    using KvTest::HostTest::run;

    static Kv::CommandPresets* presets() { return Kv::CommandPresets::get(KvHost::ExtrudeSample::presetsId()); }

    /// The sample extrusion, picked and 7 mm long.
    void start()
    {
        run(L"Commands.Start ExtrudeCommand");
        run(L"Commands.SetSelections Profile \"Design/Plate:1\" (0,0,5)");
        run(L"Commands.SetDouble Distance 0 (7 mm) ()");
    }

private:
    // GoogleTest leaves this pure virtual; an empty body lets a test make the fixture by hand. The
    // framework does not run such an object, so SetUp() and TearDown() are not called for it, and
    // what it keeps and puts back hangs on its constructor and destructor.
    void TestBody() override {}
};

std::vector<std::wstring> names()
{
    std::vector<std::wstring> names;
    for (const Kv::CommandPreset* preset : OneTest::presets()->sortedUserPresets())
        names.push_back(preset->displayName());
    return names;
}

std::string fileText()
{
    // Demanded by persistFile() and not used further. The file is read anew on every call, so the
    // text is what is on disk now.
    std::vector<std::wstring> alternatives;
    std::string text;
    Kr::FileUtil::readTextFile(OneTest::presets()->persistFile(alternatives), text);
    return text;
}

/// The created, modified and applied times of the preset.
std::array<std::uint64_t, 3> times(const boost::uuids::uuid& id)
{
    // An unknown id gives three zeros, so a comparison with expected times fails instead of
    // reading through null.
    const Kv::CommandPreset* preset = OneTest::presets()->preset(id);
    return preset ? std::array{preset->created(), preset->modified(), preset->applied()}
                  : std::array<std::uint64_t, 3>{};
}

/// Where the text of the preset's record gives KEY's time: the position and the length of its digits.
std::pair<std::size_t, std::size_t> stamp(const std::string& text, const boost::uuids::uuid& id, const std::string& key)
{
    // The times follow the record's id and come before its inputs.
    const std::size_t record = text.find('"' + Kr::HStringfromUuid(id) + '"');
    const std::string named = '"' + key + "\": \"";
    // The search starts at the record's id, so the same key in an earlier record is not taken. An
    // id that is not found carries npos through to the test below.
    const std::size_t at = record == std::string::npos ? record : text.find(named, record);
    if (at == std::string::npos)
        return {std::string::npos, 0};
    // For "created": "1000" this is the position of the 1, and the length up to the closing quote
    // is 4.
    const std::size_t digits = at + named.size();
    return {digits, text.find('"', digits) - digits};
}

/// KEY's time as the file's record of the preset gives it; empty when it gives none.
std::string fileStamp(const boost::uuids::uuid& id, const std::string& key)
{
    const std::string text = fileText();
    const auto [at, length] = stamp(text, id, key);
    return at == std::string::npos ? std::string() : text.substr(at, length);
}

} // namespace

TEST(FixturePresetsTest, WhatATestDidToThePresetsIsGoneForTheNextTestAndFromTheFiles)
{
    // Outlives the blocks, because each block stands for a test of its own and all of them deal
    // with this one preset.
    boost::uuids::uuid kept;
    {
        OneTest before;
        before.start();
        kept = OneTest::presets()->newId();
        ASSERT_TRUE(Kv::CommandPresetsTranscriptingWrapper(OneTest::presets()).addPreset(kept, L"Kept"));
        // Makes the presets as they now are the state to go back to. Without it, the end of this
        // block would take Kept away again.
        before.keepPresets();
    }
    const std::vector<std::wstring> found = names();
    const boost::uuids::uuid defaultPreset = OneTest::presets()->defaultPresetId();
    const Kv::ECommandPresetsSorting sorting = Kv::CommandPresets::sorting();
    ASSERT_EQ(found, std::vector<std::wstring>{L"Kept"});

    {
        OneTest changing;
        changing.start();
        Kv::CommandPresetsTranscriptingWrapper user(OneTest::presets());
        const boost::uuids::uuid deep = OneTest::presets()->newId();
        ASSERT_TRUE(user.addPreset(deep, L"Deep"));
        ASSERT_TRUE(user.defaultPresetId(deep));
        ASSERT_TRUE(user.renamePreset(kept, L"Renamed"));
        // Picks whichever order is not in force, so the setting really changes whatever it was
        // before.
        user.sorting(sorting == Kv::eSortingName ? Kv::eSortingCreated : Kv::eSortingName);
        // These two checks show that the changes took effect in memory and in the file; otherwise
        // the checks after the block could pass with nothing having been put back.
        ASSERT_NE(names(), found);
        ASSERT_NE(fileText().find("Deep"), std::string::npos);
    }
    EXPECT_EQ(names(), found);
    EXPECT_EQ(OneTest::presets()->defaultPresetId(), defaultPreset);
    EXPECT_EQ(Kv::CommandPresets::sorting(), sorting);
    EXPECT_EQ(fileText().find("Deep"), std::string::npos) << fileText();
    EXPECT_NE(fileText().find("Kept"), std::string::npos) << fileText();

    {
        OneTest removing;
        ASSERT_TRUE(OneTest::presets()->removePreset(kept, true));
        ASSERT_TRUE(names().empty());
    }
    EXPECT_EQ(names(), found);
    ASSERT_NE(OneTest::presets()->preset(kept), nullptr);
    // The preset must come back with its stored input value, not merely with its name and id.
    EXPECT_EQ(OneTest::presets()->preset(kept)->allInputValues().size(), 1u);
    // Kept was made part of the state that fixtures put back, so the test removes it itself at its
    // end.
    OneTest::presets()->removePreset(kept, false);
}

TEST(FixturePresetsTest, APresetPutBackKeepsTheTimesItHadInMemoryAndInItsFile)
{
    // A preset read with times long past, so that what a test stamps now shows.
    const std::array<std::uint64_t, 3> past{1000, 2000, 3000};
    // The order is the one that times() uses, so index i means the same time in the keys, the
    // numbers and the texts.
    const std::array<std::string, 3> keys{"created", "modified", "applied"};
    const auto filed = [&keys](const boost::uuids::uuid& id) {
        return std::array{fileStamp(id, keys[0]), fileStamp(id, keys[1]), fileStamp(id, keys[2])};
    };
    const std::array<std::string, 3> pastText{"1000", "2000", "3000"};
    boost::uuids::uuid kept;
    {
        OneTest before;
        before.start();
        kept = OneTest::presets()->newId();
        ASSERT_TRUE(Kv::CommandPresetsTranscriptingWrapper(OneTest::presets()).addPreset(kept, L"Kept"));
        std::string text = fileText();
        // The text was read beforehand and still holds the record. With the preset gone from
        // memory, the times seen after loading can only come from the edited file.
        ASSERT_TRUE(OneTest::presets()->removePreset(kept, false));
        for (std::size_t i = 0; i < keys.size(); ++i) {
            // Looked up afresh for each key, since replacing a stamp by one of another length
            // shifts all that follows it.
            const auto [at, length] = stamp(text, kept, keys[i]);
            ASSERT_NE(at, std::string::npos) << text;
            text.replace(at, length, pastText[i]);
        }
        std::vector<std::wstring> alternatives;
        // The unnamed stream closes with this statement, so the whole text is on disk before
        // load() reads it.
        std::ofstream(Kr::toUtf8(OneTest::presets()->persistFile(alternatives)), std::ios::binary) << text;
        Kr::Status status;
        ASSERT_TRUE(OneTest::presets()->load(status));
        ASSERT_EQ(times(kept), past);
        before.keepPresets();
    }

    {
        OneTest renaming;
        ASSERT_TRUE(Kv::CommandPresetsTranscriptingWrapper(OneTest::presets()).renamePreset(kept, L"Renamed"));
        // The rename and this call touch the preset in different ways, so that putting it back has
        // more than its name to restore.
        OneTest::presets()->preset(kept)->bumpApplied();
        ASSERT_NE(times(kept), past);
    }
    EXPECT_EQ(times(kept), past);
    EXPECT_EQ(filed(kept), pastText) << fileText();

    {
        OneTest removing;
        ASSERT_TRUE(OneTest::presets()->removePreset(kept, true));
    }
    // Here the preset was removed altogether, so it had to be made again; even then it must carry
    // the old times and not those of its making.
    EXPECT_EQ(times(kept), past);
    EXPECT_EQ(filed(kept), pastText) << fileText();
    OneTest::presets()->removePreset(kept, false);
}
