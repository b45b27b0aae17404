// What a preset set answers about its presets, how it says why it refuses one, and which adaptors it tells.

#include "PresetSupport.h"

#include "Notifications/Message.h"
#include "Notifications/MessageManager.h"

#include "Foundation/Status.h"

#include <functional>

namespace {

class PresetSetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A set of its own, so that the tests may also run one after another in one process.
        set = PresetTest::registerSet(Kr::UuidGenerator::generateRandomUuid());
        ASSERT_NE(set, nullptr);
        ASSERT_TRUE(set->addPreset(first, L"Shallow", false, true, false, false, false));
        ASSERT_TRUE(set->addPreset(second, L"Deep", false, false, false, false, false));
    }

    Kv::CommandPresets* set = nullptr;
    const boost::uuids::uuid first = *Kv::CommandPresetsUtils::uuidFromText("11111111-2222-4333-8444-555555555555");
    const boost::uuids::uuid second = *Kv::CommandPresetsUtils::uuidFromText("22222222-2222-4333-8444-555555555555");
};

} // namespace

TEST_F(PresetSetTest, AnEmptyFilterListsEveryPresetInStoredOrder)
{
    const std::vector<Kv::CommandPreset*> all = set->presets({});
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0]->displayName(), L"Shallow");
    EXPECT_EQ(all[1]->displayName(), L"Deep");
    EXPECT_EQ(set->presets([](const Kv::CommandPreset* p) { return p->persistent(); }),
              std::vector<Kv::CommandPreset*>{all[0]});
}

TEST_F(PresetSetTest, APresetThatCannotBeAddedSaysWhy)
{
    struct Refused {
        const char* name;
        boost::uuids::uuid id;
        std::wstring presetName;
        std::wstring why;
    };
    const Refused cases[] = {
        {"a nil id", boost::uuids::uuid{}, L"Other", L"without an id"},
        {"a name another preset has", set->newId(), L"Deep", L"another preset is named Deep"},
        {"an id whose preset has another name", first, L"Other", L"its id names the preset Shallow"},
    };
    for (const Refused& refused : cases) {
        SCOPED_TRACE(refused.name);
        Kr::Status status;
        EXPECT_FALSE(set->addPreset(refused.id, refused.presetName, false, true, false, false, true, &status));
        ASSERT_TRUE(status.isError());
        EXPECT_NE(status.toString().find(refused.why), std::wstring::npos) << Kr::toUtf8(status.toString());
        EXPECT_EQ(set->presets({}).size(), 2u) << "nothing is added";
    }

    // Without a status the answer alone says it, as before.
    EXPECT_FALSE(set->addPreset(set->newId(), L"Deep", false, true, false, false, false));
}

// A default that the inputs refuse is judged once, as the start asks for it: what a listener of the
// warning does to the default since (chooses another, removes it) changes nothing of what the start
// loads in its place, the default-values preset, or nothing when that was the refused one.
TEST_F(PresetSetTest, WhatAListenerOfTheRefusalWarningDoesToTheDefaultLeavesTheStartAsItWasJudged)
{
    const auto adaptor = PresetTest::NumberAdaptor::attach(set, 2.5);
    adaptor->valuesVersion = 0;
    const boost::uuids::uuid defaults = Kv::CommandPresets::defaultValuesPresetId();
    ASSERT_TRUE(
        set->addPreset(defaults, Kv::CommandPresets::defaultValuesDisplayName(), true, false, true, false, false));
    ASSERT_TRUE(set->savePreset(first, false));
    struct Row {
        const char* name;
        boost::uuids::uuid refused;
        std::function<void()> listener;
        /// The preset loaded in the refused one's place; nil for none.
        boost::uuids::uuid loaded;
    };
    const Row rows[] = {
        {"the default-values preset refused, another chosen", defaults, [this] { set->defaultPresetId(first); }, {}},
        {"a preset refused, the default-values preset chosen", first,
         [this, defaults] { set->defaultPresetId(defaults); }, defaults},
        {"a preset refused, then removed", first, [this] { set->removePreset(first, true); }, defaults},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_NE(set->preset(row.refused), nullptr);
        ASSERT_TRUE(set->savePreset(defaults, false));
        // Values of a newer version than the input reads are refused.
        set->preset(row.refused)->setInputValues({{1, L"Distance", {{L"value", 4.0}}}}, false);
        ASSERT_TRUE(set->defaultPresetId(row.refused));
        ASSERT_TRUE(set->loadPreset(second, false, {}));
        adaptor->loads = 0;
        int warned = 0;
        int token = 0;
        Kv::MessageManager::get().messageAddedNotification->subscribe(&token, [&](Kv::Message* message) {
            if (message->key() != Kv::CommandPresets::defaultPresetRefusedKey)
                return;
            ++warned;
            row.listener();
            message->dismiss(L"");
        });

        EXPECT_EQ(set->loadDefaultPreset(), !row.loaded.is_nil());
        Kv::MessageManager::get().messageAddedNotification->unsubscribe(&token);
        EXPECT_EQ(warned, 1);
        EXPECT_EQ(adaptor->loads, row.loaded.is_nil() ? 0 : 1) << "what the refusal judged is applied";
        EXPECT_EQ(set->loadedPresetId(), row.loaded.is_nil() ? second : row.loaded);
    }
}

TEST(PresetRegistry, OfTwoSetsOfOneIdMadeBeforeEitherIsRegisteredOnlyTheFirstIsAccepted)
{
    const boost::uuids::uuid id = Kr::UuidGenerator::generateRandomUuid();
    std::unique_ptr<Kv::CommandPresets> first = Kv::CommandPresets::make(id, 0, false, false);
    std::unique_ptr<Kv::CommandPresets> second = Kv::CommandPresets::make(id, 0, false, false);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr) << "neither is registered yet";
    const Kv::CommandPresets* accepted = first.get();
    std::shared_ptr<Kv::CommandPresets> refused(std::move(second));

    EXPECT_TRUE(Kv::CommandPresetsOptions::get().addPresets(std::move(first)));
    EXPECT_FALSE(Kv::CommandPresetsOptions::get().addPresets(refused));
    EXPECT_EQ(Kv::CommandPresets::get(id), accepted);
    EXPECT_EQ(refused.use_count(), 1) << "the registry keeps no hold on the refused set";
    Kv::CommandPresetsOptions::get().removePresets(accepted);
}

namespace {

/// Lets every adaptor of its set go as it applies or captures a preset, or is told the session's
/// data to clear, as a command that starts meanwhile does.
class DetachingAdaptor final : public KvTest::AttachedAdaptor<DetachingAdaptor> {
    friend AttachedAdaptor;
    using AttachedAdaptor::AttachedAdaptor;

    bool detach()
    {
        commandPresets()->clearAdaptors();
        return true;
    }
    bool onLoadPresetValues(const boost::uuids::uuid&, const std::vector<std::wstring>&) override { return detach(); }
    bool onResetValue(const std::wstring&) override { return !detach(); }
    bool onSavePresetVaues(const boost::uuids::uuid&) override { return detach(); }
    void onClearCurrentPresetSessionData() override { detach(); }
};

} // namespace

TEST_F(PresetSetTest, AnAdaptorLetGoOfWhileTheSetTellsItsAdaptorsIsToldNothingMore)
{
    const std::pair<const char*, std::function<void()>> rows[] = {
        {"applied", [this] { EXPECT_TRUE(set->loadPreset(first, true, {})); }},
        {"saved", [this] { EXPECT_TRUE(set->savePreset(first, false)); }},
        {"reset", [this] { EXPECT_FALSE(set->resetValue(L"Distance")); }},
        {"the session's data cleared", [this] { set->clearCurrentPresetSessionData(); }},
    };
    for (const auto& [name, operation] : rows) {
        SCOPED_TRACE(name);
        set->clearAdaptors();
        set->preset(first)->clearInputValues();
        const auto detaching = DetachingAdaptor::attach(set);
        const auto number = PresetTest::NumberAdaptor::attach(set, 1.5);
        operation();
        EXPECT_EQ(number->loads + number->told, 0) << "an adaptor the set let go of is told nothing";
        EXPECT_TRUE(set->preset(first)->allInputValues().empty()) << "nothing captured by an adaptor let go of";
    }
}

namespace {

/// Serves, and captures nothing, as a client's adaptor with no values of its own to keep.
class EmptyHandedAdaptor final : public KvTest::AttachedAdaptor<EmptyHandedAdaptor> {
    friend AttachedAdaptor;
    using AttachedAdaptor::AttachedAdaptor;

    bool onSavePresetVaues(const boost::uuids::uuid&) override { return false; }
};

} // namespace

TEST_F(PresetSetTest, AnAdaptorThatStillServesButCapturesNothingLeavesTheSaveToTheOthers)
{
    // Only an adaptor whose consumer went as it captured stops the save.
    const auto empty = EmptyHandedAdaptor::attach(set);
    const auto number = PresetTest::NumberAdaptor::attach(set, 1.5);
    EXPECT_TRUE(set->savePreset(first, false));
    EXPECT_FALSE(set->preset(first)->inputValues(L"Distance").values.empty());
}

TEST_F(PresetSetTest, ACopyOfAPresetIsItsClientsAndHoldsNothingOfItsOriginalsKeeping)
{
    // A copy holds every field, its set included, and is its client's to destroy, while its set lives
    // or after; a preset of the set that takes a client's preset by assignment stays the set's.
    enum class Road { CopyDestroyed, CopyDestroyedPastItsSet, HeldTakesAClientsPresetAndIsDestroyed };
    const std::pair<const char*, Road> rows[] = {
        {"a copy destroyed while its set lives", Road::CopyDestroyed},
        {"a copy destroyed once its set was freed", Road::CopyDestroyedPastItsSet},
        {"a preset of the set that took a client's preset, destroyed by its client",
         Road::HeldTakesAClientsPresetAndIsDestroyed},
    };
    for (const auto& [name, road] : rows) {
        SCOPED_TRACE(name);
        Kv::CommandPresets* owner = PresetTest::registerSet(Kr::UuidGenerator::generateRandomUuid());
        ASSERT_NE(owner, nullptr);
        const std::wstring file = PresetTest::fileOf(owner);
        const auto letGo = [&owner, &file] {
            Kv::CommandPresetsOptions::get().removePresets(std::exchange(owner, nullptr));
            Kr::FileUtil::remove(boost::filesystem::path(file));
        };
        ASSERT_TRUE(owner->addPreset(first, L"Shallow", false, true, false, false, false));
        Kv::CommandPreset* original = owner->preset(first);
        ASSERT_NE(original, nullptr);
        original->addInputValues({{0, L"Distance", {{L"value", 1.5}}}}, false);
        if (road == Road::HeldTakesAClientsPresetAndIsDestroyed) {
            const Kv::CommandPreset::Owned made = Kv::CommandPreset::make(owner, second, L"Made", true, false);
            *original = *made;
            EXPECT_EQ(original->displayName(), L"Made") << "the assignment takes every field";
            original->destroy();
            EXPECT_FALSE(Kv::Lifetime::waitsToBeFreed(original)) << "freed once its set let go of it";
            EXPECT_TRUE(owner->presets({}).empty()) << "its set let go of it, as a silent removal does";
        } else {
            Kv::CommandPreset* copy = new Kv::CommandPreset(*original);
            EXPECT_EQ(copy->displayName(), L"Shallow");
            EXPECT_EQ(copy->allInputValues().size(), 1u) << "the copy holds every field";
            if (road == Road::CopyDestroyedPastItsSet)
                letGo();
            copy->destroy();
            EXPECT_FALSE(Kv::Lifetime::waitsToBeFreed(copy)) << "the copy is freed as its client destroys it";
            if (owner) {
                EXPECT_EQ(owner->preset(first), original) << "its set holds the original as it did";
                EXPECT_EQ(original->displayName(), L"Shallow");
            }
        }
        if (owner)
            letGo();
    }
}

namespace {

/// Notes the name each preset that its set tells renamed has as it is told.
class RenameListener final : public PresetTest::SetListener {
public:
    using SetListener::SetListener;

    std::vector<std::wstring> names;

private:
    void onCommandPresetsDataEntryRenamed(Kv::CommandPresetsEvent* event) override
    {
        const Kv::CommandPreset* renamed = set()->preset(event->id());
        names.push_back(renamed ? renamed->displayName() : L"(gone)");
    }
};

} // namespace

TEST_F(PresetSetTest, APresetOfTheSetThatAnotherIsAssignedToTakesItsNameAsARenameWouldAndTellsIt)
{
    // The name comes over only where a rename to it would: not an empty one, nor one that a preset of
    // the set has, itself included, nor onto a read-only preset. Where it comes over, whoever shows
    // the set's names hears of it as of a rename, once the rest was taken too.
    const struct {
        const char* name;
        const wchar_t* othersName;
        bool readOnly;
        const wchar_t* named;
    } rows[] = {
        {"a free name", L"Taken over", false, L"Taken over"},
        {"an empty name", L"", false, L"Shallow"},
        {"a name another preset of the set has", L"Deep", false, L"Shallow"},
        {"its own name", L"Shallow", false, L"Shallow"},
        {"a free name, onto a read-only preset", L"Taken over", true, L"Shallow"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(set->removePreset(first, false));
        ASSERT_TRUE(set->addPreset(first, L"Shallow", row.readOnly, true, false, false, false));
        Kv::CommandPreset* held = set->preset(first);
        const Kv::CommandPreset::Owned other = Kv::CommandPreset::make(set, set->newId(), row.othersName, true, false);
        other->setInputValues({{0, L"Distance", {{L"value", 4.0}}}}, false);
        RenameListener renames(set);

        *held = *other;
        EXPECT_EQ(held->displayName(), row.named);
        EXPECT_EQ(held->allInputValues().size(), 1u) << "the values come over whatever the name does";
        const bool renamed = std::wstring(row.named) != L"Shallow";
        EXPECT_EQ(renames.names, renamed ? std::vector<std::wstring>{row.named} : std::vector<std::wstring>{});
        EXPECT_EQ(set->preset(std::wstring(row.named)), held);
        EXPECT_EQ(set->preset(L"Deep")->id(), second) << "the other preset keeps its name";
    }
}
