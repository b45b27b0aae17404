#include "Foundation/Options/Option.h"
#include "Foundation/Files/FileEvents.h"
#include "Foundation/Files/FileUtil.h"
#include "Foundation/Files/PathInfo.h"
#include "Foundation/Options/OptionEvents.h"
#include "Foundation/Options/OptionGroup.h"
#include "Foundation/Options/OptionMgr.h"
#include "Foundation/Options/StandardOptionGroups.h"
#include "Foundation/Status.h"
#include "Foundation/TextConversion.h"
#include "Support/InstanceBodies.h"
#include "Support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

namespace {

std::wstring sharedFile()
{
    return Kr::fromUtf8(KvTest::testRoot().string()) + L"/Öptions/Shared ✓.xml";
}

/// A group kept in the stock shared file format at a path of the test's choice.
class FileGroup : public Kr::OptionGroup {
public:
    FileGroup(const char* id, std::wstring file, std::vector<std::wstring> alternatives = {})
        : OptionGroup(id, L"Test group")
        , m_file(std::move(file))
        , m_alternatives(std::move(alternatives))
    {
    }

    // The hooks run from a copy, as one may destroy the group.
    std::function<void()> duringSave;
    std::function<void()> onReloaded;
    std::function<void(Kr::OptionBase*)> onChanged;
    std::function<void()> duringReset;
    /// Stands for a load of a file of the group's own, answering whether it read it.
    std::function<bool()> ownLoad;

protected:
    std::wstring onPersistFile(std::vector<std::wstring>& alternatives) override
    {
        alternatives.insert(alternatives.end(), m_alternatives.begin(), m_alternatives.end());
        return m_file;
    }
    bool onSave(const std::wstring& path, Kr::Status& status) override
    {
        ++saves;
        if (duringSave)
            duringSave();
        return OptionGroup::onSave(path, status);
    }
    bool onLoad(const std::wstring& path, Kr::Status& status) override
    {
        if (const auto hook = ownLoad)
            return hook();
        // Goes on once the stock load read the file, as a derived group does.
        if (!OptionGroup::onLoad(path, status))
            return false;
        ++loads;
        return true;
    }
    void onOptionChanged(Kr::OptionBase* option) override
    {
        if (const auto hook = onChanged)
            hook(option);
    }
    void onOptionsReloaded(bool, const std::wstring&, Kr::Status&) override
    {
        ++reloads;
        if (const auto hook = onReloaded)
            hook();
    }
    void onReset(Kr::Status&, bool) override
    {
        if (const auto hook = duringReset)
            hook();
    }

public:
    int saves = 0;
    int loads = 0;
    int reloads = 0;

private:
    std::wstring m_file;
    std::vector<std::wstring> m_alternatives;
};

/// A client's listener of option changes, subscribed for its lifetime.
struct ChangeListener final : Kr::OptionEventSite {
    ChangeListener() { Kr::OptionEventSource::get().subscribe(this); }
    void onOptionValueChanged(Kr::OptionEvent* event) override
    {
        ++changes;
        if (heard)
            heard(event);
    }

    int changes = 0;
    std::function<void(Kr::OptionEvent*)> heard;
};

/// A client's listener of the damaged files kept aside, subscribed for its lifetime.
struct KeptListener final : Kr::FileEventSite {
    KeptListener() { Kr::FileEventSource::get().subscribe(this); }
    void onDamagedFileKept(Kr::DamagedFileEvent*) override
    {
        ++kept;
        if (heard)
            heard();
    }

    int kept = 0;
    std::function<void()> heard;
};

std::string fileText()
{
    std::string text;
    Kr::FileUtil::readTextFile(sharedFile(), text);
    return text;
}

} // namespace

TEST(OptionTest, GroupsSharingAFileKeepEachOthersEntriesAndTheStoredStubs)
{
    {
        FileGroup first("FirstGroup", sharedFile());
        Kr::Option<bool> flag("flag", L"Flag", L"", true, &first);
        Kr::Option<double> ratio("ratio", L"Ratio", L"", 0.0, &first);
        auto* names = new Kr::Option<std::vector<std::wstring>>("names", &first);
        FileGroup second("SecondGroup", sharedFile());
        Kr::Option<std::wstring> label("label", L"Label", L"", L"", &second);

        flag.value(false);
        ratio.value(0.1 + 0.2);
        names->value({L"a;b", L"", L"c\\d ünï"});
        label.value(L"Grüße <&> \"x\"");
        Kr::Status status;
        ASSERT_TRUE(first.save(status));
        ASSERT_TRUE(second.save(status));
        EXPECT_TRUE(status.isOk());
        EXPECT_FALSE(first.dirty());
    }
    {
        // Only the first group exists now, and it makes only one of its options.
        FileGroup first("FirstGroup", sharedFile());
        Kr::Option<bool> flag("flag", L"Flag", L"", true, &first);
        Kr::Status status;
        ASSERT_TRUE(first.load(status));
        EXPECT_FALSE(flag.value());
        ASSERT_NE(first.dynamicStub("ratio"), nullptr);

        flag.value(true);
        EXPECT_TRUE(first.dirty());
        ASSERT_TRUE(first.save(status));
    }
    {
        FileGroup first("FirstGroup", sharedFile());
        FileGroup second("SecondGroup", sharedFile());
        Kr::Status status;
        ASSERT_TRUE(first.load(status));
        ASSERT_TRUE(second.load(status));
        auto* ratio = new Kr::Option<double>("ratio", &first);
        ratio->dynamicSetting(true);
        EXPECT_TRUE(first.populateFromDynamicStub(ratio));
        EXPECT_EQ(ratio->value(), 0.1 + 0.2);
        EXPECT_FALSE(first.dirty());
        auto* names = new Kr::Option<std::vector<std::wstring>>("names", &first);
        first.populateFromDynamicStub(names);
        EXPECT_EQ(names->value(), (std::vector<std::wstring>{L"a;b", L"", L"c\\d ünï"}));
        Kr::Option<bool> flag("flag", L"Flag", L"", false, &first);
        first.populateFromDynamicStub(&flag);
        EXPECT_TRUE(flag.value());
        Kr::Option<std::wstring> label("label", &second);
        second.populateFromDynamicStub(&label);
        EXPECT_EQ(label.value(), L"Grüße <&> \"x\"");

        // An option that no longer persists leaves the file at the next save.
        ratio->persist(false);
        ASSERT_TRUE(first.save(status));
        EXPECT_EQ(fileText().find("ratio"), std::string::npos);
        EXPECT_NE(fileText().find("label"), std::string::npos);
    }
}

TEST(OptionTest, AGroupFoundOnlyInAnAlternativeFileLoadsFromItAndIsWrittenToItsOwn)
{
    const auto old = Kr::fromUtf8(KvTest::testRoot().string()) + L"/old/Options.xml";
    // The group is written to the shared file and to the old one: the test run again must find it
    // only in the old file once more.
    for (const std::wstring& file : {sharedFile(), old})
        KvTest::restoreFileAfterThisTest(std::filesystem::path(Kr::toUtf8(file)));
    {
        FileGroup writer("MovedGroup", old);
        Kr::Option<int> count("count", L"Count", L"", 0, &writer);
        count.value(-42);
        Kr::Status status;
        ASSERT_TRUE(writer.save(status));
    }
    FileGroup moved("MovedGroup", sharedFile(), {old});
    Kr::Option<int> count("count", L"Count", L"", 0, &moved);
    Kr::Status status;
    EXPECT_TRUE(moved.load(status));
    EXPECT_EQ(count.value(), -42);
    EXPECT_TRUE(moved.dirty());

    ASSERT_TRUE(Kr::OptionMgr::get()->save(false, true, true));
    EXPECT_EQ(moved.saves, 1);
    EXPECT_NE(fileText().find("-42"), std::string::npos);
    // Clean now: a save of dirty groups leaves it alone; a full save does not.
    Kr::OptionMgr::get()->save(false, true, true);
    EXPECT_EQ(moved.saves, 1);
    Kr::OptionMgr::get()->save(true, false, true);
    EXPECT_EQ(moved.saves, 2);
}

TEST(OptionTest, TheManagerSaveNeverThrowsAndCarriesOutNestedRequests)
{
    FileGroup thrower("ThrowingGroup", sharedFile());
    FileGroup earlier("EarlierGroup", sharedFile());
    FileGroup reentrant("ReentrantGroup", sharedFile());
    FileGroup machine("MachineGroup", sharedFile());
    machine.machineSpecific(true);
    for (auto* group : {&thrower, &reentrant, &machine})
        group->markDirty();
    thrower.duringSave = [] { throw std::runtime_error("disk on fire"); };
    reentrant.duringSave = [&] {
        // A save asked for from inside a save runs after the current pass, not inside it.
        if (reentrant.saves == 1) {
            earlier.markDirty();
            EXPECT_TRUE(Kr::OptionMgr::get()->save(false, true, true));
            EXPECT_EQ(reentrant.saves, 1);
        }
    };

    EXPECT_FALSE(Kr::OptionMgr::get()->save(false, false, true));
    EXPECT_TRUE(Kr::OptionMgr::get()->lastSaveStatus().isError());
    EXPECT_EQ(reentrant.saves, 1);
    // The group passed over before the nested request is saved by the second pass.
    EXPECT_EQ(earlier.saves, 1);
    // The nested request asked for machine-specific groups too.
    EXPECT_EQ(machine.saves, 1);
    EXPECT_NE(fileText().find("ReentrantGroup"), std::string::npos);
}

// Saving or reloading reaches the groups registered as it begins: one that a group's hook destroys
// on the way is not reached, nor one made meanwhile in its place, as a client's member made again
// is, which the next pass reaches.
TEST(OptionTest, TheManagerSaveAndReloadSkipAGroupDestroyedOnTheWayAndOneMadeInItsPlace)
{
    struct Row {
        const char* name;
        bool saving;
        bool madeAgain;
    };
    for (const Row row : {Row{"reload, destroyed", false, false}, Row{"reload, made again in its place", false, true},
                          Row{"save, destroyed", true, false}, Row{"save, made again in its place", true, true}}) {
        SCOPED_TRACE(row.name);
        FileGroup first("FirstGroup", sharedFile());
        std::optional<FileGroup> inItsPlace;
        inItsPlace.emplace("LeavingGroup", sharedFile());
        const FileGroup* const leaving = &*inItsPlace;
        FileGroup after("AfterGroup", sharedFile());
        const auto passes = [&](const FileGroup& group) { return row.saving ? group.saves : group.reloads; };
        const auto pass = [&] {
            if (row.saving) {
                // A save reaches the dirty groups only.
                for (FileGroup* group : {&first, inItsPlace ? &*inItsPlace : nullptr, &after})
                    if (group)
                        group->markDirty();
                Kr::OptionMgr::get()->save(false, false, true);
            } else {
                Kr::Status status;
                Kr::OptionMgr::get()->reload(status);
            }
        };
        (row.saving ? first.duringSave : first.onReloaded) = [&] {
            if (passes(first) > 1)
                return;
            inItsPlace.reset();
            if (row.madeAgain) {
                inItsPlace.emplace("NewcomerGroup", sharedFile());
                inItsPlace->markDirty();
            }
        };

        pass();
        EXPECT_EQ(passes(first), 1);
        EXPECT_EQ(passes(after), 1);
        if (!row.madeAgain)
            continue;
        ASSERT_EQ(&*inItsPlace, leaving) << "made again in the place of the one that went";
        EXPECT_EQ(passes(*inItsPlace), 0);
        pass();
        EXPECT_EQ(passes(*inItsPlace), 1);
        EXPECT_EQ(passes(after), 2);
    }
}

// Resetting or loading a group reaches the options it has as it begins: one that the group's hook
// deletes on the way is not reached, nor one made meanwhile in its place, which keeps its value.
TEST(OptionTest, AGroupsResetAndLoadSkipAnOptionDeletedOnTheWayAndOneMadeInItsPlace)
{
    struct Road {
        const char* name;
        bool load;
        bool madeAgain;
    };
    for (const Road road : {Road{"reset, deleted", false, false}, Road{"reset, made again", false, true},
                            Road{"load, deleted", true, false}, Road{"load, made again", true, true}}) {
        SCOPED_TRACE(road.name);
        FileGroup group("WalkedGroup", sharedFile());
        Kr::Option<int> first("first", L"First", L"", 0, &group);
        std::optional<Kr::Option<int>> inItsPlace;
        inItsPlace.emplace("leaving", L"Leaving", L"", 0, &group);
        const Kr::OptionBase* const leaving = &*inItsPlace;
        Kr::Option<int> after("after", L"After", L"", 0, &group);
        for (auto* option : {&first, &*inItsPlace, &after})
            option->value(1);
        Kr::Status status;
        ASSERT_TRUE(group.save(status));
        for (auto* option : {&first, &*inItsPlace, &after})
            option->value(2);
        bool replaced = false;
        group.onChanged = [&](Kr::OptionBase* option) {
            if (option != &first || std::exchange(replaced, true))
                return;
            inItsPlace.reset();
            if (!road.madeAgain)
                return;
            inItsPlace.emplace("leaving", L"Leaving", L"", 0, &group);
            inItsPlace->value(5);
        };

        if (road.load)
            EXPECT_TRUE(group.load(status));
        else
            group.reset(status);
        const int walked = road.load ? 1 : 0;
        EXPECT_EQ(first.value(), walked);
        EXPECT_EQ(after.value(), walked);
        if (road.madeAgain) {
            ASSERT_EQ(&*inItsPlace, leaving) << "made again in the place of the one that went";
            EXPECT_EQ(inItsPlace->value(), 5);
        }
    }
}

// A group destroyed during its own reset, load or reload, by a client's listener of its first
// option's change or by its own hook, ends it there: the option after is not reached, and nothing
// more of the group runs, its reload hook and what a derived load does once the stock one read
// the file included; the stock load that it ends answers that nothing loaded.
TEST(OptionTest, AGroupDestroyedDuringItsOwnResetOrLoadEndsItThere)
{
    enum class Road { Reset, ResetHook, Load, LoadHook, LoadOlderHook, LoadOlder, Reload, StoredValue };
    struct Row {
        const char* name;
        Road road;
    };
    const auto absent = Kr::fromUtf8((KvTest::testRoot() / "Absent" / "Options.xml").string());
    for (const Row row : {Row{"reset", Road::Reset}, Row{"reset, by its hook", Road::ResetHook},
                          Row{"load", Road::Load}, Row{"load, by its hook, before an older file", Road::LoadHook},
                          Row{"load, by its hook, reading an older file", Road::LoadOlderHook},
                          Row{"load from an older file", Road::LoadOlder}, Row{"reload", Road::Reload},
                          Row{"a stored value taken", Road::StoredValue}}) {
        SCOPED_TRACE(row.name);
        Kr::Status status;
        {
            FileGroup writer("GoneOnItsWayGroup", sharedFile());
            Kr::Option<int> first("first", L"First", L"", 1, &writer);
            Kr::Option<int> second("second", L"Second", L"", 1, &writer);
            writer.markDirty();
            ASSERT_TRUE(writer.save(status));
        }
        const bool older = row.road == Road::LoadHook || row.road == Road::LoadOlderHook || row.road == Road::LoadOlder;
        auto group = std::make_unique<FileGroup>("GoneOnItsWayGroup", older ? absent : sharedFile(),
                                                 older ? std::vector{sharedFile()} : std::vector<std::wstring>{});
        auto* first = new Kr::Option<int>("first", L"First", L"", 0, group.get());
        auto* second = new Kr::Option<int>("second", L"Second", L"", 0, group.get());
        if (row.road == Road::StoredValue) {
            ASSERT_TRUE(group->load(status));
        }
        first->value(2);
        second->value(2);
        int reloads = 0;
        group->onReloaded = [&] { ++reloads; };
        ChangeListener listener;
        bool ownFileTried = false;
        if (row.road == Road::ResetHook)
            group->duringReset = [&] { group.reset(); };
        else if (row.road == Road::LoadHook)
            group->ownLoad = [&] {
                group.reset();
                return false;
            };
        else if (row.road == Road::LoadOlderHook)
            group->ownLoad = [&] {
                // Its own file is absent; the older one reads.
                if (!std::exchange(ownFileTried, true))
                    return false;
                group.reset();
                return true;
            };
        else
            listener.heard = [&](Kr::OptionEvent*) { group.reset(); };

        FileGroup* const walked = group.get();
        switch (row.road) {
        case Road::Reset:
        case Road::ResetHook: walked->reset(status); break;
        case Road::Load:
        case Road::LoadOlder:
        case Road::LoadHook: EXPECT_FALSE(walked->load(status)); break;
        case Road::LoadOlderHook: EXPECT_TRUE(walked->load(status)); break;
        case Road::Reload: walked->reload(status); break;
        case Road::StoredValue: EXPECT_TRUE(walked->populateFromDynamicStub(first)); break;
        }
        EXPECT_FALSE(group);
        const bool byItsLoad = row.road == Road::LoadHook || row.road == Road::LoadOlderHook;
        EXPECT_EQ(listener.changes, row.road == Road::ResetHook ? 2 : byItsLoad ? 0 : 1);
        EXPECT_EQ(reloads, 0);
    }
}

// An option destroyed while its change is told, alone or with its group, by the group's hook or a
// client's listener, also inside a change that the listener makes, is told no further: a later
// listener hears nothing of it, and the event in hand no longer names it.
TEST(OptionTest, AnOptionDestroyedWhileItsChangeIsToldIsToldNoFurther)
{
    enum class By { Hook, Listener, ListenerOfAChangeItMade };
    struct Row {
        const char* name;
        By by;
        bool withItsGroup;
    };
    for (const Row row :
         {Row{"the group's hook, the option", By::Hook, false}, Row{"the group's hook, the group", By::Hook, true},
          Row{"a listener, the option", By::Listener, false}, Row{"a listener, the group", By::Listener, true},
          Row{"a listener of a change it made, the group", By::ListenerOfAChangeItMade, true}}) {
        SCOPED_TRACE(row.name);
        auto group = std::make_unique<FileGroup>("ToldGroup", sharedFile());
        auto* option = new Kr::Option<int>("told", L"Told", L"", 0, group.get());
        ChangeListener first;
        ChangeListener later;
        option->value(1);
        ASSERT_EQ(later.changes, 1);
        later.changes = first.changes = 0;

        const auto destroy = [&] {
            if (row.withItsGroup)
                group.reset();
            else
                delete option;
        };
        std::vector<const Kr::OptionBase*> named;
        if (row.by == By::Hook) {
            group->onChanged = [&](Kr::OptionBase*) { destroy(); };
        } else {
            first.heard = [&](Kr::OptionEvent* event) {
                if (row.by == By::ListenerOfAChangeItMade && first.changes == 1)
                    option->value(3);
                else
                    destroy();
                named.push_back(event->option());
            };
        }
        option->value(2);
        EXPECT_EQ(later.changes, 0);
        EXPECT_EQ(first.changes, int(row.by));
        EXPECT_EQ(named, std::vector<const Kr::OptionBase*>(int(row.by), nullptr));
        EXPECT_EQ(group == nullptr, row.withItsGroup);
    }
}

// A change that a client fires itself reaches every listener as it was fired, a null event and one
// that names no option included: only an event whose option was deleted on the way is held back.
TEST(OptionTest, AChangeAClientFiresItselfReachesTheListenersAsFired)
{
    ChangeListener listener;
    std::vector<const Kr::OptionEvent*> heard;
    listener.heard = [&](Kr::OptionEvent* event) { heard.push_back(event); };
    Kr::OptionEvent namingNone(nullptr);
    Kr::OptionEventSource::get().fireOptionValueChanged(nullptr);
    Kr::OptionEventSource::get().fireOptionValueChanged(&namingNone);
    EXPECT_EQ(heard, (std::vector<const Kr::OptionEvent*>{nullptr, &namingNone}));
}

// A group destroyed deletes each of its options once, also where a client's option deletes a later
// one of the group as it goes, as an option may be deleted before its group.
TEST(OptionTest, AGroupDestroyedDeletesEachOptionOnceAlsoOneAnEarlierDeletes)
{
    int deleted = 0;
    struct Counted : Kr::Option<int> {
        Counted(const char* id, Kr::OptionGroup* group, int& deleted)
            : Option(id, L"", L"", 0, group)
            , m_deleted(deleted)
        {
        }
        ~Counted() override { ++m_deleted; }
        int& m_deleted;
    };
    struct Holder : Counted {
        Holder(Kr::OptionGroup* group, int& deleted)
            : Counted("holder", group, deleted)
            , m_held(new Counted("held", group, deleted))
        {
        }
        ~Holder() override { delete m_held; }
        Counted* m_held;
    };
    auto* group = new FileGroup("HoldingGroup", sharedFile());
    new Holder(group, deleted);
    new Counted("after", group, deleted);
    ASSERT_EQ(group->options().size(), 3u);
    delete group;
    EXPECT_EQ(deleted, 3);
}

// The stock save keeps a damaged file aside before it writes a new one, and tells the file listeners
// so. A group that one of them destroys there, in its own save or the manager's, ends its save: it
// answers false and writes nothing, also where another group was made at its address, which takes
// nothing of the old one's save as its own and stays dirty.
TEST(OptionTest, AGroupDestroyedWhileItsDamagedFileIsKeptAsideEndsItsSave)
{
    enum class By { Group, Manager, GroupMadeAgain };
    struct Row {
        const char* name;
        By by;
    };
    for (const Row row : {Row{"its own save", By::Group}, Row{"the manager's save", By::Manager},
                          Row{"its own save, another made at its address", By::GroupMadeAgain}}) {
        SCOPED_TRACE(row.name);
        // A folder of the row's own, which goes with the test: the copies kept aside meet no other
        // test's, and the damage is kept and told anew when the test runs again.
        const auto folder = KvTest::testRoot() / "KeptAside" / std::to_string(int(row.by));
        KvTest::restoreAfterThisTest([folder] {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        });
        const auto file = Kr::fromUtf8((folder / "Options.xml").string());
        const std::string damaged = "<Options><OptionGroup id=";
        ASSERT_TRUE(Kr::FileUtil::writeTextFile(file, damaged));
        std::optional<FileGroup> group(std::in_place, "KeptAsideGroup", file);
        FileGroup* const address = &*group;
        new Kr::Option<bool>("flag", L"Flag", L"", true, address);
        address->markDirty();
        KeptListener listener;
        listener.heard = [&] {
            group.reset();
            if (row.by == By::GroupMadeAgain) {
                group.emplace("KeptAsideGroup", file);
                group->markDirty();
            }
        };

        Kr::Status status;
        EXPECT_FALSE(row.by == By::Manager ? Kr::OptionMgr::get()->save(false, false, true) : address->save(status));
        EXPECT_EQ(listener.kept, 1);
        std::string text;
        ASSERT_TRUE(Kr::FileUtil::readTextFile(file, text));
        EXPECT_EQ(text, damaged) << "nothing written once the group went";
        if (row.by != By::GroupMadeAgain) {
            EXPECT_FALSE(group);
            continue;
        }
        ASSERT_EQ(&*group, address) << "made again in the place of the one that went";
        EXPECT_TRUE(group->dirty());
        EXPECT_EQ(group->dynamicStub("flag"), nullptr);
    }
}

// What a file listener does while the stock save keeps a damaged file aside is saved with the rest: a
// change it makes to the group is written, and another group of the file that it saves meanwhile
// keeps its entries, rather than the save writing what it had gathered before and marking the group
// clean. A file of another kind that it writes there is written over with a fresh one.
TEST(OptionTest, WhatAFileListenerChangesOrSavesWhileTheDamagedFileIsKeptAsideIsKept)
{
    enum class Does { Changes, SavesAnother, WritesAnotherKind };
    struct Row {
        const char* name;
        Does does;
        const char* folder;
    };
    for (const Row row : {Row{"a change to the group", Does::Changes, "changed"},
                          Row{"another group of the file saved", Does::SavesAnother, "saved"},
                          Row{"a file of another kind written", Does::WritesAnotherKind, "other"}}) {
        SCOPED_TRACE(row.name);
        const auto folder = KvTest::testRoot() / "KeptAside" / row.folder;
        KvTest::restoreAfterThisTest([folder] {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        });
        const auto file = Kr::fromUtf8((folder / "Options.xml").string());
        ASSERT_TRUE(Kr::FileUtil::writeTextFile(file, std::string("<Options><OptionGroup id=")));
        FileGroup group("KeptGroup", file);
        auto* count = new Kr::Option<int>("count", L"Count", L"", 1, &group);
        group.markDirty();
        FileGroup other("NeighbourGroup", file);
        new Kr::Option<int>("other", L"Other", L"", -7, &other);
        other.markDirty();
        KeptListener listener;
        listener.heard = [&] {
            switch (row.does) {
            case Does::Changes: count->value(-42); break;
            case Does::SavesAnother: {
                Kr::Status saved;
                EXPECT_TRUE(other.save(saved));
                break;
            }
            case Does::WritesAnotherKind:
                ASSERT_TRUE(Kr::FileUtil::writeTextFile(file, std::string("<Other><Thing/></Other>")));
                break;
            }
        };

        Kr::Status status;
        EXPECT_TRUE(group.save(status));
        EXPECT_EQ(listener.kept, 1);
        std::string text;
        ASSERT_TRUE(Kr::FileUtil::readTextFile(file, text));
        EXPECT_NE(text.find(R"(id="KeptGroup")"), std::string::npos) << text;
        EXPECT_FALSE(group.dirty());
        switch (row.does) {
        case Does::Changes: EXPECT_NE(text.find("\"-42\""), std::string::npos) << text; break;
        case Does::SavesAnother:
            EXPECT_NE(text.find(R"(id="NeighbourGroup")"), std::string::npos) << text;
            EXPECT_NE(text.find("\"-7\""), std::string::npos) << text;
            EXPECT_FALSE(other.dirty());
            break;
        case Does::WritesAnotherKind:
            EXPECT_NE(text.find("<Options"), std::string::npos) << text;
            EXPECT_EQ(text.find("<Other"), std::string::npos) << text;
            break;
        }
    }
}

TEST(OptionTest, DamagedOrUnreadableFilesWarnOnLoadAndAreNeverOverwrittenBlindly)
{
    ASSERT_TRUE(Kr::FileUtil::writeTextFile(sharedFile(), std::string("<Options><OptionGroup id=")));
    FileGroup group("DamagedGroup", sharedFile());
    Kr::Option<bool> flag("flag", L"Flag", L"", true, &group);
    Kr::Status status;
    EXPECT_FALSE(group.load(status));
    EXPECT_TRUE(status.isWarning());
    // The warning says what is wrong with the text, not only that something is.
    EXPECT_NE(status.toString().find(L"not well-formed"), std::wstring::npos) << Kr::toUtf8(status.toString());
    EXPECT_TRUE(flag.value());
    // The save replaces a damaged file, once its bytes are kept beside it.
    flag.value(false);
    Kr::Status saved;
    EXPECT_TRUE(group.save(saved));
    EXPECT_NE(fileText().find("DamagedGroup"), std::string::npos);
    int kept = 0;
    for (const auto& entry : std::filesystem::directory_iterator(Kr::toPath(sharedFile()).parent_path().string())) {
        if (entry.path().filename().string().starts_with("Shared ✓.damaged-")) {
            std::string text;
            Kr::FileUtil::readTextFile(Kr::toPath(Kr::fromUtf8(entry.path().string())), text);
            EXPECT_EQ(text, "<Options><OptionGroup id=");
            ++kept;
        }
    }
    EXPECT_EQ(kept, 1);

    // A folder where the file should be cannot be read, so it is not replaced either.
    // A folder of its own inside the test's, so that the lock beside it stays there too.
    const auto folder = Kr::fromUtf8((KvTest::testRoot() / "Blocked").string());
    ASSERT_TRUE(Kr::FileUtil::createFolders(Kr::toPath(folder)));
    FileGroup blocked("BlockedGroup", folder);
    blocked.markDirty();
    Kr::Status refused;
    EXPECT_FALSE(blocked.save(refused));
    EXPECT_TRUE(refused.isError());
}

TEST(OptionTest, GroupsOwnTheirOptionsAndRenderedOptionsLeaveWithTheirOwner)
{
    auto* owner = new FileGroup("OwnerGroup", sharedFile());
    FileGroup shower("ShowerGroup", sharedFile());
    auto* shown = new Kr::Option<bool>("shown", L"Shown", L"", false, owner);
    shower.addRenderedOption(shown);
    shower.addRenderedOption(shown);
    EXPECT_EQ(shower.renderedOptions().size(), 1u);
    EXPECT_EQ(owner->option("shown"), shown);
    EXPECT_EQ(Kr::OptionMgr::get()->group("OwnerGroup"), owner);

    shown->value(true);
    EXPECT_TRUE(owner->resetOption("shown"));
    EXPECT_FALSE(shown->value());
    EXPECT_FALSE(owner->resetOption("absent"));

    delete owner; // deletes its option, which leaves the group showing it
    EXPECT_TRUE(shower.renderedOptions().empty());
    EXPECT_EQ(Kr::OptionMgr::get()->group("OwnerGroup"), nullptr);
}

TEST(OptionTest, StandardGroupsStartWithTheirDefaultsAndPersist)
{
    auto* bootstrap = Kr::BootstrapOptionGroup::get();
    EXPECT_EQ(bootstrap, Kr::BootstrapOptionGroup::get());
    EXPECT_EQ(bootstrap->userLanguageId(), 1033u);
    EXPECT_FALSE(bootstrap->enableAnalyticsApplog());
    EXPECT_FALSE(Kr::GeneralOptionGroup::get()->showSubscribeErrors());

    // The groups outlive the test: their values and files are put back as they were.
    std::vector<std::wstring> alternatives;
    for (const std::wstring& file :
         {bootstrap->persistFile(alternatives), Kr::GeneralOptionGroup::get()->persistFile(alternatives)})
        KvTest::restoreFileAfterThisTest(file);
    KvTest::restoreAfterThisTest([bootstrap] {
        bootstrap->userLanguageId(1033);
        Kr::GeneralOptionGroup::get()->showSubscribeErrors(false);
    });
    bootstrap->userLanguageId(1031);
    Kr::GeneralOptionGroup::get()->showSubscribeErrors(true);
    ASSERT_TRUE(Kr::OptionMgr::get()->save(false, true, true));
    std::vector<std::wstring> unused;
    std::string text;
    ASSERT_TRUE(Kr::FileUtil::readTextFile(bootstrap->persistFile(unused), text));
    EXPECT_NE(text.find("\"1031\""), std::string::npos);
    ASSERT_TRUE(Kr::FileUtil::readTextFile(Kr::GeneralOptionGroup::get()->persistFile(unused), text));
    EXPECT_NE(text.find("ShowSubscribeErrors"), std::string::npos);
}

namespace {

/// The language chosen since start, as the option holds it.
std::wstring chosenLanguage()
{
    const auto* option =
        dynamic_cast<const Kr::Option<std::wstring>*>(Kr::BootstrapOptionGroup::get()->option("userLanguageOptionId"));
    return option ? option->value() : L"(no option)";
}

} // namespace

TEST(OptionTest, TheBootstrapLanguageStoredUnderItsFormerIdIsRead)
{
    const auto file = Kr::PathInfo::bootstrapOptionsDirectory(true) / "BootstrapOptions.xml";
    ASSERT_TRUE(Kr::FileUtil::writeTextFile(file,
                                            R"(<Options><OptionGroup id="BootstrapOptionGroup">)"
                                            R"(<Option id="UserLanguage" Value="de-DE"/></OptionGroup></Options>)"));
    auto* bootstrap = Kr::BootstrapOptionGroup::get();
    Kr::Status status;
    ASSERT_TRUE(bootstrap->load(status));
    EXPECT_EQ(chosenLanguage(), L"de-DE");
    ASSERT_NE(bootstrap->option("userLanguageOptionId"), nullptr);

    bootstrap->userLanguage(L"fr-FR");
    ASSERT_TRUE(bootstrap->save(status));
    bootstrap->userLanguage(L"en-US");
    ASSERT_TRUE(bootstrap->load(status));
    EXPECT_EQ(chosenLanguage(), L"fr-FR") << "the current id wins over the former one";
}

// The language a process started with is fixed at its first use, which another test of a whole run
// may have made already with a language of its own.
KV_TEST_IN_AN_INSTANCE(OptionTest, TheLanguageStartedWithOutlastsALanguageChosenSavedAndReadAgain)
{
    auto* bootstrap = Kr::BootstrapOptionGroup::get();
    bootstrap->userLanguage(L"de-DE");
    Kr::Status status;
    ASSERT_TRUE(bootstrap->save(status));
    Kr::OptionMgr::get()->reload(status);
    EXPECT_EQ(chosenLanguage(), L"de-DE");
    EXPECT_EQ(bootstrap->userLanguage(), L"en-US") << "reading the options again restarts nothing";
    bootstrap->reset(status);
    EXPECT_EQ(bootstrap->userLanguage(), L"en-US");
}
