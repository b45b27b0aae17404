// A process killed while it saves presets leaves the old file or a complete new one. This test
// program starts itself again as an instance that saves presets until it is killed at a random
// moment; the file it leaves must hold every preset saved before and a whole number of its own.

#include "presets/PresetSupport.h"

#include "DamagedText.h"

#include "Foundation/Files/PathInfo.h"

#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

using namespace PresetTest;

namespace {

const boost::uuids::uuid kSavedSet = *Kv::CommandPresetsUtils::uuidFromText("5C0FFEE5-1234-4321-8765-0123456789AB");
constexpr int kDefaultKills = 12;
constexpr int kMostSaves = 100000;
/// Long names make each write large, so that kills land inside writes too.
const std::wstring kFiller(4000, L'x');

/// The records of a complete file of the set; fails the test for a file that is not one.
std::multiset<std::wstring> savedNames(const std::wstring& path)
{
    const Kr::JSONNode document(fileText(path));
    const Kr::JSONRef envelope = document["CommandPresets"];
    EXPECT_TRUE(document.isValid() && envelope.isObject()) << "not a whole file: " << fileText(path).size() << " bytes";
    EXPECT_EQ(envelope["id"].asHString(), Kr::HStringfromUuid(kSavedSet));
    std::multiset<std::wstring> names;
    for (const Kr::JSONRef record : envelope["Presets"]) {
        EXPECT_TRUE(Kv::CommandPresetsUtils::uuidFromJSON(record["id"]).has_value());
        names.insert(record["name"].asIString());
    }
    return names;
}

} // namespace

// The instance that is killed: adds presets one by one, each written as it is added, with values
// long enough that a write takes a while.
KV_INSTANCE_BODY(KilledSave, SavePresetsUntilKilled)
{
    Kv::CommandPresets* set = registerSet(kSavedSet);
    ASSERT_NE(set, nullptr);
    const auto adaptor = NumberAdaptor::attach(set, 1.0);
    for (int i = 0; i < kMostSaves; ++i) {
        adaptor->number = i + 0.123456789012345;
        const std::wstring name = Kr::fromUtf8(role()) + L"-" + std::to_wstring(i) + kFiller;
        ASSERT_TRUE(set->addPreset(set->newId(), name, false, true, true, false, false));
    }
}

TEST(KilledSave, AnInstanceKilledWhileSavingLeavesTheOldFileOrACompleteNewOne)
{
    const KvTest::DamageRun run = KvTest::damageRun(kDefaultKills);
    KvTest::Damager damager(run.seed);
    SCOPED_TRACE(run.describe());
    std::cerr << "Killed saves: " << run.describe() << std::endl;

    const std::wstring path = Kr::toWidePath(Kr::PathInfo::optionsDirectory(true)
                                             / ("CommandPresets-" + Kr::HStringfromUuid(kSavedSet) + ".json"));
    // The instances' presets go with the test, so that a later run saves names of its own anew.
    KvTest::restoreFileAfterThisTest(path);

    std::multiset<std::wstring> kept;
    for (int kill = 0; kill < run.rounds && !HasFailure(); ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        const std::string childRole = "k" + std::to_string(kill);
        const std::string before = fileText(path);
        const pid_t child = spawn("KilledSave.SavePresetsUntilKilled", childRole);

        // Once the instance has written a first time, it is killed at a random moment of its saves.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (fileText(path) == before && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        std::this_thread::sleep_for(std::chrono::microseconds(damager.below(30000)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_NE(fileText(path), before) << "the instance saved nothing within a minute";
        EXPECT_TRUE(WIFSIGNALED(status)) << "the instance ended before it was killed";

        // Every preset saved before is there, and the instance's own from its first on.
        const std::multiset<std::wstring> names = savedNames(path);
        std::multiset<std::wstring> own;
        for (const std::wstring& name : names)
            if (!kept.count(name))
                own.insert(name);
        for (const std::wstring& name : kept)
            EXPECT_EQ(names.count(name), 1u) << "lost " << Kr::toUtf8(name.substr(0, 12));
        ASSERT_FALSE(own.empty());
        for (std::size_t i = 0; i < own.size(); ++i)
            EXPECT_EQ(own.count(Kr::fromUtf8(childRole) + L"-" + std::to_wstring(i) + kFiller), 1u)
                << "the saves of " << childRole << " are not a whole number: missing " << i;
        kept = names;
    }

    // A temporary file of a killed save may be left beside the file; it is never read for it.
    const SharedSet shared(kSavedSet);
    Kv::CommandPresets* set = shared.get();
    ASSERT_NE(set, nullptr);
    std::multiset<std::wstring> read;
    for (const Kv::CommandPreset* preset : set->sortedUserPresets())
        read.insert(preset->displayName());
    EXPECT_EQ(read, kept);
}
