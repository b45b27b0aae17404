/*
 * Tests the two process-wide option groups that keep remembered input values: their names, where
 * they persist, and the option that asking an input for its recent values creates. Because such
 * options outlive a test, a file-level restorer compares each group with a snapshot taken
 * beforehand and deletes what was added.
 */
#include "Inputs/Options/RememberedValueOptionGroups.h"
#include "Foundation/Options/Option.h"
#include "Foundation/Options/OptionGroup.h"
#include "InputTestSupport.h"
#include "Support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace KvTest;

namespace {

// The two groups are the process's: each test of the program drops the values that it left
// remembered, as a new process has none.
const RestoredAfterEachTest rememberedValues{[] {
    // Both lists are captured by value when the outer lambda runs, before the test; the returned
    // lambda does its work after it.
    return [lastSet = Kv::UIRemLastSetValueOptionGroup::get()->options(),
            recent = Kv::UIMRUValueOptionGroup::get()->options()] {
        const auto dropAdded = [](Kr::OptionGroup* group, const std::vector<Kr::OptionBase*>& before) {
            // The loop walks a copy, as deleting an option changes the list of the group itself.
            for (Kr::OptionBase* option : std::vector<Kr::OptionBase*>(group->options()))
                if (std::find(before.begin(), before.end(), option) == before.end())
                    delete option;
        };
        dropAdded(Kv::UIRemLastSetValueOptionGroup::get(), lastSet);
        dropAdded(Kv::UIMRUValueOptionGroup::get(), recent);
    };
}};

} // namespace

TEST(RememberedValueOptionGroupsTest, EachGroupIsOneMachineSpecificStoreWithoutFixedOptions)
{
    Kr::OptionGroup* groups[] = {Kv::UIRemLastSetValueOptionGroup::get(), Kv::UIMRUValueOptionGroup::get()};
    EXPECT_EQ(groups[0], Kv::UIRemLastSetValueOptionGroup::get());
    EXPECT_EQ(groups[1], Kv::UIMRUValueOptionGroup::get());
    EXPECT_EQ(groups[0]->name(), L"Remember Last Setting");
    EXPECT_EQ(groups[1]->name(), L"Most Recently Used Values");
    for (Kr::OptionGroup* group : groups) {
        EXPECT_TRUE(group->machineSpecific());
        EXPECT_TRUE(group->options().empty());

        std::vector<std::wstring> paths{L"first"};
        // The call answers the machine-specific file and appends the server and global files to
        // the paths, which grow from one entry to three.
        const std::wstring file = group->persistFile(paths);
        const std::wstring ending = Kr::machineSpecificOptionFileName() + L".xml";
        // Without this guard, a name shorter than the ending would make the unsigned subtraction
        // below wrap round.
        ASSERT_GE(file.size(), ending.size());
        EXPECT_EQ(file.substr(file.size() - ending.size()), ending);
        ASSERT_EQ(paths.size(), 3u);
        EXPECT_EQ(paths[0], L"first");
        EXPECT_NE(paths[1].find(Kr::serverOptionFileName() + L".xml"), std::wstring::npos);
        EXPECT_NE(paths[2].find(Kr::globalOptionFileName() + L".xml"), std::wstring::npos);
    }
}

TEST(RememberedValueOptionGroupsTest, AskingForRecentValuesAddsAnEmptyListUnderTheInputsKey)
{
    SetHolder holder;
    LoggingInput* input = LoggingInput::make(holder.set, L"Depth");
    EXPECT_TRUE(input->recentlyUsedValues().empty());
    auto* option = Kv::UIMRUValueOptionGroup::get()->option(input->rememberLastSettingKey());
    ASSERT_NE(option, nullptr);
    EXPECT_TRUE(option->dynamicSetting());
}
