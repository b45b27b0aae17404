// Several running instances of the application share the preset files: this test program
// starts itself again to play the other instances.

#include "PresetSupport.h"

#include "Support/HostFixture.h"

#include "Samples/ExtrudeCommand.h"

#include "CommandFramework/Interactive/InteractiveCommand.h"
#include "Inputs/CommandInputEvents.h"
#include "Inputs/CommandInputSet.h"
#include "Inputs/Values/RealValueCommandInput.h"
#include "presets/CommandPresetsTranscriptingWrapper.h"

#include "Sessions/ActiveAssetUtils.h"

#include "Foundation/Text/Transcript.h"
#include "Model/Selections/Selection.h"
#include "Units/Parameter.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <random>
#include <set>
#include <sstream>

using namespace PresetTest;

namespace {

// The ids in this program are fixed text, so a process started by a test names the same set, and
// through it the same preset file, as the test that started it.
const boost::uuids::uuid kSharedSet = *Kv::CommandPresetsUtils::uuidFromText("A1B2C3D4-E5F6-4708-9A1B-2C3D4E5F6A7B");
constexpr int kInstances = 4;
// Four instances adding ten presets each must leave 4 * 10 = 40, the number the test expects both
// in memory and in the file.
constexpr int kPresetsEach = 10;

} // namespace

// One of the other instances: adds its presets one by one, each written as it is added.
KV_INSTANCE_BODY(PresetInstances, AddPresetsAsAnotherInstance)
{
    Kv::CommandPresets* set = registerSet(kSharedSet);
    ASSERT_NE(set, nullptr);
    // Held in a named local so that it lives until the body ends, past the last preset added.
    const auto adaptor = NumberAdaptor::attach(set, 1.0);
    for (int i = 0; i < kPresetsEach; ++i) {
        // The role is part of the name, so "instance2" adds "instance2-0" to "instance2-9" and no
        // two instances use the same name.
        const std::wstring name = Kr::fromUtf8(role()) + L"-" + std::to_wstring(i);
        ASSERT_TRUE(set->addPreset(set->newId(), name, false, true, true, false, false));
    }
}

TEST(PresetInstances, PresetsAddedByInstancesAtOnceAreAllKept)
{
    // All the instances are started before the result of the first is asked for, so their writes
    // can overlap. Waiting inside the first loop would run them one after another and test nothing
    // about sharing.
    std::vector<pid_t> children;
    for (int i = 0; i < kInstances; ++i)
        children.push_back(spawn("PresetInstances.AddPresetsAsAnotherInstance", "instance" + std::to_string(i)));
    for (const pid_t child : children)
        EXPECT_TRUE(succeeded(child));

    // Opened only once the instances have ended, so what it holds comes from the file they left
    // behind.
    const SharedSet shared(kSharedSet);
    Kv::CommandPresets* set = shared.get();
    ASSERT_NE(set, nullptr);
    // Checked in memory and then in the file itself. An instance that saved only the presets it
    // knew of would drop those of the others and leave fewer than 40 in both.
    EXPECT_EQ(set->sortedUserPresets().size(), std::size_t(kInstances * kPresetsEach));
    EXPECT_EQ(recordNames(fileOf(set)).size(), std::size_t(kInstances * kPresetsEach));
}

namespace {

const boost::uuids::uuid kTakenBackSet = *Kv::CommandPresetsUtils::uuidFromText("B2C3D4E5-F607-4819-AB2C-3D4E5F6A7B8C");
// A fixed id instead of a new one lets the removing process name U without being told which id the
// adding process used.
constexpr const char* kPresetU = "C0FFEE00-0000-4000-8000-000000000001";

} // namespace

// An instance that adds the preset U and exits.
KV_INSTANCE_BODY(PresetInstances, AddUAsAnotherInstance)
{
    Kv::CommandPresets* set = registerSet(kTakenBackSet);
    ASSERT_NE(set, nullptr);
    const auto adaptor = NumberAdaptor::attach(set, 1.0);
    ASSERT_TRUE(
        set->addPreset(*Kv::CommandPresetsUtils::uuidFromText(kPresetU), L"U", false, true, true, false, false));
}

// An instance that removes U and exits.
KV_INSTANCE_BODY(PresetInstances, RemoveUAsAnotherInstance)
{
    Kv::CommandPresets* set = registerSet(kTakenBackSet);
    ASSERT_NE(set, nullptr);
    ASSERT_TRUE(set->removePreset(*Kv::CommandPresetsUtils::uuidFromText(kPresetU), true));
}

// The order of the steps is the point: U is written, this instance reads it, another process
// removes it from the file, and only then does this instance save. At that moment its memory still
// holds U, so a save that wrote out everything in memory would bring U back.
TEST(PresetInstances, APresetRemovedByAnotherInstanceAfterThisOneReadItStaysRemovedWhenThisOneSaves)
{
    ASSERT_TRUE(succeeded(spawn("PresetInstances.AddUAsAnotherInstance", "adder")));
    const SharedSet shared(kTakenBackSet);
    Kv::CommandPresets* set = shared.get();
    ASSERT_NE(set, nullptr);
    // Without this precondition the test would pass for the wrong reason, since an instance that
    // never held U could not write it back.
    ASSERT_NE(set->preset(L"U"), nullptr) << "this instance read U";
    const auto adaptor = NumberAdaptor::attach(set, 2.0);

    ASSERT_TRUE(succeeded(spawn("PresetInstances.RemoveUAsAnotherInstance", "remover")));
    ASSERT_TRUE(set->addPreset(set->newId(), L"V", false, true, true, false, false));

    // Comparing the whole list checks both halves at once: V was saved and U was not restored. The
    // next line checks that the save also dropped U from memory.
    EXPECT_EQ(recordNames(fileOf(set)), std::vector<std::wstring>{L"V"});
    EXPECT_EQ(set->preset(L"U"), nullptr);
}

namespace {

// Several instances at once, some killed on the way, each doing what a user does with the presets
// it holds: what one removed never comes back, and what one added stays unless some instance set
// out to remove it.
const boost::uuids::uuid kMixedSet = *Kv::CommandPresetsUtils::uuidFromText("D4E5F607-1829-4A3B-8C4D-5E6F7A8B9C0D");
// These three names carry the settings of an instance through its environment; the test sets them
// when it starts the process.
constexpr const char* kJournalVariable = "KVTEST_PRESET_JOURNAL";
constexpr const char* kSeedVariable = "KVTEST_PRESET_SEED";
constexpr const char* kKillAtVariable = "KVTEST_PRESET_KILL_AT";
// Steps run from 0 to 23, so a kill step of -1 matches none of them and the instance runs to its
// end.
constexpr int kOperationsEach = 24;

/// Appends one line to the journal that the instances share; a line is written at once, whole.
void journal(const std::string& line)
{
    // O_APPEND puts each write at the current end of the file even when several processes have it
    // open, so no instance overwrites the lines of another. A failed open leaves only this
    // function; the caller goes on.
    const int fd = ::open(std::getenv(kJournalVariable), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    // The newline is joined to the text first so that one write call carries the whole line; two
    // calls would let the line of another instance fall between them.
    const std::string whole = line + "\n";
    EXPECT_EQ(::write(fd, whole.data(), whole.size()), static_cast<ssize_t>(whole.size()));
    ::close(fd);
}

std::vector<std::string> journalLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::istringstream text(fileText(Kr::fromUtf8(path)));
    for (std::string line; std::getline(text, line);)
        lines.push_back(line);
    return lines;
}

} // namespace

KV_INSTANCE_BODY(PresetInstances, MixOperationsAsAnotherInstance)
{
    // The same seed gives the same sequence of draws, but how the steps interleave with those of
    // the other instances still varies from run to run.
    std::mt19937 random(static_cast<unsigned>(std::stoul(std::getenv(kSeedVariable))));
    const int killAt = std::stoi(std::getenv(kKillAtVariable));
    Kv::CommandPresets* set = registerSet(kMixedSet);
    ASSERT_NE(set, nullptr);
    const auto adaptor = NumberAdaptor::attach(set, 1.0);
    // Picks one of the presets held right now, or null when there are none. The list is fetched
    // anew each time because earlier steps change it, and the empty case must be caught first
    // since size() - 1 would wrap round to a huge bound.
    const auto any = [&]() -> Kv::CommandPreset* {
        const auto held = set->sortedUserPresets();
        return held.empty() ? nullptr : held[std::uniform_int_distribution<std::size_t>(0, held.size() - 1)(random)];
    };
    for (int step = 0; step < kOperationsEach; ++step) {
        // The kill falls between two operations, never inside one. SIGKILL cannot be caught, so no
        // destructor runs and only what was already written survives.
        if (step == killAt)
            ::raise(SIGKILL);
        const std::wstring name = Kr::fromUtf8(role()) + L"-" + std::to_wstring(step);
        // Six equally likely draws: adding takes two of them, while removing, renaming, setting
        // the default and reading again take one each, so the set tends to grow.
        switch (std::uniform_int_distribution<int>(0, 5)(random)) {
        case 0:
        case 1: {
            const boost::uuids::uuid id = set->newId();
            ASSERT_TRUE(set->addPreset(id, name, false, true, true, false, false));
            // Written only after the add has succeeded, so each "added" line stands for a preset
            // that the file must hold unless an instance sets out to remove it.
            journal("added " + Kr::HStringfromUuid(id));
            break;
        }
        case 2:
            if (Kv::CommandPreset* chosen = any()) {
                // Copied before the removal, so the journal line after it does not have to read
                // the id from the removed preset.
                const boost::uuids::uuid id = chosen->id();
                // The intent goes in before the removal and the result after it. If the removal
                // fails in between, the journal holds "removing" without "removed", and the test
                // then accepts the preset as either present or gone.
                journal("removing " + Kr::HStringfromUuid(id));
                ASSERT_TRUE(set->removePreset(id, true));
                journal("removed " + Kr::HStringfromUuid(id));
            }
            break;
        case 3:
            // The result is not checked here or in the next case: another instance may have
            // removed the chosen preset since this one last read the file.
            if (Kv::CommandPreset* chosen = any())
                set->renamePreset(chosen->id(), name);
            break;
        case 4:
            if (Kv::CommandPreset* chosen = any())
                set->defaultPresetId(chosen->id());
            break;
        case 5: {
            // Reads what the others wrote meanwhile, as signing in does.
            Kr::AuthenticationEvent signedIn;
            Kr::SkelvaneEventSource::get().fireAuthenticated(&signedIn);
            break;
        }
        }
    }
}

TEST(PresetInstances, InstancesThatMixOperationsAndAreKilledNeverBringBackARemovedPresetNorLoseAnAddedOne)
{
    // A new seed for each run; the trace prints it with any failure. It decides who is killed,
    // when, and the seed of each instance.
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const std::string journalPath = (KvTest::testRoot() / "journal.txt").string();
    // The journal goes with the set's file as the test ends.
    struct Removed {
        std::string path;
        // A destructor also runs when a failed ASSERT returns early, so the journal does not stay
        // behind for a later run to read.
        ~Removed() { Kr::FileUtil::remove(boost::filesystem::path(path)); }
    } const journalKept{journalPath};
    const SharedSet shared(kMixedSet);
    Kv::CommandPresets* set = shared.get();
    ASSERT_NE(set, nullptr);
    const auto adaptor = NumberAdaptor::attach(set, 1.0);
    // These give the first instances something to remove or rename from the start. They are not
    // journalled as added, so losing one is not reported, but a journalled removal of one is still
    // checked.
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(set->addPreset(set->newId(), L"first-" + std::to_wstring(i), false, true, true, false, false));

    constexpr int kRounds = 4;
    constexpr int kAtOnce = 4;
    for (int round = 0; round < kRounds; ++round) {
        std::vector<pid_t> children;
        std::vector<bool> killed;
        for (int i = 0; i < kAtOnce; ++i) {
            const bool kill = std::bernoulli_distribution(0.5)(random);
            // A step from 0 to 23 for an instance to be killed, otherwise -1. A kill at 0 ends the
            // instance before its first operation.
            const int killAt = kill ? std::uniform_int_distribution<int>(0, kOperationsEach - 1)(random) : -1;
            const unsigned childSeed = static_cast<unsigned>(random());
            killed.push_back(kill);
            // Round and index form the role, as in "r1i2", so preset names such as "r1i2-7" stay
            // distinct across rounds as well.
            children.push_back(
                KvTest::startInstance("PresetInstances.MixOperationsAsAnotherInstance",
                                      {{roleVariable, "r" + std::to_string(round) + "i" + std::to_string(i)},
                                       {kJournalVariable, journalPath},
                                       {kSeedVariable, std::to_string(childSeed)},
                                       {kKillAtVariable, std::to_string(killAt)}}));
        }
        for (int i = 0; i < kAtOnce; ++i) {
            // Asked for the killed instances too, so that the round is over before the file is
            // read; only those meant to finish must succeed.
            const bool passed = succeeded(children[i]);
            if (!killed[i]) {
                EXPECT_TRUE(passed) << "instance " << i << " of round " << round;
            }
        }

        // The ids come from the file and not from the set in memory, which may lag behind what the
        // instances wrote.
        std::set<std::string> inFile;
        const Kr::JSONNode document(fileText(fileOf(set)));
        for (const Kr::JSONRef record : document["CommandPresets"]["Presets"])
            inFile.insert(Kr::toUtf8(record["id"].asIString()));
        // Rebuilt from the whole journal each round, so a preset removed in round 0 must still be
        // absent after round 3.
        std::set<std::string> added, removing, removed;
        for (const std::string& line : journalLines(journalPath)) {
            const auto space = line.find(' ');
            std::set<std::string>& kind = line.starts_with("added")    ? added
                                        : line.starts_with("removing") ? removing
                                                                       : removed;
            // The rest of the line is the id, compared as text with the ids in the file, so both
            // must be spelled the same way.
            kind.insert(line.substr(space + 1));
        }
        for (const std::string& id : removed)
            EXPECT_EQ(inFile.count(id), 0u) << "round " << round << " brought back the removed preset " << id;
        for (const std::string& id : added) {
            // An id that some instance set out to remove is left out here; if the removal was
            // completed, the loop above has already checked it.
            if (!removing.count(id)) {
                EXPECT_EQ(inFile.count(id), 1u) << "round " << round << " lost the added preset " << id;
            }
        }
        // The journal keeps growing, so going on would report the same lost or returned presets
        // again in each later round.
        if (HasFailure())
            return;
    }
}

namespace {

/// The sample extrusion with its presets; counts the previews of the running command.
class ExtrudePresetsTest : public KvTest::HostTest {
protected:
    Kv::InteractiveCommand* command() const { return dynamic_cast<Kv::InteractiveCommand*>(activeCommand()); }
    Kv::RealValueCommandInput* distance() const
    {
        // Null when no interactive command is running, which makes distance() null as well instead
        // of failing.
        Kv::CommandInputSet* inputs = command() ? command()->commandInputSet() : nullptr;
        return inputs ? dynamic_cast<Kv::RealValueCommandInput*>(inputs->getInputMatchingKey(L"Distance", false))
                      : nullptr;
    }
    Kv::CommandPresets* presets() const { return Kv::CommandPresets::get(KvHost::ExtrudeSample::presetsId()); }
    void start()
    {
        run(L"Commands.Start ExtrudeCommand");
        run(L"Commands.SetSelections Profile \"Design/Plate:1\" (0,0,5)");
        // A non-null distance also proves that command() is non-null, which the next line relies
        // on. Subscribing comes after the selection, so previews made before it are not counted.
        ASSERT_NE(distance(), nullptr);
        command()->previewDoneNotification()->subscribe(this, [this](bool) { ++previews; });
    }
    /// A user parameter of the design being edited.
    static void addParameter(const std::wstring& name, const std::wstring& expression)
    {
        auto* table = Kr::Parameters::ParameterTable::find(Kv::ActiveAssetUtils::editingAsset());
        ASSERT_NE(table, nullptr);
        ASSERT_NE(table->add(name, expression, Kr::Units::ComplexUnit(*Kr::Units::SimpleUnit::find(L"mm"))), nullptr);
    }
    /// Reads again what the other instances wrote since this one read the file.
    static void signIn()
    {
        Kr::AuthenticationEvent signedIn;
        Kr::SkelvaneEventSource::get().fireAuthenticated(&signedIn);
    }

    // Counts up from the subscription in start(); a test sets it back to 0 just before the load it
    // wants to measure.
    int previews = 0;
};

} // namespace

// The instance that saves: types an expression and keeps it as a preset.
KV_INSTANCE_BODY_F(ExtrudePresetsTest, SaveAPresetAsAnotherInstance)
{
    start();
    run(L"Commands.SetDouble Distance 0 (10 mm + 2.5 mm) ()");
    ASSERT_TRUE(Kv::CommandPresetsTranscriptingWrapper(presets()).addPreset(presets()->newId(), L"Deep"));
    // The preset is already saved by now, so ending the command without committing it does not
    // take the preset away.
    host().cancelRunningCommand();
}

TEST_F(ExtrudePresetsTest, ValuesSavedInOneInstanceLoadInAnotherWithOnePreview)
{
    ASSERT_TRUE(succeeded(spawn("ExtrudePresetsTest.SaveAPresetAsAnotherInstance", "saver")));
    // This instance read the file before the other one wrote it; signing in reads it again.
    signIn();
    Kv::CommandPreset* deep = presets()->preset(std::wstring(L"Deep"));
    ASSERT_NE(deep, nullptr);

    start();
    // Differs from the saved 12.5 mm, so the checks below can pass only if the load really changed
    // the input.
    run(L"Commands.SetDouble Distance 0 (3 mm) ()");
    previews = 0;
    ASSERT_TRUE(Kv::CommandPresetsTranscriptingWrapper(presets()).loadPreset(deep->id()));
    // The value is in centimetres: 10 mm + 2.5 mm = 12.5 mm = 1.25.
    EXPECT_DOUBLE_EQ(distance()->value(), 1.25);
    // The typed sum names no parameter: the preset keeps its value, and the load previews once.
    EXPECT_EQ(distance()->parameterValue().expression(), L"12.5 mm");
    EXPECT_EQ(previews, 1);
    EXPECT_FALSE(presets()->loadedPresetDirty());

    // Moving away from the loaded 12.5 mm is what must turn the preset dirty; just after the load
    // it was not.
    run(L"Commands.SetDouble Distance 0 (4 mm) ()");
    EXPECT_TRUE(presets()->loadedPresetDirty());
}

// The instance that saves an expression naming a parameter of its design.
KV_INSTANCE_BODY_F(ExtrudePresetsTest, SaveAnExpressionAsAnotherInstance)
{
    start();
    // Added before the input is set, because the expression names it. With thickness at 4 mm,
    // thickness * 2 is 8 mm, or 0.8 in centimetres.
    addParameter(L"thickness", L"4 mm");
    run(L"Commands.SetDouble Distance 0 (thickness * 2) ()");
    ASSERT_DOUBLE_EQ(distance()->value(), 0.8);
    ASSERT_TRUE(Kv::CommandPresetsTranscriptingWrapper(presets()).addPreset(presets()->newId(), L"Twice"));
    host().cancelRunningCommand();
}

TEST_F(ExtrudePresetsTest, ExpressionsSavedInOneInstanceLoadInAnotherAgainstItsOwnParameters)
{
    ASSERT_TRUE(succeeded(spawn("ExtrudePresetsTest.SaveAnExpressionAsAnotherInstance", "saver")));
    signIn();
    Kv::CommandPreset* twice = presets()->preset(std::wstring(L"Twice"));
    ASSERT_NE(twice, nullptr);

    start();
    // The same name with another value tells the two outcomes apart: 5 mm * 2 = 10 mm gives 1.0,
    // while a load that kept the saved number would give 0.8.
    addParameter(L"thickness", L"5 mm");
    run(L"Commands.SetDouble Distance 0 (3 mm) ()");
    previews = 0;
    ASSERT_TRUE(Kv::CommandPresetsTranscriptingWrapper(presets()).loadPreset(twice->id()));
    // The stored expression reads this design's parameter, not the value it had when saved.
    EXPECT_DOUBLE_EQ(distance()->value(), 1.0);
    EXPECT_EQ(distance()->parameterValue().expression(), L"thickness * 2");
    // One preview for the plain values and one for the expressions that follow them.
    EXPECT_EQ(previews, 2);
    // Setting the expressions after the plain values must not count as an edit by the user.
    EXPECT_FALSE(presets()->loadedPresetDirty());
}
