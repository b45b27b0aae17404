// Whoever a preset set tells, and an adaptor it asks, may throw. The throw goes on to the caller, and
// what the set was doing leaves it as it found it: a preset keeps what it held, and what the set
// marked for the rest of the operation is taken back.

#include "PresetSupport.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

/// Throws as it is asked to capture, as a client's adaptor whose input cannot give its values.
class ThrowingAdaptor final : public KvTest::AttachedAdaptor<ThrowingAdaptor> {
    friend AttachedAdaptor;
    using AttachedAdaptor::AttachedAdaptor;

    bool onSavePresetVaues(const boost::uuids::uuid&) override { throw std::runtime_error("no values"); }
};

/// Counts the removals its set tells, and throws at the first coming one while `throwing`.
class RemovalListener final : public PresetTest::SetListener {
public:
    using SetListener::SetListener;

    bool throwing = true;
    int coming = 0;
    int done = 0;

private:
    void onCommandPresetsDataEntryRemoved(Kv::CommandPresetsEvent* event) override
    {
        if (event->timing() != Kr::Event::Before) {
            ++done;
            return;
        }
        ++coming;
        if (std::exchange(throwing, false))
            throw std::runtime_error("not now");
    }
};

class ListenersThatThrowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        set = shared.get();
        ASSERT_NE(set, nullptr);
        ASSERT_TRUE(set->addPreset(played, L"Played", false, true, false, false, false));
        set->preset(played)->setInputValues({{0, L"Distance", {{L"value", 1.5}}}}, false);
    }

    const PresetTest::SharedSet shared{Kr::UuidGenerator::generateRandomUuid()};
    Kv::CommandPresets* set = nullptr;
    const boost::uuids::uuid played = Kr::UuidGenerator::generateRandomUuid();
};

} // namespace

TEST_F(ListenersThatThrowTest, ASaveWhoseCaptureThrowsLeavesThePresetTheValuesItHeld)
{
    const std::pair<const char*, bool> rows[] = {
        {"the only adaptor throws", false},
        {"an adaptor throws once another captured", true},
    };
    for (const auto& [name, capturedFirst] : rows) {
        SCOPED_TRACE(name);
        set->clearAdaptors();
        std::shared_ptr<PresetTest::NumberAdaptor> number;
        if (capturedFirst)
            number = PresetTest::NumberAdaptor::attach(set, 4.0);
        const auto throwing = ThrowingAdaptor::attach(set);

        EXPECT_THROW(set->savePreset(played, true), std::runtime_error);
        const Kv::CommandPresetInputValues kept = set->preset(played)->inputValues(L"Distance");
        ASSERT_EQ(set->preset(played)->allInputValues().size(), 1u);
        ASSERT_EQ(kept.values.size(), 1u);
        EXPECT_EQ(std::get<double>(kept.values[0].second), 1.5);
    }
    // The set goes on: a save that nothing throws in saves.
    set->clearAdaptors();
    const auto number = PresetTest::NumberAdaptor::attach(set, 4.0);
    EXPECT_TRUE(set->savePreset(played, true));
    EXPECT_EQ(std::get<double>(set->preset(played)->inputValues(L"Distance").values.at(0).second), 4.0);
}

TEST_F(ListenersThatThrowTest, ARemovalWhoseComingAListenerThrowsAtKeepsThePresetAndIsToldComingWhenItIsMadeAgain)
{
    RemovalListener removals(set);
    EXPECT_THROW(set->removePreset(played, true), std::runtime_error);
    EXPECT_NE(set->preset(played), nullptr) << "the preset stays";
    EXPECT_EQ(removals.done, 0);

    EXPECT_TRUE(set->removePreset(played, true));
    EXPECT_EQ(set->preset(played), nullptr);
    EXPECT_EQ(removals.coming, 2) << "each removal is told coming";
    EXPECT_EQ(removals.done, 1);
}

namespace {

/// Notes each new sort order its set tells, and throws as it hears one while `throwing`.
class SortingListener final : public PresetTest::SetListener {
public:
    using SetListener::SetListener;

    bool throwing = false;
    std::vector<std::int32_t> heard;

private:
    void onCommandPresetsDataSortingChange(Kv::CommandPresetsSortingChangeEvent* event) override
    {
        heard.push_back(event->sorting());
        if (throwing)
            throw std::runtime_error("not now");
    }
};

/// The global sort order, put back as the test ends.
struct SortingKept {
    const Kv::ECommandPresetsSorting was = Kv::CommandPresets::sorting();
    ~SortingKept() { Kv::CommandPresets::sorting(was); }
};

} // namespace

TEST_F(ListenersThatThrowTest, ANewSortOrderThatOneSetsListenerThrowsAtIsToldToEverySetAllTheSame)
{
    const SortingKept kept;
    const PresetTest::SharedSet later(Kr::UuidGenerator::generateRandomUuid());
    SortingListener throwing(set);
    SortingListener told(later.get());
    throwing.throwing = true;
    const Kv::ECommandPresetsSorting value =
        kept.was == Kv::eSortingApplied ? Kv::eSortingCreated : Kv::eSortingApplied;

    EXPECT_THROW(Kv::CommandPresets::sorting(value), std::runtime_error);
    EXPECT_EQ(Kv::CommandPresets::sorting(), value);
    EXPECT_EQ(throwing.heard, std::vector<std::int32_t>{value});
    EXPECT_EQ(told.heard, std::vector<std::int32_t>{value}) << "a set registered after it hears of it too";
}
