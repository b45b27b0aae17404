// Whoever a preset set tells of one of its presets, or an adaptor that the set asks what version an
// input's values are of, may remove that preset from inside the event or the question. What the set
// was doing with the preset stops there: nothing freed is used, the removal is told once and the
// preset's record leaves the file.

#include "PresetSupport.h"

#include "Common/Lifetime.h"
#include "Notifications/Message.h"
#include "Notifications/MessageManager.h"
#include "presets/PresetRefusal.h"

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

/// The event on which the listener removes the preset, and the operation that fires it.
enum class Road {
    Added,
    RemovedBefore,
    RemovedAfter,
    SavedBefore,
    SavedBeforeOfAddWithSave,
    SavedBeforeOfNewValues,
    SavedAfter,
    LoadedBefore,
    LoadedAfter,
    Renamed,
    /// The rename that a client's assignment of another preset makes.
    RenamedByAssignment,
    DefaultChanged,
    /// An adaptor asked as the set writes the preset's record.
    AskedAsWritten,
    /// An adaptor asked as a command's start judges the preset, its default.
    AskedAsTheDefaultIsJudged,
    /// An adaptor asked as the user's load of the preset is judged.
    AskedAsItsLoadIsJudged,
    /// An adaptor asked as a client asks whether the preset is of a newer version.
    AskedAsItsVersionIsJudged,
};

const char* nameOf(Road road)
{
    constexpr const char* names[] = {"Added",
                                     "RemovedBefore",
                                     "RemovedAfter",
                                     "SavedBefore",
                                     "SavedBeforeOfAddWithSave",
                                     "SavedBeforeOfNewValues",
                                     "SavedAfter",
                                     "LoadedBefore",
                                     "LoadedAfter",
                                     "Renamed",
                                     "RenamedByAssignment",
                                     "DefaultChanged",
                                     "AskedAsWritten",
                                     "AskedAsTheDefaultIsJudged",
                                     "AskedAsItsLoadIsJudged",
                                     "AskedAsItsVersionIsJudged"};
    return names[static_cast<int>(road)];
}

/// Removes the played preset, with its events, on the road's event; counts the removals told.
class Remover : public Kv::CommandPresetsEventSite {
public:
    Remover(Kv::CommandPresets* set, Road road, const boost::uuids::uuid& id)
        : m_set(set)
        , m_road(road)
        , m_id(id)
    {
        set->subscribe(this);
    }
    ~Remover() override { m_set->unsubscribe(this); }

    bool acted = false;
    int removedBefore = 0;
    int removedAfter = 0;
    /// Events other than its removal's that told of the preset once it was removed.
    int toldSince = 0;

private:
    void act(Kv::CommandPresetsEvent* event, bool onThisRoad)
    {
        if (acted && event->id() == m_id)
            ++toldSince;
        if (acted || !onThisRoad || event->id() != m_id)
            return;
        acted = true;
        m_set->removePreset(m_id, true);
    }
    bool before(const Kv::CommandPresetsEvent* event) const { return event->timing() == Kr::Event::Before; }

    void onCommandPresetsDataEntryAdded(Kv::CommandPresetsEvent* event) override { act(event, m_road == Road::Added); }
    void onCommandPresetsDataEntryRemoved(Kv::CommandPresetsEvent* event) override
    {
        if (event->id() == m_id)
            ++(before(event) ? removedBefore : removedAfter);
        if (!acted)
            act(event, m_road == (before(event) ? Road::RemovedBefore : Road::RemovedAfter));
    }
    void onCommandPresetsDataEntrySaved(Kv::CommandPresetsEvent* event) override
    {
        const bool savedBefore = m_road == Road::SavedBefore || m_road == Road::SavedBeforeOfAddWithSave
                              || m_road == Road::SavedBeforeOfNewValues;
        act(event, before(event) ? savedBefore : m_road == Road::SavedAfter);
    }
    void onCommandPresetsDataEntryLoaded(Kv::CommandPresetsLoadPresetEvent* event) override
    {
        act(event, m_road == (before(event) ? Road::LoadedBefore : Road::LoadedAfter));
    }
    void onCommandPresetsDataEntryRenamed(Kv::CommandPresetsEvent* event) override
    {
        act(event, m_road == Road::Renamed || m_road == Road::RenamedByAssignment);
    }
    void onCommandPresetsDataDefaultEntryChange(Kv::CommandPresetsEvent* event) override
    {
        act(event, m_road == Road::DefaultChanged);
    }

    Kv::CommandPresets* m_set;
    Road m_road;
    boost::uuids::uuid m_id;
};

class ListenersThatRemoveThePresetTest : public ::testing::Test {
protected:
    /// Plays the road on a set of its own holding the preset "Played" with values.
    void play(Road road)
    {
        Kv::CommandPresets* set = PresetTest::registerSet(Kr::UuidGenerator::generateRandomUuid());
        ASSERT_NE(set, nullptr);
        const std::wstring file = PresetTest::fileOf(set);
        const auto adaptor = PresetTest::NumberAdaptor::attach(set, 2.5);
        const auto asked = PresetTest::AskedAdaptor::attach(set);
        const boost::uuids::uuid played = set->newId();
        const bool adding = road == Road::Added || road == Road::SavedBeforeOfAddWithSave;
        if (!adding) {
            ASSERT_TRUE(set->addPreset(played, L"Played", false, true, true, false, false));
            // A second input's values, which the adaptors are asked of after the first's.
            set->preset(played)->addInputValues({{0, L"Later", {{L"value", 1.0}}}}, false);
        }

        Remover remover(set, road, played);
        const auto removeWhenAsked = [&] {
            asked->keys.clear();
            asked->act = [&] {
                remover.acted = true;
                set->removePreset(played, true);
            };
        };
        switch (road) {
        case Road::Added: set->addPreset(played, L"Played", false, true, false, false, false); break;
        case Road::SavedBeforeOfAddWithSave: set->addPreset(played, L"Played", false, true, true, false, false); break;
        case Road::RemovedBefore:
        case Road::RemovedAfter: set->removePreset(played, true); break;
        case Road::SavedBefore:
        case Road::SavedAfter: set->savePreset(played, true); break;
        case Road::SavedBeforeOfNewValues:
            set->preset(played)->setInputValues({{0, L"Distance", {{L"value", 4.0}}}}, true);
            break;
        case Road::LoadedBefore:
            EXPECT_FALSE(set->loadPreset(played, true, {})) << "a preset that went before its load is not loaded";
            EXPECT_NE(set->loadedPresetId(), played);
            break;
        case Road::LoadedAfter: set->loadPreset(played, true, {}); break;
        case Road::Renamed: set->renamePreset(played, L"Renamed"); break;
        case Road::RenamedByAssignment: {
            const Kv::CommandPreset::Owned other = Kv::CommandPreset::make(set, set->newId(), L"Renamed", true, false);
            *set->preset(played) = *other;
            break;
        }
        case Road::DefaultChanged: set->defaultPresetId(played); break;
        case Road::AskedAsWritten: {
            // A preset written after it, whose record the write goes on to keep.
            ASSERT_TRUE(set->addPreset(set->newId(), L"Kept", false, true, true, false, false));
            removeWhenAsked();
            EXPECT_TRUE(set->renamePreset(played, L"Renamed"));
            EXPECT_EQ(PresetTest::recordNames(file), std::vector<std::wstring>{L"Kept"});
            break;
        }
        case Road::AskedAsTheDefaultIsJudged:
            ASSERT_TRUE(set->addPreset(Kv::CommandPresets::defaultValuesPresetId(),
                                       Kv::CommandPresets::defaultValuesDisplayName(), true, false, true, false,
                                       false));
            ASSERT_TRUE(set->defaultPresetId(played));
            removeWhenAsked();
            // The start goes on as where the chosen default is not there: with the default values, and
            // no warning.
            EXPECT_TRUE(set->loadDefaultPreset());
            EXPECT_EQ(set->loadedPresetId(), Kv::CommandPresets::defaultValuesPresetId());
            for (Kv::Message* message : Kv::MessageManager::get().messages())
                EXPECT_NE(message->key(), Kv::CommandPresets::defaultPresetRefusedKey);
            // And so does the next start, which finds the default gone.
            EXPECT_TRUE(set->loadDefaultPreset());
            break;
        case Road::AskedAsItsLoadIsJudged:
            removeWhenAsked();
            Kv::presetRefusal(*set->preset(played), nullptr);
            break;
        case Road::AskedAsItsVersionIsJudged:
            removeWhenAsked();
            EXPECT_FALSE(set->preset(played)->disabledBySchemaVer());
            break;
        }

        if (road >= Road::AskedAsWritten) {
            EXPECT_EQ(std::count(asked->keys.begin(), asked->keys.end(), L"Later"), 0)
                << "the adaptors are asked nothing more of a preset that went";
        }
        EXPECT_TRUE(remover.acted) << "the road was reached";
        EXPECT_EQ(set->preset(played), nullptr) << "the preset is gone";
        EXPECT_EQ(remover.removedBefore, 1) << "the coming removal is told once";
        EXPECT_EQ(remover.removedAfter, 1) << "the removal is told once";
        EXPECT_EQ(remover.toldSince, 0) << "nothing more is told of the preset once it went";
        const auto names = PresetTest::recordNames(file);
        EXPECT_EQ(
            std::count(names.begin(), names.end(), L"Played") + std::count(names.begin(), names.end(), L"Renamed"), 0)
            << "the preset's record left the file";
        // The set goes on: another preset saves the adaptor's values.
        const boost::uuids::uuid next = set->newId();
        ASSERT_TRUE(set->addPreset(next, L"Next", false, true, true, false, false));
        EXPECT_EQ(set->preset(next)->allInputValues().size(), 1u);
    }
};

} // namespace

TEST_F(ListenersThatRemoveThePresetTest, APresetRemovedByWhoeverItsSetTellsOfItIsNoLongerUsed)
{
    const Road roads[] = {Road::Added,
                          Road::RemovedBefore,
                          Road::RemovedAfter,
                          Road::SavedBefore,
                          Road::SavedBeforeOfAddWithSave,
                          Road::SavedBeforeOfNewValues,
                          Road::SavedAfter,
                          Road::LoadedBefore,
                          Road::LoadedAfter,
                          Road::Renamed,
                          Road::RenamedByAssignment,
                          Road::DefaultChanged,
                          Road::AskedAsWritten,
                          Road::AskedAsTheDefaultIsJudged,
                          Road::AskedAsItsLoadIsJudged,
                          Road::AskedAsItsVersionIsJudged};
    for (const Road road : roads) {
        SCOPED_TRACE(nameOf(road));
        play(road);
        if (HasFatalFailure())
            return;
    }
}

namespace {

/// Each caller that asks the set's adaptors what version the preset's values are of, on the preset
/// "Played", the set's default.
using Judged = std::function<void(Kv::CommandPresets&, const boost::uuids::uuid& played)>;
const std::vector<std::pair<const char*, Judged>>& judgings()
{
    static const std::vector<std::pair<const char*, Judged>> rows = {
        {"as it is written",
         [](Kv::CommandPresets& set, const boost::uuids::uuid& played) {
             EXPECT_TRUE(set.renamePreset(played, L"Renamed"));
         }},
        {"as the default is judged",
         [](Kv::CommandPresets& set, const boost::uuids::uuid&) { EXPECT_TRUE(set.loadDefaultPreset()); }},
        {"as the user's load is judged",
         [](Kv::CommandPresets& set, const boost::uuids::uuid& played) {
             EXPECT_EQ(Kv::presetRefusal(*set.preset(played), nullptr), L"");
         }},
        {"as a client asks whether it is of a newer version",
         [](Kv::CommandPresets& set, const boost::uuids::uuid& played) {
             EXPECT_FALSE(set.preset(played)->disabledBySchemaVer());
         }},
    };
    return rows;
}

/// Runs BODY for each caller of the version question, on a set of its own holding "Played", its
/// default, of the values of X and Y, and an adaptor to ask; BODY stages what the adaptor does and
/// has the caller judge.
using Staged = std::function<void(Kv::CommandPresets& set, PresetTest::AskedAdaptor& asked,
                                  const boost::uuids::uuid& played, const Judged& judged)>;
void forEachJudging(const Staged& body)
{
    for (const auto& [name, judged] : judgings()) {
        SCOPED_TRACE(name);
        const PresetTest::SharedSet shared(Kr::UuidGenerator::generateRandomUuid());
        Kv::CommandPresets* set = shared.get();
        const auto asked = PresetTest::AskedAdaptor::attach(set);
        const boost::uuids::uuid played = set->newId();
        ASSERT_TRUE(set->addPreset(played, L"Played", false, true, false, false, false));
        ASSERT_TRUE(set->defaultPresetId(played));
        set->preset(played)->setInputValues({{0, L"X", {{L"value", 1.0}}}, {0, L"Y", {{L"value", 2.0}}}}, false);
        body(*set, *asked, played, judged);
    }
}

} // namespace

TEST(ListenersThatGiveThePresetNewValuesTest, AnAdaptorAskedAVersionThatGivesThePresetNewValuesIsAskedOfTheValuesItHeld)
{
    forEachJudging([](Kv::CommandPresets& set, PresetTest::AskedAdaptor& asked, const boost::uuids::uuid& played,
                      const Judged& judged) {
        asked.keys.clear();
        // More values than the preset held, so that they take other memory.
        asked.act = [&] {
            set.preset(played)->setInputValues({{0, L"A", {{L"value", 1.0}}},
                                                {0, L"B", {{L"value", 2.0}}},
                                                {0, L"C", {{L"value", 3.0}}},
                                                {0, L"D", {{L"value", 4.0}}},
                                                {0, L"E", {{L"value", 5.0}}}},
                                               false);
        };
        judged(set, played);
        EXPECT_EQ(asked.keys, (std::vector<std::wstring>{L"X", L"Y"})) << "asked of the values the preset held";
        EXPECT_EQ(set.preset(played)->allInputValues().size(), 5u) << "the preset holds its new values";
    });
}

TEST_F(ListenersThatRemoveThePresetTest,
       AnAdaptorAskedAVersionThatRemovesAnotherPresetLeavesThePresetAskedOfAllItsValues)
{
    forEachJudging([](Kv::CommandPresets& set, PresetTest::AskedAdaptor& asked, const boost::uuids::uuid& played,
                      const Judged& judged) {
        // Another preset after it, whose record a write would come to.
        const boost::uuids::uuid other = set.newId();
        ASSERT_TRUE(set.addPreset(other, L"Other", false, true, false, false, false));
        set.preset(other)->setInputValues({{0, L"O", {{L"value", 3.0}}}}, false);
        asked.keys.clear();
        asked.act = [&] { EXPECT_TRUE(set.removePreset(other, true)); };
        judged(set, played);
        ASSERT_FALSE(asked.act) << "the adaptor was asked";
        // The removal's own write asks of the preset too; the question that removed it goes on.
        const auto asks = [&](const wchar_t* key) { return std::count(asked.keys.begin(), asked.keys.end(), key); };
        EXPECT_GE(asks(L"X"), 1);
        EXPECT_EQ(asks(L"Y"), asks(L"X")) << "the preset is still its set's, and asked of all it holds";
        EXPECT_EQ(asks(L"O"), 0) << "the removed one is asked nothing";
        EXPECT_NE(set.preset(played), nullptr);
        EXPECT_EQ(set.preset(other), nullptr);
        const auto names = PresetTest::recordNames(PresetTest::fileOf(&set));
        EXPECT_EQ(std::count(names.begin(), names.end(), L"Other"), 0) << "the other one's record left the file";
    });
}

TEST(ListenersThatDestroyThePresetTest, APresetItsClientDestroysLeavesItsSetAsASilentRemovalDoes)
{
    // Who destroys the preset "Played", and the set's call that was running then, if any.
    using Destroyed = std::function<void(Kv::CommandPresets&, PresetTest::AskedAdaptor&, Kv::CommandPreset&)>;
    const auto byTheAdaptor = [](PresetTest::AskedAdaptor& asked, Kv::CommandPreset& played) {
        asked.act = [&played] { played.destroy(); };
    };
    const std::pair<const char*, Destroyed> rows[] = {
        {"with no call of the set open",
         [](Kv::CommandPresets&, PresetTest::AskedAdaptor&, Kv::CommandPreset& played) { played.destroy(); }},
        {"by an adaptor asked as its record is written",
         [&](Kv::CommandPresets& set, PresetTest::AskedAdaptor& asked, Kv::CommandPreset& played) {
             const boost::uuids::uuid id = played.id();
             byTheAdaptor(asked, played);
             EXPECT_TRUE(set.renamePreset(id, L"Renamed"));
         }},
        {"by an adaptor asked as its load is judged",
         [&](Kv::CommandPresets&, PresetTest::AskedAdaptor& asked, Kv::CommandPreset& played) {
             byTheAdaptor(asked, played);
             EXPECT_EQ(Kv::presetRefusal(played, nullptr), L"");
         }},
        {"by an adaptor asked as a client asks whether it is of a newer version",
         [&](Kv::CommandPresets&, PresetTest::AskedAdaptor& asked, Kv::CommandPreset& played) {
             byTheAdaptor(asked, played);
             EXPECT_FALSE(played.disabledBySchemaVer());
         }},
    };
    for (const auto& [name, destroyed] : rows) {
        SCOPED_TRACE(name);
        const PresetTest::SharedSet shared(Kr::UuidGenerator::generateRandomUuid());
        Kv::CommandPresets* set = shared.get();
        const auto adaptor = PresetTest::NumberAdaptor::attach(set, 2.5);
        const auto asked = PresetTest::AskedAdaptor::attach(set);
        const boost::uuids::uuid played = set->newId();
        ASSERT_TRUE(set->addPreset(played, L"Played", false, true, true, false, false));
        ASSERT_TRUE(set->addPreset(set->newId(), L"Kept", false, true, true, false, false));
        ASSERT_EQ(PresetTest::recordNames(PresetTest::fileOf(set)).size(), 2u);

        const Kv::CommandPreset* gone = set->preset(played);
        destroyed(*set, *asked, *set->preset(played));
        ASSERT_FALSE(asked->act) << "the road was reached";
        EXPECT_FALSE(Kv::Lifetime::waitsToBeFreed(gone)) << "it was freed once the call it was destroyed in ended";
        EXPECT_EQ(set->preset(played), nullptr) << "the set let go of it";
        EXPECT_EQ(set->presets({}).size(), 1u);
        // The set goes on: another preset saves the adaptor's values, and the save leaves the destroyed
        // preset's record out of the file.
        const boost::uuids::uuid next = set->newId();
        ASSERT_TRUE(set->addPreset(next, L"Next", false, true, true, false, false));
        EXPECT_EQ(set->preset(next)->allInputValues().size(), 1u);
        auto names = PresetTest::recordNames(PresetTest::fileOf(set));
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::wstring>{L"Kept", L"Next"}));
    }
}

namespace {

/// Serves, and runs `act` once as it is asked whether it does.
class ServingAdaptor final : public KvTest::AttachedAdaptor<ServingAdaptor> {
public:
    mutable std::function<void()> act;

private:
    friend AttachedAdaptor;
    using AttachedAdaptor::AttachedAdaptor;

    bool onServes() const override
    {
        if (act)
            std::exchange(act, {})();
        return true;
    }
};

} // namespace

TEST(AdaptorsAskedWhetherTheyServeTest,
     ASaveWhoseAdaptorAskedWhetherItServesRemovesThePresetOrTakesTheSetBackSavesNothing)
{
    using Act = std::function<void(Kv::CommandPresets&, const boost::uuids::uuid& played)>;
    const std::pair<const char*, Act> rows[] = {
        {"the preset removed",
         [](Kv::CommandPresets& set, const boost::uuids::uuid& played) { set.removePreset(played, true); }},
        {"the set taken back", [](Kv::CommandPresets& set,
                                  const boost::uuids::uuid&) { Kv::CommandPresetsOptions::get().removePresets(&set); }},
    };
    for (const auto& [name, act] : rows) {
        SCOPED_TRACE(name);
        Kv::CommandPresets* set = PresetTest::registerSet(Kr::UuidGenerator::generateRandomUuid());
        ASSERT_NE(set, nullptr);
        const std::wstring file = PresetTest::fileOf(set);
        const auto serving = ServingAdaptor::attach(set);
        const boost::uuids::uuid played = set->newId();
        ASSERT_TRUE(set->addPreset(played, L"Played", false, true, true, false, false));
        serving->act = [&, act = act] { act(*set, played); };
        struct SavesHeard final : Kv::CommandPresetsEventSite {
            void onCommandPresetsDataEntrySaved(Kv::CommandPresetsEvent*) override { ++heard; }
            int heard = 0;
        } saves;
        set->subscribe(&saves);

        const bool gone = std::string(name) == "the set taken back";
        EXPECT_FALSE(set->savePreset(played, true)) << "nothing is saved";
        EXPECT_FALSE(serving->act) << "the adaptor was asked";
        if (!gone) {
            EXPECT_EQ(saves.heard, 0) << "nobody is told of a save of a preset that went";
            EXPECT_EQ(set->preset(played), nullptr);
            set->unsubscribe(&saves);
            Kv::CommandPresetsOptions::get().removePresets(set);
        }
        Kr::FileUtil::remove(boost::filesystem::path(file));
    }
}
