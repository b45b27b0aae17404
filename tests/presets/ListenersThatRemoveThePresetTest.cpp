// Whoever a preset set tells of one of its presets may remove that preset from inside the event.
// What the set was doing with the preset stops there: nothing freed is used, and the removal is
// told once.

#include "PresetSupport.h"

#include <functional>
#include <string>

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
    DefaultChanged,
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
                                     "DefaultChanged"};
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

private:
    void act(Kv::CommandPresetsEvent* event, bool onThisRoad)
    {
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
        act(event, m_road == Road::Renamed);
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
        const auto adaptor = PresetTest::NumberAdaptor::attach(set, 2.5);
        const boost::uuids::uuid played = set->newId();
        const bool adding = road == Road::Added || road == Road::SavedBeforeOfAddWithSave;
        if (!adding) {
            ASSERT_TRUE(set->addPreset(played, L"Played", false, true, true, false, false));
        }

        Remover remover(set, road, played);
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
        case Road::LoadedAfter: set->loadPreset(played, true, {}); break;
        case Road::Renamed: set->renamePreset(played, L"Renamed"); break;
        case Road::DefaultChanged: set->defaultPresetId(played); break;
        }

        EXPECT_TRUE(remover.acted) << "the road was reached";
        EXPECT_EQ(set->preset(played), nullptr) << "the preset is gone";
        EXPECT_EQ(remover.removedBefore, 1) << "the coming removal is told once";
        EXPECT_EQ(remover.removedAfter, 1) << "the removal is told once";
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
                          Road::DefaultChanged};
    for (const Road road : roads) {
        SCOPED_TRACE(nameOf(road));
        play(road);
        if (HasFatalFailure())
            return;
    }
}
