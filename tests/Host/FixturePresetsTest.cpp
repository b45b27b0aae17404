// The installed fixture puts back the presets that a test changed, in memory and in their files.

#include "Support/HostFixture.h"

#include "Samples/ExtrudeCommand.h"

#include "presets/CommandPresetsTranscriptingWrapper.h"

#include "Foundation/Data/Uuid.h"
#include "Foundation/Files/FileUtil.h"
#include "Model/Selections/Selection.h"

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
    std::vector<std::wstring> alternatives;
    std::string text;
    Kr::FileUtil::readTextFile(OneTest::presets()->persistFile(alternatives), text);
    return text;
}

} // namespace

TEST(FixturePresetsTest, WhatATestDidToThePresetsIsGoneForTheNextTestAndFromTheFiles)
{
    boost::uuids::uuid kept;
    {
        OneTest before;
        before.start();
        kept = OneTest::presets()->newId();
        ASSERT_TRUE(Kv::CommandPresetsTranscriptingWrapper(OneTest::presets()).addPreset(kept, L"Kept"));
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
        user.sorting(sorting == Kv::eSortingName ? Kv::eSortingCreated : Kv::eSortingName);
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
    EXPECT_EQ(OneTest::presets()->preset(kept)->allInputValues().size(), 1u);
    OneTest::presets()->removePreset(kept, false);
}
