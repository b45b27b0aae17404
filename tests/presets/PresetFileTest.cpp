// A preset set's file, which other running instances share: what a save merges, what it leaves
// alone, and how it fails without losing the user's presets.

#include "PresetSupport.h"
#include "Support/FailingWrites.h"
#include "Support/InstanceBodies.h"
#include "Support/TestEnvironment.h"

#include "Common/Lifetime.h"
#include "presets/CommandPresetsUtils.h"

#include "Foundation/Files/FileEvents.h"
#include "Foundation/Files/PathInfo.h"
#include "Foundation/Files/ScopedFileLock.h"
#include "Foundation/Options/OptionMgr.h"
#include "Foundation/Status.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <stdexcept>

using namespace PresetTest;
using KvTest::FailingWrites;

namespace {

// The registry keeps every set for the rest of the process, and a second set of one id is refused:
// each test has a set id of its own, so that the tests of a whole run need not come one at a time.
boost::uuids::uuid g_setId;

void useTheNextSetId()
{
    // The process's own number too, since an instance of the program shares the folders.
    static unsigned sets = 0;
    char text[37];
    std::snprintf(text, sizeof text, "0F1E2D3C-4B5A-4978-8695-%06X%06X", static_cast<unsigned>(::getpid()) & 0xFFFFFFu,
                  ++sets & 0xFFFFFFu);
    g_setId = *Kv::CommandPresetsUtils::uuidFromText(text);
}
const char* const kTheirs = "11111111-2222-4333-8444-555555555555";
const char* const kLater = "66666666-7777-4888-9999-AAAAAAAAAAAA";

std::string record(const char* id, const char* name)
{
    return std::string(R"({"ver":0,"id":")") + id + R"(","name":")" + name
         + R"(","modified":"100","Inputs":[{"id":"Distance","Values":[{"type":10,"val":1.5}]}]})";
}

std::string file(const std::string& presets, const char* version = "0")
{
    return std::string(R"({"CommandPresets":{"ver":)") + version + R"(,"id":")" + Kr::HStringfromUuid(g_setId)
         + R"(","Presets":)" + presets + "}}";
}

/// The file as another instance writes it when it has chosen a default.
std::string fileWithDefault(const std::string& presets, const char* defaultId)
{
    return R"({"CommandPresets":{"ver":0,"id":")" + Kr::HStringfromUuid(g_setId) + R"(","defaultPresetId":")"
         + defaultId + R"(","Presets":)" + presets + "}}";
}

/// A record of the file, by its id.
Kr::JSONNode storedRecord(const std::wstring& path, const char* id)
{
    const Kr::JSONNode document(fileText(path));
    for (const Kr::JSONRef stored : document["CommandPresets"]["Presets"])
        if (stored["id"].asIString() == Kr::fromUtf8(id))
            return Kr::JSONNode(stored.stringify(false));
    return Kr::JSONNode("{}");
}

/// A client's listener of what the file utilities tell, subscribed for its lifetime.
struct FileListener final : Kr::FileEventSite {
    FileListener() { Kr::FileEventSource::get().subscribe(this); }
    void onDamagedFileKept(Kr::DamagedFileEvent*) override { heard(); }
    void onSettingsNotSaved(Kr::SettingsNotSavedEvent*) override { heard(); }

    std::function<void()> heard;
};

class PresetFileTest : public ::testing::Test {
protected:
    void SetUp() override { useTheNextSetId(); }
    std::wstring path() const
    {
        return Kr::toWidePath(Kr::PathInfo::optionsDirectory(true)
                              / ("CommandPresets-" + Kr::HStringfromUuid(g_setId) + ".json"));
    }
    void open()
    {
        set = registerSet(g_setId);
        ASSERT_NE(set, nullptr);
        adaptor = NumberAdaptor::attach(set, 2.5);
    }
    /// A user preset of the adaptor's values; the file is written when the call ends.
    boost::uuids::uuid add(const std::wstring& name)
    {
        const boost::uuids::uuid id = set->newId();
        EXPECT_TRUE(set->addPreset(id, name, false, true, true, false, false));
        return id;
    }
    std::vector<std::wstring> stored() const
    {
        auto names = recordNames(path());
        std::sort(names.begin(), names.end());
        return names;
    }
    static bool saveFailed() { return !Kr::OptionMgr::get()->lastSaveStatus().isOk(); }

    Kv::CommandPresets* set = nullptr;
    std::shared_ptr<NumberAdaptor> adaptor;
};

} // namespace

TEST_F(PresetFileTest, ASaveKeepsWhatAnotherInstanceAddedAndRemovesOnlyWhatWasRemovedHere)
{
    writeFile(path(), file("[" + record(kTheirs, "Theirs") + "]"));
    open();
    ASSERT_NE(set->preset(L"Theirs"), nullptr);
    // Another instance adds a preset after this one read the file.
    writeFile(path(), file("[" + record(kTheirs, "Theirs") + "," + record(kLater, "Later") + "]"));

    add(L"Mine");
    EXPECT_EQ(stored(), (std::vector<std::wstring>{L"Later", L"Mine", L"Theirs"}));

    set->removePreset(set->preset(L"Theirs")->id(), true);
    EXPECT_EQ(stored(), (std::vector<std::wstring>{L"Later", L"Mine"}));
}

TEST_F(PresetFileTest, APresetAnotherInstanceAddedUnderAHeldOnesNameIsKeptAndTheNameFindsTheFirstInStoredOrder)
{
    // The file's records are matched by id: another instance's preset of a new id is added after the
    // presets held, whatever its name and wherever the file puts it, and the lookup by name gives the
    // first preset of that name in stored order, the one held before.
    const boost::uuids::uuid theirs = *Kv::CommandPresetsUtils::uuidFromText(kTheirs);
    const boost::uuids::uuid later = *Kv::CommandPresetsUtils::uuidFromText(kLater);
    const std::pair<const char*, std::string> rows[] = {
        {"the newcomer last in the file", "[" + record(kTheirs, "Theirs") + "," + record(kLater, "Theirs") + "]"},
        {"the newcomer first in the file", "[" + record(kLater, "Theirs") + "," + record(kTheirs, "Theirs") + "]"},
    };
    for (const auto& [name, written] : rows) {
        SCOPED_TRACE(name);
        useTheNextSetId();
        writeFile(path(), file("[" + record(kTheirs, "Theirs") + "]"));
        open();
        writeFile(path(), file(written));
        Kr::Status status;
        set->reload(status);

        const std::vector<Kv::CommandPreset*> listed = set->presets({});
        ASSERT_EQ(listed.size(), 2u);
        EXPECT_EQ(listed[0]->id(), theirs);
        EXPECT_EQ(listed[1]->id(), later);
        EXPECT_EQ(set->preset(L"Theirs"), set->preset(theirs));
        EXPECT_EQ(set->preset(later)->displayName(), L"Theirs");

        // Both stay the file's, and each is the user's to rename apart.
        EXPECT_TRUE(set->renamePreset(later, L"Later"));
        EXPECT_EQ(stored(), (std::vector<std::wstring>{L"Later", L"Theirs"}));
        EXPECT_EQ(set->preset(L"Later"), set->preset(later));

        adaptor.reset();
        Kv::CommandPresetsOptions::get().removePresets(std::exchange(set, nullptr));
        Kr::FileUtil::remove(boost::filesystem::path(path()));
    }
}

TEST_F(PresetFileTest, ASaveKeepsWhatAnotherInstanceRemovedRenamedOrChoseAsDefaultMeanwhile)
{
    writeFile(path(), fileWithDefault("[" + record(kTheirs, "Theirs") + "," + record(kLater, "Later") + "]", kTheirs));
    open();
    ASSERT_NE(set->preset(L"Theirs"), nullptr);
    // Another instance removes one preset, renames the other and makes it the default.
    std::string renamed = record(kLater, "Renamed");
    writeFile(path(), fileWithDefault("[" + renamed + "]", kLater));

    add(L"Mine");
    EXPECT_EQ(stored(), (std::vector<std::wstring>{L"Mine", L"Renamed"}));
    EXPECT_EQ(Kr::JSONNode(fileText(path()))["CommandPresets"]["defaultPresetId"].asIString(), Kr::fromUtf8(kLater));
    // This instance now holds what the file holds.
    EXPECT_EQ(set->preset(*Kv::CommandPresetsUtils::uuidFromText(kTheirs)), nullptr);
    EXPECT_EQ(set->preset(*Kv::CommandPresetsUtils::uuidFromText(kLater))->displayName(), L"Renamed");
    EXPECT_EQ(Kr::HStringfromUuid(set->defaultPresetId()), kLater);

    // A default chosen here is this instance's own change, and is written.
    const boost::uuids::uuid mine = set->preset(L"Mine")->id();
    ASSERT_TRUE(set->defaultPresetId(mine));
    EXPECT_EQ(Kr::JSONNode(fileText(path()))["CommandPresets"]["defaultPresetId"].asIString(),
              Kr::fromUtf8(Kr::HStringfromUuid(mine)));
}

TEST_F(PresetFileTest, ASaveWritesOnlyThePartsOfAPresetChangedHereAndKeepsThoseAnotherInstanceChanged)
{
    writeFile(path(), file("[" + record(kTheirs, "Theirs") + "," + record(kLater, "Later") + "]"));
    open();
    const boost::uuids::uuid theirs = *Kv::CommandPresetsUtils::uuidFromText(kTheirs);
    const boost::uuids::uuid later = *Kv::CommandPresetsUtils::uuidFromText(kLater);
    // Another instance renames the one and gives the other new values.
    std::string newValues = record(kLater, "Later");
    newValues.replace(newValues.find("1.5"), 3, "3.5");
    writeFile(path(), file("[" + record(kTheirs, "Their name") + "," + newValues + "]"));

    // This one saves new values into the first and renames the second.
    ASSERT_TRUE(set->savePreset(theirs, false));
    ASSERT_TRUE(set->renamePreset(later, L"My name"));

    const Kr::JSONNode first = storedRecord(path(), kTheirs);
    EXPECT_EQ(first["name"].asIString(), L"Their name");
    EXPECT_DOUBLE_EQ(first["Inputs"][0]["Values"][0]["val"].asDouble(), 2.5);
    const Kr::JSONNode second = storedRecord(path(), kLater);
    EXPECT_EQ(second["name"].asIString(), L"My name");
    EXPECT_DOUBLE_EQ(second["Inputs"][0]["Values"][0]["val"].asDouble(), 3.5);
    EXPECT_EQ(set->preset(theirs)->displayName(), L"Their name");
    EXPECT_EQ(std::get<double>(set->preset(later)->inputValues(L"Distance").values.at(0).second), 3.5);
}

TEST_F(PresetFileTest, APresetOfTheSetThatAnotherIsAssignedToKeepsItsIdItsSetAndItsRecord)
{
    // A client assigns a preset over one of the set's: another of the set whose file holds it already,
    // one of its own made of the set under another id and stored nowhere, or one of another set,
    // which goes right after. Each holds values other than those the file holds of the one assigned to.
    // A name that another preset of the set has stays that one's, as a rename to it is refused.
    enum class Source { OfTheSet, MadeByTheClient, OfAnotherSet };
    const struct {
        const char* name;
        Source source;
        const wchar_t* named;
    } rows[] = {
        {"another preset of the set", Source::OfTheSet, L"Theirs"},
        {"a client's preset made of the set", Source::MadeByTheClient, L"Made"},
        {"a preset of another set", Source::OfAnotherSet, L"Elsewhere"},
    };
    const boost::uuids::uuid theirs = *Kv::CommandPresetsUtils::uuidFromText(kTheirs);
    const std::vector<Kv::CommandPresetInputValues> values = {{0, L"Distance", {{L"value", 4.0}}}};
    for (const auto& [name, source, named] : rows) {
        SCOPED_TRACE(name);
        useTheNextSetId();
        writeFile(path(), file("[" + record(kTheirs, "Theirs") + "," + record(kLater, "Later") + "]"));
        open();
        Kv::CommandPreset* held = set->preset(theirs);
        ASSERT_NE(held, nullptr);
        Kr::Status status;
        Kv::CommandPresets* other = nullptr;
        Kv::CommandPreset::Owned made;
        const Kv::CommandPreset* assigned = nullptr;
        if (source == Source::OfTheSet) {
            Kv::CommandPreset* later = set->preset(*Kv::CommandPresetsUtils::uuidFromText(kLater));
            later->setInputValues(values, false);
            ASSERT_TRUE(set->save(status));
            assigned = later;
        } else if (source == Source::MadeByTheClient) {
            made = Kv::CommandPreset::make(set, set->newId(), L"Made", false, false);
            made->setInputValues(values, false);
            assigned = made.get();
        } else {
            other = registerSet(Kr::UuidGenerator::generateRandomUuid());
            ASSERT_TRUE(other->addPreset(other->newId(), L"Elsewhere", false, true, false, false, false));
            other->presets({}).front()->setInputValues(values, false);
            ASSERT_TRUE(other->save(status));
            assigned = other->presets({}).front();
        }
        const boost::uuids::uuid assignedId = assigned->id();

        *held = *assigned;
        if (other) {
            const std::wstring otherFile = fileOf(other);
            Kv::CommandPresetsOptions::get().removePresets(other);
            Kr::FileUtil::remove(boost::filesystem::path(otherFile));
        }
        EXPECT_EQ(held->id(), theirs);
        EXPECT_EQ(set->preset(theirs), held);
        const std::vector<Kv::CommandPreset*> listed = set->presets({});
        EXPECT_EQ(std::count_if(listed.begin(), listed.end(), [&](const auto* p) { return p->id() == assignedId; }),
                  source == Source::OfTheSet ? 1 : 0);
        EXPECT_EQ(held->allInputValues().size(), 1u) << "the assignment takes the values";
        EXPECT_EQ(held->displayName(), named);
        // Each name finds its own preset, and the preset of that id and name is the same one.
        for (const Kv::CommandPreset* each : set->presets({})) {
            EXPECT_EQ(set->preset(each->displayName()), each) << Kr::toUtf8(each->displayName());
            EXPECT_TRUE(set->addPreset(each->id(), each->displayName(), false, true, false, false, false));
        }

        // Still the set's, and written whole: the file's values of it do not come back over the
        // assigned ones.
        ASSERT_TRUE(set->renamePreset(theirs, L"Renamed"));
        EXPECT_EQ(held->displayName(), L"Renamed");
        EXPECT_DOUBLE_EQ(storedRecord(path(), kTheirs)["Inputs"][0]["Values"][0]["val"].asDouble(), 4.0);
        EXPECT_EQ(std::get<double>(held->inputValues(L"Distance").values.at(0).second), 4.0);
        held->destroy();
        EXPECT_FALSE(Kv::Lifetime::waitsToBeFreed(held)) << "freed once its set let go of it";
        EXPECT_EQ(set->preset(theirs), nullptr);

        made.reset();
        adaptor.reset();
        Kv::CommandPresetsOptions::get().removePresets(std::exchange(set, nullptr));
        Kr::FileUtil::remove(boost::filesystem::path(path()));
    }
}

TEST_F(PresetFileTest, AFileThatCannotBeReadIsLeftAsItWasAndWrittenOnceItCanBe)
{
    writeFile(path(), file("[" + record(kTheirs, "Theirs") + "]"));
    open();
    const std::string before = fileText(path());
    // A folder in the file's place exists and cannot be read.
    const std::filesystem::path folder = Kr::toPath(path()).string();
    std::filesystem::remove(folder);
    std::filesystem::create_directory(folder);

    add(L"Mine");
    EXPECT_TRUE(saveFailed());
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_TRUE(set->dirty());

    std::filesystem::remove(folder);
    writeFile(path(), before);
    Kr::Status status;
    EXPECT_TRUE(set->save(status));
    EXPECT_EQ(stored(), (std::vector<std::wstring>{L"Mine", L"Theirs"}));
    EXPECT_FALSE(set->dirty());
}

TEST_F(PresetFileTest, AFileWrittenByANewerSchemaMeanwhileIsNeverOverwritten)
{
    writeFile(path(), file("[" + record(kTheirs, "Theirs") + "]"));
    open();
    const std::string newer = file("[" + record(kTheirs, "Theirs") + "]", "1");
    writeFile(path(), newer);

    add(L"Mine");
    EXPECT_EQ(fileText(path()), newer);
    EXPECT_TRUE(set->disabledBySchemaVersion());
    set->renamePreset(set->preset(L"Mine")->id(), L"Renamed");
    EXPECT_EQ(fileText(path()), newer);
}

TEST_F(PresetFileTest, ARefusedRenameLeavesThePresetsAndTheFileAsTheyWere)
{
    std::string locked = record(kLater, "Locked");
    locked.insert(locked.size() - 1, R"(,"readonly":true)");
    writeFile(path(), file("[" + record(kTheirs, "Theirs") + "," + locked + "]"));
    open();
    const boost::uuids::uuid theirs = set->preset(L"Theirs")->id();
    const boost::uuids::uuid readOnly = set->preset(L"Locked")->id();
    ASSERT_TRUE(set->preset(readOnly)->readOnly());
    const std::string before = fileText(path());

    const std::pair<boost::uuids::uuid, const wchar_t*> refused[] = {
        {readOnly, L"Renamed"}, {theirs, L""}, {theirs, L"Locked"}, {theirs, L"Theirs"}, {set->newId(), L"Renamed"},
    };
    for (const auto& [id, name] : refused)
        EXPECT_FALSE(set->renamePreset(id, name)) << Kr::toUtf8(name);

    EXPECT_EQ(set->preset(readOnly)->displayName(), L"Locked");
    EXPECT_EQ(set->preset(theirs)->displayName(), L"Theirs");
    EXPECT_EQ(fileText(path()), before);
}

TEST_F(PresetFileTest, AFailedWriteLeavesTheFileAndKeepsEveryChangeForTheNextSave)
{
    writeFile(path(), file("[" + record(kTheirs, "Theirs") + "]"));
    open();
    const std::string before = fileText(path());
    {
        FailingWrites full;
        add(L"Mine");
        EXPECT_TRUE(saveFailed());
        // A rename dirties only the preset, not the set.
        EXPECT_TRUE(set->renamePreset(set->preset(L"Theirs")->id(), L"Renamed"));
        EXPECT_TRUE(saveFailed());
        EXPECT_EQ(fileText(path()), before);
    }
    EXPECT_TRUE(set->dirty());
    Kr::Status status;
    EXPECT_TRUE(set->save(status));
    EXPECT_EQ(stored(), (std::vector<std::wstring>{L"Mine", L"Renamed"}));
}

TEST_F(PresetFileTest, AnAdaptorThatThrowsAsTheFileIsWrittenLeavesTheFileAndEveryChangeAndTheThrowGoesOn)
{
    // A preset without values, which the write asks nobody of, before one whose values it asks of.
    const std::string bare = std::string(R"({"ver":0,"id":")") + kLater + R"(","name":"Bare","modified":"100"})";
    writeFile(path(), file("[" + bare + "," + record(kTheirs, "Theirs") + "]"));
    open();
    const auto asked = AskedAdaptor::attach(set);
    const std::string before = fileText(path());
    int notSaved = 0;
    FileListener files;
    files.heard = [&notSaved] { ++notSaved; };
    // Changed here, not written yet.
    set->preset(L"Bare")->displayName(L"Renamed");
    asked->act = [] { throw std::runtime_error("no version"); };

    Kr::Status status;
    EXPECT_THROW(set->save(status), std::runtime_error);
    EXPECT_FALSE(asked->act) << "the adaptor was asked";
    EXPECT_EQ(fileText(path()), before);
    EXPECT_TRUE(status.isOk()) << "nothing failed to be read or locked: " << Kr::toUtf8(status.toString());
    EXPECT_EQ(notSaved, 0) << "nobody is told the file could not be locked";
    EXPECT_TRUE(set->dirty());

    EXPECT_TRUE(set->save(status));
    EXPECT_EQ(stored(), (std::vector<std::wstring>{L"Renamed", L"Theirs"})) << "the change is written at the next save";
}

TEST_F(PresetFileTest, APresetNotYetSavedSurvivesAReReadOfItsFileAfterAnotherWindowSaves)
{
    writeFile(path(), file("[" + record(kTheirs, "Theirs") + "]"));
    open();
    {
        FailingWrites full;
        add(L"Mine");
        EXPECT_TRUE(saveFailed());
    }
    // Another window saves the file, without the preset it never saw, and this one reads it again.
    writeFile(path(), file("[" + record(kTheirs, "Theirs") + "," + record(kLater, "Later") + "]"));
    Kr::Status status;
    set->reload(status);

    ASSERT_NE(set->preset(L"Mine"), nullptr) << "a change not yet written is not taken back by the file";
    EXPECT_NE(set->preset(L"Later"), nullptr);
    EXPECT_TRUE(set->dirty());
    EXPECT_TRUE(set->save(status));
    EXPECT_EQ(stored(), (std::vector<std::wstring>{L"Later", L"Mine", L"Theirs"}));
}

TEST_F(PresetFileTest, APresetNotYetSavedThatAStoredOneIsAssignedToSurvivesAReReadOfItsFile)
{
    writeFile(path(), file("[" + record(kTheirs, "Theirs") + "]"));
    open();
    boost::uuids::uuid mine;
    {
        FailingWrites full;
        mine = add(L"Mine");
        EXPECT_TRUE(saveFailed());
    }
    // Taking the stored one's fields, it is still one the file never held.
    *set->preset(mine) = *set->preset(*Kv::CommandPresetsUtils::uuidFromText(kTheirs));
    writeFile(path(), file("[" + record(kTheirs, "Theirs") + "," + record(kLater, "Later") + "]"));
    Kr::Status status;
    set->reload(status);

    ASSERT_NE(set->preset(mine), nullptr) << "a preset no other instance saw is no other instance's to remove";
    EXPECT_TRUE(set->save(status));
    EXPECT_EQ(recordNames(path()).size(), 3u) << "each is stored";
}

TEST_F(PresetFileTest, MembersOfTheWrongKindAreReplacedSoThatPresetsAreStored)
{
    open();
    for (const std::string& broken :
         {std::string("[]"), std::string(R"({"CommandPresets":"x"})"), file("{}"), std::string("not json")}) {
        writeFile(path(), broken);
        add(L"Mine " + Kr::fromUtf8(broken));
        EXPECT_EQ(recordNames(path()).size(), 1u) << broken;
        set->clear({});
    }
}

TEST_F(PresetFileTest, SavingWithoutAnyCommandKeepsTheStoredValues)
{
    writeFile(path(), file("[" + record(kTheirs, "Theirs") + "]"));
    open();
    set->clearAdaptors();
    const boost::uuids::uuid id = set->preset(L"Theirs")->id();

    EXPECT_FALSE(set->savePreset(id, false));
    EXPECT_FALSE(set->addPreset(id, L"Theirs", false, true, true, false, true));
    EXPECT_EQ(set->preset(id)->inputValues(L"Distance").values.size(), 1u);
    EXPECT_NE(fileText(path()).find("1.5"), std::string::npos);
    // A new preset has nothing to lose: it is made, empty.
    EXPECT_TRUE(set->addPreset(set->newId(), L"Empty", false, true, true, false, false));
}

// A newer options file switches the reading off for the rest of the process: the test runs in an
// instance of its own, and the file goes once it has ended.
TEST_F(PresetFileTest, TheOptionsFileThatCannotBeReadOrWrittenOrIsNewerIsLeftAsItWas)
{
    EXPECT_TRUE(KvTest::passesInAnInstanceOfItsOwn(
        "PresetFileTest.TheOptionsFileThatCannotBeReadOrWrittenOrIsNewerIsLeftAsItWas"));
    std::vector<std::wstring> alternatives;
    std::filesystem::remove(Kr::toPath(Kv::CommandPresetsOptions::get().persistFile(alternatives)).string());
}

KV_INSTANCE_BODY_F(PresetFileTest, TheOptionsFileThatCannotBeReadOrWrittenOrIsNewerIsLeftAsItWas)
{
    Kv::CommandPresetsOptions& options = Kv::CommandPresetsOptions::get();
    std::vector<std::wstring> alternatives;
    const std::wstring optionsPath = options.persistFile(alternatives);
    const std::string stored = R"({"CommandPresetsOptions":{"ver":0,"sorting":0},"kept":true})";

    const std::filesystem::path folder = Kr::toPath(optionsPath).string();
    std::filesystem::remove(folder);
    std::filesystem::create_directory(folder);
    Kv::CommandPresets::sorting(Kv::eSortingCreated);
    EXPECT_TRUE(saveFailed());
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_TRUE(options.dirty());
    std::filesystem::remove(folder);

    writeFile(optionsPath, stored);
    {
        FailingWrites full;
        Kv::CommandPresets::sorting(Kv::eSortingModified);
        EXPECT_TRUE(saveFailed());
    }
    EXPECT_EQ(fileText(optionsPath), stored);
    EXPECT_TRUE(options.dirty());
    Kr::Status status;
    EXPECT_TRUE(options.save(status));
    EXPECT_NE(fileText(optionsPath).find("\"kept\""), std::string::npos);
    EXPECT_EQ(Kr::JSONNode(fileText(optionsPath))["CommandPresetsOptions"]["sorting"].asInt(), 2);

    // Another instance of a newer schema writes the file: it is never overwritten, and no preset
    // file is written either.
    const std::string newer = R"({"CommandPresetsOptions":{"ver":1,"sorting":0}})";
    writeFile(optionsPath, newer);
    Kv::CommandPresets::sorting(Kv::eSortingApplied);
    EXPECT_EQ(fileText(optionsPath), newer);
    open();
    add(L"Mine");
    EXPECT_FALSE(std::filesystem::exists(Kr::toPath(path()).string()));
}

TEST(PresetSetLifetime, AnAdaptorThatOutlivesItsSetNoLongerReachesIt)
{
    auto set = Kv::CommandPresets::make(*Kv::CommandPresetsUtils::uuidFromText("2B3C4D5E-6F70-4182-93A4-B5C6D7E8F901"),
                                        0, false, false);
    const auto adaptor = NumberAdaptor::attach(set.get(), 1.0);
    set.reset();
    EXPECT_EQ(adaptor->commandPresets(), nullptr);
}

// A suspender puts back what it found over the set it suspended, and leaves alone a set destroyed in
// its scope.
TEST(PresetSetLifetime, AnEventSuspenderRestoresItsSetAndLeavesOneThatWentAlone)
{
    Kv::CommandPresets* set = registerSet(Kr::UuidGenerator::generateRandomUuid());
    ASSERT_NE(set, nullptr);
    {
        const Kv::CommandPresetsUtils::CommandPresetsEventSuspender outer(set, true);
        {
            const Kv::CommandPresetsUtils::CommandPresetsEventSuspender inner(set, false);
            EXPECT_FALSE(set->commandPresetsEventsSuspended());
        }
        EXPECT_TRUE(set->commandPresetsEventsSuspended());
    }
    EXPECT_FALSE(set->commandPresetsEventsSuspended());
    {
        const Kv::CommandPresetsUtils::CommandPresetsEventSuspender quiet(set, true);
        Kv::CommandPresetsOptions::get().removePresets(set);
        ASSERT_FALSE(Kv::Lifetime::waitsToBeFreed(set)) << "the set was freed within the scope";
    }

    // Another set registered under the id within the scopes of two, which may take the freed one's
    // place in memory, keeps what its own client chose.
    const boost::uuids::uuid id = Kr::UuidGenerator::generateRandomUuid();
    set = registerSet(id);
    ASSERT_NE(set, nullptr);
    Kv::CommandPresets* again = nullptr;
    {
        const Kv::CommandPresetsUtils::CommandPresetsEventSuspender outer(set, true);
        {
            const Kv::CommandPresetsUtils::CommandPresetsEventSuspender inner(set, true);
            Kv::CommandPresetsOptions::get().removePresets(set);
            again = registerSet(id);
            ASSERT_NE(again, nullptr);
            again->commandPresetsEventsSuspended(false);
        }
        EXPECT_FALSE(again->commandPresetsEventsSuspended());
        again->commandPresetsEventsSuspended(true);
    }
    EXPECT_TRUE(again->commandPresetsEventsSuspended());
    Kv::CommandPresetsOptions::get().removePresets(again);
}

TEST_F(PresetFileTest, AFileThatIsNoJSONIsReportedInTheWordsOfOneThatCannotBeRead)
{
    const auto loaded = [this] {
        Kr::Status status;
        Kv::CommandPresets::make(g_setId, 0, false, false)->load(status, true);
        return status.toString();
    };
    const std::wstring opening = L"Failed to load command presets file " + path() + L".";
    const std::wstring reason = L"The file " + path() + L" cannot be read: ";

    const std::filesystem::path folder = Kr::toPath(path()).string();
    std::filesystem::create_directory(folder);
    const std::wstring unreadable = loaded();
    std::filesystem::remove(folder);
    const std::string cut = file("[" + record(kTheirs, "Theirs") + "]");
    writeFile(path(), cut.substr(0, cut.size() - 2));
    const std::wstring damaged = loaded();

    for (const std::wstring& told : {unreadable, damaged}) {
        EXPECT_NE(told.find(opening), std::wstring::npos) << Kr::toUtf8(told);
        EXPECT_NE(told.find(reason), std::wstring::npos) << Kr::toUtf8(told);
    }
    EXPECT_NE(damaged.find(L"JSON"), std::wstring::npos) << Kr::toUtf8(damaged);
}

// A save tells the file listeners when it keeps a damaged file aside before writing, or when the
// file cannot be saved. A set that one of them takes out of the registry, which destroys it, ends
// its save there, in its own save or the manager's: it answers false, and nothing is written.
TEST_F(PresetFileTest, ASetThatAFileListenerDestroysEndsItsSave)
{
    struct Row {
        const char* name;
        bool damaged;
        bool byManager;
    };
    for (const Row row : {Row{"damaged file kept aside, its own save", true, false},
                          Row{"damaged file kept aside, the manager's save", true, true},
                          Row{"a folder in the file's place, not saved", false, false}}) {
        SCOPED_TRACE(row.name);
        useTheNextSetId();
        const std::filesystem::path folder = Kr::toPath(path()).string();
        if (row.damaged)
            writeFile(path(), "not json");
        else
            std::filesystem::create_directory(folder);
        // The file is not read, so that the set is made anew, with its changes to write.
        open();
        ASSERT_TRUE(set->dirty());
        int told = 0;
        FileListener listener;
        listener.heard = [&] {
            ++told;
            Kv::CommandPresetsOptions::get().removePresets(set);
        };

        Kr::Status status;
        EXPECT_FALSE(row.byManager ? Kr::OptionMgr::get()->save(false, true, true) : set->save(status));
        EXPECT_EQ(told, 1);
        EXPECT_EQ(Kv::CommandPresets::get(g_setId), nullptr);
        if (row.damaged) {
            EXPECT_EQ(fileText(path()), "not json") << "nothing written once the set went";
        } else {
            EXPECT_TRUE(std::filesystem::is_directory(folder));
            std::filesystem::remove(folder);
        }
    }
}

// A file listener told as a save keeps the damaged file aside may change the set meanwhile, or
// write the file itself: the save writes what the set holds once they were told, in its own save
// or the manager's, rather than the text it made before and a set marked clean. Other damage that
// a listener writes is kept aside too.
TEST_F(PresetFileTest, WhatAFileListenerChangesWhileTheSaveKeepsTheDamagedFileAsideIsWritten)
{
    enum class Does { ChoosesDefault, Removes, WritesAFileOfTheSet, WritesOtherDamage };
    struct Row {
        const char* name;
        Does does;
        bool byManager;
        int told;
        std::vector<std::wstring> stored;
    };
    const std::vector<std::wstring> all{L"A", L"B2", L"C"};
    for (const Row& row : {Row{"a default chosen, its own save", Does::ChoosesDefault, false, 1, all},
                           Row{"a default chosen, the manager's save", Does::ChoosesDefault, true, 1, all},
                           Row{"a preset removed, its own save", Does::Removes, false, 1, {L"B2", L"C"}},
                           Row{"a preset removed, the manager's save", Does::Removes, true, 1, {L"B2", L"C"}},
                           // A and B2 were read from the file, which no longer holds them; C was never written.
                           Row{"a file of the set written", Does::WritesAFileOfTheSet, false, 1, {L"C"}},
                           Row{"other damage written", Does::WritesOtherDamage, false, 2, all}}) {
        SCOPED_TRACE(row.name);
        useTheNextSetId();
        open();
        const boost::uuids::uuid a = add(L"A");
        const boost::uuids::uuid b = add(L"B");
        {
            // Changes to write, none written yet.
            const auto held = Kv::CommandPresetsUtils::CommandPresetsTransactionWrapper::get(false);
            ASSERT_TRUE(set->renamePreset(b, L"B2"));
            add(L"C");
        }
        ASSERT_TRUE(set->dirty());
        const boost::uuids::uuid stock = set->defaultPresetId();
        writeFile(path(), "not json");
        int told = 0;
        FileListener listener;
        listener.heard = [&] {
            if (++told > 1)
                return;
            switch (row.does) {
            case Does::ChoosesDefault: EXPECT_TRUE(set->defaultPresetId(a)); break;
            case Does::Removes: EXPECT_TRUE(set->removePreset(a, true)); break;
            case Does::WritesAFileOfTheSet: writeFile(path(), file("[]")); break;
            case Does::WritesOtherDamage: writeFile(path(), "not json either"); break;
            }
        };

        Kr::Status status;
        EXPECT_TRUE(row.byManager ? Kr::OptionMgr::get()->save(false, true, true) : set->save(status));
        listener.heard = nullptr;
        EXPECT_EQ(told, row.told);
        EXPECT_FALSE(set->dirty());
        EXPECT_EQ(stored(), row.stored);
        const boost::uuids::uuid chosen = row.does == Does::ChoosesDefault ? a : stock;
        EXPECT_EQ(set->defaultPresetId(), chosen);
        const Kr::JSONNode document(fileText(path()));
        EXPECT_EQ(document["CommandPresets"]["defaultPresetId"].asIString(), Kr::fromUtf8(Kr::HStringfromUuid(chosen)));
    }
}

// What a file listener writes in the file's place as the save keeps the damaged file aside is read
// again before anything is written: a file too large to read is left as it is and the file is not
// saved, a newer schema's file is never written over, and damage written at every telling is kept
// aside once more only, so that the save ends.
TEST_F(PresetFileTest, WhatAFileListenerWritesWhileTheDamagedFileIsKeptAsideIsReadAgainBeforeItIsWrittenOver)
{
    enum class Writes { TooLargeAFile, ANewerFile, DamageEachTime };
    struct Row {
        const char* name;
        Writes writes;
        bool saved;
        int told;
    };
    for (const Row& row : {Row{"a file too large to read", Writes::TooLargeAFile, false, 2},
                           Row{"a file of a newer schema", Writes::ANewerFile, true, 1},
                           Row{"damage written at every telling", Writes::DamageEachTime, true, 2}}) {
        SCOPED_TRACE(row.name);
        useTheNextSetId();
        open();
        const boost::uuids::uuid a = add(L"A");
        {
            // A change to write, not written yet.
            const auto held = Kv::CommandPresetsUtils::CommandPresetsTransactionWrapper::get(false);
            ASSERT_TRUE(set->renamePreset(a, L"A2"));
        }
        writeFile(path(), "not json");
        const std::string newer = file("[]", "1");
        int told = 0;
        FileListener listener;
        listener.heard = [&] {
            // A bound of its own, so that a save that would keep it aside for ever fails here.
            if (++told > 1 && (row.writes != Writes::DamageEachTime || told > 4))
                return;
            switch (row.writes) {
            case Writes::TooLargeAFile:
                writeFile(path(), "{");
                std::filesystem::resize_file(Kr::toPath(path()).string(), Kr::FileUtil::maxReadBytes + 1);
                break;
            case Writes::ANewerFile: writeFile(path(), newer); break;
            case Writes::DamageEachTime: writeFile(path(), "damage " + std::to_string(told)); break;
            }
        };

        Kr::Status status;
        EXPECT_EQ(set->save(status), row.saved);
        listener.heard = nullptr;
        EXPECT_EQ(told, row.told);
        switch (row.writes) {
        case Writes::TooLargeAFile:
            EXPECT_EQ(std::filesystem::file_size(Kr::toPath(path()).string()), Kr::FileUtil::maxReadBytes + 1);
            EXPECT_TRUE(set->dirty()) << "the preset is still to write";
            break;
        case Writes::ANewerFile:
            EXPECT_EQ(fileText(path()), newer);
            EXPECT_TRUE(set->disabledBySchemaVersion());
            break;
        case Writes::DamageEachTime: EXPECT_EQ(stored(), std::vector<std::wstring>{L"A2"}); break;
        }
        // A set left to write would reach the file listeners of every later save of the manager.
        Kv::CommandPresetsOptions::get().removePresets(set);
        Kr::FileUtil::remove(Kr::toPath(path()));
    }
}

// The preset options' sort order, chosen by a file listener as the manager's save keeps their
// damaged file aside, is written too.
TEST_F(PresetFileTest, ASortOrderChosenWhileTheOptionsFileIsKeptAsideIsWritten)
{
    auto& options = Kv::CommandPresetsOptions::get();
    std::vector<std::wstring> alternatives;
    const std::wstring optionsFile = options.persistFile(alternatives);
    const Kv::ECommandPresetsSorting before = options.sorting();
    const bool existed = Kr::FileUtil::state(Kr::toPath(optionsFile)) == Kr::FileUtil::State::File;
    const std::string was = fileText(optionsFile);
    KvTest::restoreAfterThisTest([&options, before, existed, was, optionsFile] {
        {
            const auto held = Kv::CommandPresetsUtils::CommandPresetsTransactionWrapper::get(false);
            options.sorting(before);
        }
        if (existed)
            writeFile(optionsFile, was);
        else
            Kr::FileUtil::remove(Kr::toPath(optionsFile));
    });
    {
        const auto held = Kv::CommandPresetsUtils::CommandPresetsTransactionWrapper::get(false);
        options.sorting(Kv::eSortingCreated);
    }
    writeFile(optionsFile, "not json");
    int told = 0;
    FileListener listener;
    listener.heard = [&] {
        if (++told == 1)
            options.sorting(Kv::eSortingApplied);
    };

    EXPECT_TRUE(Kr::OptionMgr::get()->save(false, true, true));
    listener.heard = nullptr;
    EXPECT_EQ(told, 1);
    EXPECT_EQ(options.sorting(), Kv::eSortingApplied);
    const Kr::JSONNode document(fileText(optionsFile));
    int sorting = 0;
    EXPECT_TRUE(document["CommandPresetsOptions"]["sorting"].get(sorting)) << fileText(optionsFile);
    EXPECT_EQ(sorting, static_cast<int>(Kv::eSortingApplied));
}

// A file listener told that a save could not write the file may change the set meanwhile: the
// failed save keeps that change to write, with the save's own, rather than putting back the marks
// it had found, so that the next save writes it.
TEST_F(PresetFileTest, WhatAFileListenerChangesWhileTheSaveReportsTheFileNotSavedIsKept)
{
    struct Row {
        const char* name;
        bool renames;
        bool byManager;
        std::vector<std::wstring> stored;
    };
    for (const Row& row : {Row{"a default chosen, its own save", false, false, {L"A", L"B2", L"C"}},
                           Row{"a default chosen, the manager's save", false, true, {L"A", L"B2", L"C"}},
                           Row{"a preset renamed, the manager's save", true, true, {L"B2", L"C", L"Renamed"}}}) {
        SCOPED_TRACE(row.name);
        useTheNextSetId();
        open();
        const boost::uuids::uuid a = add(L"A");
        const boost::uuids::uuid b = add(L"B");
        const std::string was = fileText(path());
        {
            // Changes to write, none written yet.
            const auto held = Kv::CommandPresetsUtils::CommandPresetsTransactionWrapper::get(false);
            ASSERT_TRUE(set->renamePreset(b, L"B2"));
            add(L"C");
        }
        const boost::uuids::uuid stock = set->defaultPresetId();
        const std::filesystem::path folder = Kr::toPath(path()).string();
        std::filesystem::remove(folder);
        std::filesystem::create_directory(folder);
        int told = 0;
        FileListener listener;
        listener.heard = [&] {
            if (++told > 1)
                return;
            if (row.renames)
                EXPECT_TRUE(set->renamePreset(a, L"Renamed"));
            else
                EXPECT_TRUE(set->defaultPresetId(a));
        };

        Kr::Status status;
        EXPECT_FALSE(row.byManager ? Kr::OptionMgr::get()->save(false, true, true) : set->save(status));
        listener.heard = nullptr;
        EXPECT_EQ(told, 1);
        EXPECT_TRUE(set->dirty());
        // The file is back as this instance last wrote it, and the next save writes the change.
        std::filesystem::remove(folder);
        writeFile(path(), was);
        Kr::Status again;
        EXPECT_TRUE(set->save(again));
        EXPECT_EQ(stored(), row.stored);
        const boost::uuids::uuid chosen = row.renames ? stock : a;
        EXPECT_EQ(set->defaultPresetId(), chosen);
        const Kr::JSONNode document(fileText(path()));
        EXPECT_EQ(document["CommandPresets"]["defaultPresetId"].asIString(), Kr::fromUtf8(Kr::HStringfromUuid(chosen)));
    }
}
