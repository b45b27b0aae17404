// Whoever a preset set tells of one of its events may take the set back from the registry, which
// destroys it, from inside the event. The telling stops there: no later listener hears that event
// or any after it, and the operation that told ends without going on over the set, answering false
// where it answers. Nor does a save of the options made meanwhile write the set's file again, nor a
// reload read it; and a set that a client's call further out keeps, marked, changes nothing more,
// nor does a preset that a client keeps past its set's freeing, or past the set's letting go of it.

#include "PresetSupport.h"

#include "Common/Lifetime.h"
#include "Notifications/Message.h"
#include "Notifications/MessageManager.h"
#include "presets/CommandPresetTasks.h"
#include "presets/PresetRefusal.h"

#include "Foundation/Options/OptionMgr.h"
#include "Foundation/Status.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

/// The events a set tells, by kind and timing.
enum class Told {
    Added,
    RemovedBefore,
    RemovedAfter,
    SavedBefore,
    SavedAfter,
    LoadedBefore,
    LoadedAfter,
    Renamed,
    DefaultChanged,
    Sorting,
    LoadedEntryDirty,
    /// The warning that the default is refused, which the message manager tells.
    DefaultRefusedWarning,
};

/// Writes what it hears into a shared log, and runs `act` on the event it waits for.
class Heard : public Kv::CommandPresetsEventSite {
public:
    // Keeps a reference to the caller's log, so the log is declared before the listener and
    // outlives it. Several listeners can share one log, which then shows the order in which they
    // heard things across all of them.
    Heard(const char* name, std::vector<std::string>& log)
        : m_name(name)
        , m_log(log)
    {
    }

    // `act` is meant for one event. An empty `act` makes this a plain recorder, as `later` and the
    // `heard` listeners are, and then `awaited` has no effect.
    Told awaited = Told::Added;
    std::function<void()> act;

    // The refusal warning comes from the message manager and not from a set's event, so it gets
    // its own public way in. It goes through `hear` like the rest, so a test can await it as it
    // awaits a set's event.
    void heardDefaultRefused() { hear(Told::DefaultRefusedWarning, "warned"); }

private:
    // The entry is written before `act` runs. What `act` itself logs therefore stands after the
    // event that set it off, and a test can look at the end of the log to see whether anything was
    // told later.
    void hear(Told told, const char* what)
    {
        m_log.push_back(m_name + ":" + what);
        // `act` is emptied before it is called, so an event told from inside the action cannot
        // start it a second time. The function moved out by `exchange` lives until the call ends.
        // Tests also read an empty `act` as proof that the awaited event came.
        if (act && told == awaited)
            std::exchange(act, {})();
    }
    // Whatever timing is not `Before` counts as after. Removing, saving and loading use this to
    // tell two kinds of `Told` apart, while the log gets the same word for both.
    static bool before(const Kv::CommandPresetsEvent* event) { return event->timing() == Kr::Event::Before; }

    void onCommandPresetsDataEntryAdded(Kv::CommandPresetsEvent*) override { hear(Told::Added, "added"); }
    void onCommandPresetsDataEntryRemoved(Kv::CommandPresetsEvent* event) override
    {
        hear(before(event) ? Told::RemovedBefore : Told::RemovedAfter, "removed");
    }
    void onCommandPresetsDataEntrySaved(Kv::CommandPresetsEvent* event) override
    {
        hear(before(event) ? Told::SavedBefore : Told::SavedAfter, "saved");
    }
    void onCommandPresetsDataEntryLoaded(Kv::CommandPresetsLoadPresetEvent* event) override
    {
        hear(before(event) ? Told::LoadedBefore : Told::LoadedAfter, "loaded");
    }
    void onCommandPresetsDataEntryRenamed(Kv::CommandPresetsEvent*) override { hear(Told::Renamed, "renamed"); }
    void onCommandPresetsDataDefaultEntryChange(Kv::CommandPresetsEvent*) override
    {
        hear(Told::DefaultChanged, "default");
    }
    void onCommandPresetsDataSortingChange(Kv::CommandPresetsSortingChangeEvent*) override
    {
        hear(Told::Sorting, "sorting");
    }
    void onCommandPresetsDataLoadedEntryDirtyChange(Kv::CommandPresetsLoadedEntryDirtyEvent*) override
    {
        hear(Told::LoadedEntryDirty, "dirty");
    }

    std::string m_name;
    std::vector<std::string>& m_log;
};

/// Tells that the loaded preset's values changed as it captures, applies or resets them, or hears a
/// preset loaded, as the inputs' adaptor does, before the adaptors after it have their turn.
class TellingAdaptor final : public KvTest::AttachedAdaptor<TellingAdaptor> {
    // The members of this class are private, and friendship lets the base template, which is given
    // this type, reach them.
    friend AttachedAdaptor;
    using AttachedAdaptor::AttachedAdaptor;

    // Asks for the set anew at each telling, because an adaptor that its set let go of has none.
    // The answer is `true` either way, so the load and save hooks report success even when the set
    // went during the telling.
    bool tell()
    {
        if (Kv::CommandPresets* presets = commandPresets())
            presets->notifyLoadedPresetDirty();
        return true;
    }
    bool onLoadPresetValues(const boost::uuids::uuid&, const std::vector<std::wstring>&) override { return tell(); }
    /// Resets nothing, so that the adaptors after it are asked.
    bool onResetValue(const std::wstring&) override { return !tell(); }
    // These two hooks have no answer to give, so a listener that takes the set back from here can
    // be noticed by the caller only through the state of the set, not through what the adaptor
    // returns.
    void onHandlePostPresetLoaded(const boost::uuids::uuid&) override { tell(); }
    void onClearCurrentPresetSessionData() override { tell(); }
    bool onSavePresetVaues(const boost::uuids::uuid&) override { return tell(); }
    // Answers dirty without looking at anything, so this adaptor never reports the loaded values
    // as unchanged.
    bool onLoadedPresetValuesDirty() const override { return true; }
};

/// Hands the warnings that a default is refused to one listener while it stands, and dismisses them
/// as it ends.
class RefusalWarnings {
public:
    // The subscription is filed under `this` and holds `heard` by reference, so the listener must
    // outlive this object. Declaring it after the listener gives that order. Messages with other
    // keys are passed over.
    explicit RefusalWarnings(Heard& heard)
    {
        Kv::MessageManager::get().messageAddedNotification->subscribe(this, [&heard](Kv::Message* message) {
            if (message->key() == Kv::CommandPresets::defaultPresetRefusedKey)
                heard.heardDefaultRefused();
        });
    }
    // Unsubscribes first, so that the callback and its reference to the listener are gone before
    // anything else happens. The warnings are then dismissed so that none is left standing for the
    // next row or test.
    ~RefusalWarnings()
    {
        Kv::MessageManager::get().messageAddedNotification->unsubscribe(this);
        for (Kv::Message* message : Kv::MessageManager::get().messages())
            if (message->key() == Kv::CommandPresets::defaultPresetRefusedKey)
                message->dismiss(L"");
    }
    // The address of the object names the subscription. A copy would have an address that never
    // subscribed, and its end would dismiss warnings while the first object still stands.
    RefusalWarnings(const RefusalWarnings&) = delete;
    RefusalWarnings& operator=(const RefusalWarnings&) = delete;
};

/// What a preset holds, as its getters tell it: its name, values, times and whether it is to be written.
std::string seen(const Kv::CommandPreset& preset)
{
    // A preset named "Made" with one input, created at 5, modified at 6, applied at 7 and marked
    // dirty gives "Made 1 5/6/7 dirty". The number after the name counts the inputs; their values
    // are not written out. Two equal strings thus mean the same name, count, times and mark.
    return Kr::toUtf8(preset.displayName()) + " " + std::to_string(preset.allInputValues().size()) + " "
         + std::to_string(preset.created()) + "/" + std::to_string(preset.modified()) + "/"
         + std::to_string(preset.applied()) + (preset.dirty() ? " dirty" : "");
}

/// What a set holds, as its getters tell it: its loaded and default presets, and each preset.
std::string seen(const Kv::CommandPresets& set)
{
    // The loaded id comes first, then the default id, then each preset after a semicolon in the
    // order the set lists them. A preset added, removed, moved or altered in its own summary
    // therefore changes the string, and so does a change of the loaded or default preset.
    std::string held = Kr::HStringfromUuid(set.loadedPresetId()) + " " + Kr::HStringfromUuid(set.defaultPresetId());
    for (const Kv::CommandPreset* preset : set.presets({}))
        held += "; " + seen(*preset);
    return held;
}

/// Every change a client may make to a preset it keeps, each of which would change it or tell its set.
const std::vector<std::pair<const char*, std::function<void(Kv::CommandPreset&)>>>& presetChanges()
{
    // Built once and shared by the tests that keep a preset past its set's hold on it. The changes
    // return nothing, so a test has to compare `seen` before and after. They are run one after
    // another on the same preset, so a change that took effect would also show in the comparisons
    // that follow it.
    static const std::vector<std::pair<const char*, std::function<void(Kv::CommandPreset&)>>> uses = {
        {"renamed", [](Kv::CommandPreset& p) { p.displayName(L"Other"); }},
        {"marked dirty", [](Kv::CommandPreset& p) { p.markDirty(); }},
        {"applied", [](Kv::CommandPreset& p) { p.bumpApplied(); }},
        {"modified", [](Kv::CommandPreset& p) { p.bumpModified(); }},
        {"given its times", [](Kv::CommandPreset& p) { p.timestamps(1, 2, 3); }},
        {"given new values, told",
         [](Kv::CommandPreset& p) {
             // The last argument is `true` here and `false` in the entry below, so between them
             // the two cover a change of values that is told and one that is not.
             p.setInputValues({{0, L"Other", {{L"value", 4.0}}}}, true);
         }},
        {"given more values",
         [](Kv::CommandPreset& p) {
             // Uses the name "Other", while the test presets get their values under "Distance" or
             // "Later". An addition that took effect would therefore add an input and show in the
             // count that `seen` writes.
             p.addInputValues({{0, L"Other", {{L"value", 4.0}}}}, false);
         }},
        {"values cleared", [](Kv::CommandPreset& p) { p.clearInputValues(); }},
    };
    return uses;
}

/// The global sort order, put back as the test ends.
struct SortingKept {
    // Read as the object is made, so it must be declared before the first change of the order. The
    // destructor also runs when an `ASSERT` leaves the test early, so the order, which is shared
    // by all sets, does not leak into other tests.
    const Kv::ECommandPresetsSorting was = Kv::CommandPresets::sorting();
    ~SortingKept() { Kv::CommandPresets::sorting(was); }
};

} // namespace

// Every row runs twice on a set of its own: once with the operation as the outermost call, once
// inside a client's call that keeps the set. The listener `remover` takes the set back at the
// awaited event, notes the state at that moment, and the checks after the operation compare
// against those notes.
TEST(ListenersThatRemoveTheSetTest, ASetTakenBackByWhoeverItTellsTellsNoMoreAndItsOperationEndsThere)
{
    using Operation = std::function<bool(Kv::CommandPresets&, const boost::uuids::uuid& played)>;
    struct Row {
        const char* name;
        // The event at which the set is taken back. Events told earlier by the same operation are
        // logged and otherwise left alone, so one operation can serve several rows, each stopping
        // it at a different stage.
        Told awaited;
        Operation operation;
        /// Whether the operation answers; one that does not is `true` here.
        bool answers = true;
        /// Whether the operation is one of the set's own calls, which keeps the set, marked, until
        /// it returns; a preset's own change is not.
        bool setsOwnCall = true;
    };
    // The fifth and sixth arguments ask for the new preset to be saved and loaded too. One call
    // can thus be stopped at its adding, its saving or its loading, depending on the event the row
    // awaits.
    const auto fresh = [](Kv::CommandPresets& set, const boost::uuids::uuid&) {
        return set.addPreset(set.newId(), L"Fresh", false, true, true, true, false);
    };
    // Serves both timings of the removal. Taken back before, the preset is still to be removed;
    // taken back after, the set goes at the end of the work, and the answer must be false there as
    // well.
    const auto remove = [](Kv::CommandPresets& set, const boost::uuids::uuid& played) {
        return set.removePreset(played, true);
    };
    const auto save = [](Kv::CommandPresets& set, const boost::uuids::uuid& played) {
        return set.savePreset(played, true);
    };
    const auto load = [](Kv::CommandPresets& set, const boost::uuids::uuid& played) {
        return set.loadPreset(played, true, {});
    };
    const Row rows[] = {
        {"added", Told::Added, fresh},
        {"added, neither saved nor loaded", Told::Added,
         [](Kv::CommandPresets& set, const boost::uuids::uuid&) {
             // Neither saves nor loads after the adding, so no later step is there to fail. The
             // false answer must come from the set having gone during the event itself.
             return set.addPreset(set.newId(), L"Fresh", false, true, false, false, false);
         }},
        {"saved before, of an added preset", Told::SavedBefore, fresh},
        {"loaded before, of an added preset", Told::LoadedBefore, fresh},
        {"removed before", Told::RemovedBefore, remove},
        {"removed after", Told::RemovedAfter, remove},
        {"saved before", Told::SavedBefore, save},
        {"saved after", Told::SavedAfter, save},
        {"saved before, of a preset's new values", Told::SavedBefore,
         [](Kv::CommandPresets& set, const boost::uuids::uuid& played) {
             // When no call further out keeps the set, it is freed before this call returns. The
             // lambda therefore answers with a constant and touches neither the set nor the preset
             // afterwards. The two `false` flags say that the change answers nothing and does not
             // itself keep the set.
             set.preset(played)->setInputValues({{0, L"Distance", {{L"value", 4.0}}}}, true);
             return true;
         },
         false, false},
        {"loaded before", Told::LoadedBefore, load},
        {"loaded after", Told::LoadedAfter, load},
        {"loaded before, of the default", Told::LoadedBefore,
         [](Kv::CommandPresets& set, const boost::uuids::uuid&) { return set.loadDefaultPreset(); }},
        {"warned that the default is refused", Told::DefaultRefusedWarning,
         [](Kv::CommandPresets& set, const boost::uuids::uuid& played) {
             // A default without values is refused, and the default-values preset would be loaded.
             set.defaultPresetId(played);
             // Naming the default just above already tells an event, but this row awaits the
             // warning, so that event is logged and the set stays. It is the load on the next line
             // that judges the emptied default and refuses it.
             set.preset(played)->clearInputValues();
             return set.loadDefaultPreset();
         }},
        {"loaded before, of a reload", Told::LoadedBefore,
         [](Kv::CommandPresets& set, const boost::uuids::uuid&) {
             // The reload reports through a status and has no answer of its own, so the row
             // returns `true` and is marked as not answering.
             Kr::Status status;
             set.reload(status);
             return true;
         },
         false},
        {"renamed", Told::Renamed,
         [](Kv::CommandPresets& set, const boost::uuids::uuid& played) {
             return set.renamePreset(played, L"Renamed");
         }},
        {"renamed, by the preset", Told::Renamed,
         [](Kv::CommandPresets& set, const boost::uuids::uuid& played) {
             // The same event as in the row above, but reached through the preset. No call of the
             // set surrounds it, so without a call further out the set is freed while the listener
             // is still running, and not once the operation returns.
             set.preset(played)->displayName(L"Renamed");
             return true;
         },
         false, false},
        {"default changed", Told::DefaultChanged,
         [](Kv::CommandPresets& set, const boost::uuids::uuid& played) { return set.defaultPresetId(played); }},
        {"sorting", Told::Sorting,
         [](Kv::CommandPresets&, const boost::uuids::uuid&) {
             // Picks an order that differs from the current one, so that the call is a real change
             // whatever the test started with: from name it goes to creation, from anything else
             // to name. The call is static, yet the row leaves `setsOwnCall` at `true`, so the set
             // must be kept while it is told.
             const auto other =
                 Kv::CommandPresets::sorting() == Kv::eSortingName ? Kv::eSortingCreated : Kv::eSortingName;
             Kv::CommandPresets::sorting(other);
             return true;
         },
         false},
        {"loaded entry dirty, told by an adaptor as a preset is saved", Told::LoadedEntryDirty, save},
        {"loaded entry dirty, told by an adaptor as a preset is applied", Told::LoadedEntryDirty, load},
        {"loaded entry dirty, told by an adaptor as a loaded preset is handled", Told::LoadedEntryDirty,
         [](Kv::CommandPresets& set, const boost::uuids::uuid& played) {
             // The dirty event is reached by a detour: the set hands the loaded preset to its
             // adaptors, `TellingAdaptor` calls back into the set, and the set tells its
             // listeners. The set is taken back two calls deep, and the outer walk over the
             // adaptors must stop as well.
             set.notifyPresetLoaded(played);
             return true;
         },
         false},
        {"loaded entry dirty, told by an adaptor as a value is reset", Told::LoadedEntryDirty,
         [](Kv::CommandPresets& set, const boost::uuids::uuid&) { return set.resetValue(L"Distance"); }},
        {"loaded entry dirty, told by an adaptor as the session's data is cleared", Told::LoadedEntryDirty,
         [](Kv::CommandPresets& set, const boost::uuids::uuid&) {
             set.clearCurrentPresetSessionData();
             return true;
         },
         false},
        {"loaded entry dirty, told by an adaptor as a reset task clears the session's data", Told::LoadedEntryDirty,
         [](Kv::CommandPresets& set, const boost::uuids::uuid&) {
             // The task is given the id and not the set. Its `onExecute` does return a value, but
             // the row is marked as not answering, so the check expects `true`: the task succeeds
             // even though the set went while it ran.
             return Kv::ResetCurrentCommandPresetTask(set.id(), false, {}).onExecute();
         },
         false},
        {"loaded entry dirty", Told::LoadedEntryDirty,
         [](Kv::CommandPresets& set, const boost::uuids::uuid&) {
             set.notifyLoadedPresetDirty();
             return true;
         },
         false},
    };
    // Stands outside both loops, since the sorting row changes the global order in each pass and
    // one restoring at the end is enough.
    const SortingKept sorting;
    // Kept by a call of a client further out, the set waits marked, and its getters tell what it
    // holds: nothing changes there once it went.
    for (const bool keptFurtherOut : {false, true}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            SCOPED_TRACE(keptFurtherOut ? "kept by a call further out" : "its own call the outermost");
            Kv::CommandPresets* set = PresetTest::registerSet(Kr::UuidGenerator::generateRandomUuid());
            ASSERT_NE(set, nullptr);
            // The id and the file path are copied now because the set may no longer exist when
            // they are needed for the checks.
            const boost::uuids::uuid id = set->id();
            const std::wstring file = PresetTest::fileOf(set);
            // Adaptors that apply the preset on either side of the one that tells as it does.
            const auto first = PresetTest::NumberAdaptor::attach(set, 1.5);
            const auto telling = TellingAdaptor::attach(set);
            const auto adaptor = PresetTest::NumberAdaptor::attach(set, 2.5);
            // Sums what both counting adaptors applied and were told. It reads the adaptors alone
            // and not the set, so it can still be called from the listener and after the set was
            // freed.
            const auto loads = [&] { return first->loads + first->told + adaptor->loads + adaptor->told; };
            // The default-values preset is what a refused default falls back to. With it in place,
            // the refusal row has something that would be loaded if the operation went on after
            // the set had gone.
            ASSERT_TRUE(set->addPreset(Kv::CommandPresets::defaultValuesPresetId(),
                                       Kv::CommandPresets::defaultValuesDisplayName(), true, false, true, false,
                                       false));
            const boost::uuids::uuid played = set->newId();
            // Saved but not loaded, which puts the file on disk. The check below makes sure of
            // that, since finding no file at the end would otherwise prove nothing.
            ASSERT_TRUE(set->addPreset(played, L"Played", false, true, true, false, false));
            ASSERT_TRUE(Kr::FileUtil::exists(boost::filesystem::path(file)));

            std::vector<std::string> log;
            Heard remover("remover", log), later("later", log);
            // Subscribed ahead of `later`, so that another listener is still waiting when the set
            // is taken back. Both subscribe after the presets were added, which keeps the events
            // of the preparation out of the log.
            set->subscribe(&remover);
            set->subscribe(&later);
            const RefusalWarnings warnings(remover);
            remover.awaited = row.awaited;
            int loadsBefore = 0;
            bool markedWhileTold = false;
            std::string heldAsItWent;
            bool savedMeanwhile = false;
            std::wstring reloadTold;
            // Runs inside the awaited event. Its steps are ordered: the set is taken back first,
            // then the state is noted, then the file is removed, and only after that are the
            // options saved and read again, so that whatever these do with the set would show.
            remover.act = [&] {
                Kv::CommandPresetsOptions::get().removePresets(set);
                log.push_back("taken back");
                // Hands over the address and reads nothing through it. If the set is not marked it
                // was freed by the line above, and `set` may not be dereferenced any more; this is
                // why the summary below is taken for a marked set alone.
                markedWhileTold = Kv::Lifetime::waitsToBeFreed(set);
                if (markedWhileTold)
                    heldAsItWent = seen(*set);
                // Counted after the set was taken back, so whatever the adaptors did before that
                // is in the baseline and any later application or telling makes the final sum
                // differ.
                loadsBefore = loads();
                // The client lets the set's file go with it, and the options are saved and read again
                // meanwhile.
                Kr::FileUtil::remove(boost::filesystem::path(file));
                // The file was removed just before, so a save that still wrote this set would
                // bring it back, and the check at the end would find it.
                savedMeanwhile = Kr::OptionMgr::get()->save(false, true, true);
                Kr::Status reloaded;
                Kr::OptionMgr::get()->reload(reloaded);
                // The status is kept as text to be searched for the path of the set's file. The
                // file is gone by now, so the path appearing there would mean that the reload
                // still turned to it.
                reloadTold = reloaded.toString();
            };

            // An empty optional for the first pass and a held call for the second. Holding the
            // call in an optional lets the test end it at a chosen line, before the checks that
            // need the set freed.
            std::optional<Kv::Lifetime::Call> further;
            if (keptFurtherOut)
                further.emplace(*set);
            const bool answer = row.operation(*set, played);
            // A row that answers must give `false`. One that does not returns `true` from its
            // lambda and has `answers` at `false`, so `!row.answers` expects that same `true`.
            EXPECT_EQ(answer, !row.answers) << "an operation whose set went answers false";
            // Stops here if the event never came, because every value noted by the action would
            // still be at its starting value and the checks below would compare nothing real.
            ASSERT_FALSE(remover.act) << "the awaited event was told";
            if (keptFurtherOut) {
                EXPECT_EQ(seen(*set), heldAsItWent) << "the set changed nothing more once it went";
            }
            // Ends the call that kept the set, after the last line that reads through `set`. From
            // here on the pointer serves as an address to ask about and is not dereferenced.
            further.reset();
            EXPECT_EQ(Kv::CommandPresets::get(id), nullptr);
            EXPECT_EQ(adaptor->commandPresets(), nullptr) << "the set let its adaptor go";
            // For the row renamed by the preset, the first pass gives `false || false`, so the set
            // must have been freed at once; in the second pass the call further out makes it
            // `true`. A row with the set's own call expects `true` in both.
            EXPECT_EQ(markedWhileTold, keptFurtherOut || row.setsOwnCall)
                << "a call of the set keeps it until it returns";
            EXPECT_FALSE(Kv::Lifetime::waitsToBeFreed(set)) << "the set is freed once the operation returned";
            ASSERT_FALSE(log.empty());
            // The action logs this entry right after the set was taken back, so it is last only if
            // neither `later` nor `remover` heard anything afterwards, whether of the same event
            // or of another.
            EXPECT_EQ(log.back(), "taken back") << "nobody heard anything of the set once it went";
            EXPECT_EQ(loads(), loadsBefore) << "nothing of the set was applied, nor any adaptor told, once it went";
            EXPECT_FALSE(Kr::FileUtil::exists(boost::filesystem::path(file))) << "a set that went writes nothing more";
            EXPECT_TRUE(savedMeanwhile) << "the save made meanwhile finds nothing of it to write";
            EXPECT_EQ(reloadTold.find(file), std::wstring::npos)
                << "the reload made meanwhile reads nothing of it: " << Kr::toUtf8(reloadTold);
        }
    }
}

// Here the set is taken back by an adaptor that is being asked about a preset's values, not by a
// listener hearing an event. The rows are the different calls that lead to that question.
TEST(ListenersThatRemoveTheSetTest, ASetTakenBackByAnAdaptorAskedAVersionGoesNoFurtherAndWritesNothingMore)
{
    using Asking = std::function<void(Kv::CommandPresets&, const boost::uuids::uuid& played)>;
    const std::pair<const char*, Asking> rows[] = {
        {"as it is written",
         [](Kv::CommandPresets& set, const boost::uuids::uuid& played) {
             // Answers `true`, unlike the operations cut short in the test above: the renaming was
             // complete before the write asked its question, and losing the set during the write
             // does not undo it.
             EXPECT_TRUE(set.renamePreset(played, L"Renamed")) << "renamed before the write";
         }},
        {"as the default is judged",
         [](Kv::CommandPresets& set, const boost::uuids::uuid&) { EXPECT_FALSE(set.loadDefaultPreset()); }},
        {"as the user's load is judged",
         [](Kv::CommandPresets& set, const boost::uuids::uuid& played) {
             // The result is ignored, as the row is about what the question does to the set and
             // not about whether the preset is refused.
             Kv::presetRefusal(*set.preset(played), nullptr);
         }},
        {"as a client asks whether it is of a newer version",
         [](Kv::CommandPresets& set, const boost::uuids::uuid& played) {
             // With the set gone in the middle of the question, the preset must not be reported as
             // being of a newer version.
             EXPECT_FALSE(set.preset(played)->disabledBySchemaVer());
         }},
    };
    for (const auto& [name, asking] : rows) {
        SCOPED_TRACE(name);
        Kv::CommandPresets* set = PresetTest::registerSet(Kr::UuidGenerator::generateRandomUuid());
        ASSERT_NE(set, nullptr);
        const boost::uuids::uuid id = set->id();
        const std::wstring file = PresetTest::fileOf(set);
        const auto number = PresetTest::NumberAdaptor::attach(set, 1.5);
        const auto asked = PresetTest::AskedAdaptor::attach(set);
        const boost::uuids::uuid played = set->newId();
        ASSERT_TRUE(set->addPreset(played, L"Played", false, true, true, false, false));
        ASSERT_TRUE(set->defaultPresetId(played));
        // A second input's values, which the adaptors would be asked of after the first's.
        set->preset(played)->addInputValues({{0, L"Later", {{L"value", 1.0}}}}, false);
        ASSERT_TRUE(Kr::FileUtil::exists(boost::filesystem::path(file)));

        // Asked of the preset's values, the adaptor has the set taken back and its file let go.
        asked->keys.clear();
        bool markedWhileAsked = false;
        asked->act = [&] {
            Kv::CommandPresetsOptions::get().removePresets(set);
            // Noted inside the question, because by the time the operation returns the set is
            // freed and the mark is gone.
            markedWhileAsked = Kv::Lifetime::waitsToBeFreed(set);
            Kr::FileUtil::remove(boost::filesystem::path(file));
        };
        asking(*set, played);
        ASSERT_FALSE(asked->act) << "the adaptor was asked";
        // Holds for every row here, also for the one that asks the preset directly: unlike a
        // preset's own change, a question to the adaptors keeps the set until it is over.
        EXPECT_TRUE(markedWhileAsked) << "the question keeps the set until it ends";
        EXPECT_FALSE(Kv::Lifetime::waitsToBeFreed(set)) << "the set is freed once the question ended";
        EXPECT_EQ(Kv::CommandPresets::get(id), nullptr);
        EXPECT_EQ(number->commandPresets(), nullptr) << "the set let its adaptor go";
        // The preset has values for "Distance" and "Later". The set goes while the first is asked,
        // so a list holding "Distance" alone shows that the walk over the inputs stopped there.
        EXPECT_EQ(asked->keys, std::vector<std::wstring>{L"Distance"}) << "nothing more is asked of a set that went";
        EXPECT_EQ(number->loads, 0) << "nothing of a set that went is applied";
        EXPECT_FALSE(Kr::FileUtil::exists(boost::filesystem::path(file))) << "a set that went writes nothing more";
    }
}

// The set has already gone before the operation starts, where the first test has it go in the
// middle. A call further out keeps it marked, and each operation must then leave it exactly as it
// is.
TEST(ListenersThatRemoveTheSetTest, ASetThatWentKeptByACallFurtherOutChangesAndTellsNothingMore)
{
    using Operation = std::function<bool(Kv::CommandPresets&, const boost::uuids::uuid& played)>;
    struct Row {
        const char* name;
        Operation operation;
        /// What the set is made to hold before it went, when the row needs more.
        std::function<void(Kv::CommandPresets&, const boost::uuids::uuid& played)> staged = {};
    };
    // A preset's own change, which answers nothing, is `false` here.
    const auto byThePreset = [](void (*change)(Kv::CommandPreset&)) {
        // Wraps a plain function so that it fits `Operation`. The pointer is captured by value, so
        // the wrapper does not depend on anything local. The preset is looked up at the time of
        // the call, which works because a marked set still holds its presets.
        return [change](Kv::CommandPresets& set, const boost::uuids::uuid& played) {
            change(*set.preset(played));
            return false;
        };
    };
    const Row rows[] = {
        {"added", [](Kv::CommandPresets& set,
                     const boost::uuids::uuid&) { return set.addPreset(set.newId(), L"Fresh", false, true, false, false, false); }},
        {"added, saved and loaded", [](Kv::CommandPresets& set,
                                       const boost::uuids::uuid&) { return set.addPreset(set.newId(), L"Fresh", false, true, true, true, false); }},
        {"overwritten", [](Kv::CommandPresets& set,
                           const boost::uuids::uuid& played) { return set.addPreset(played, L"Played", false, true, false, false, true); }},
        {"removed", [](Kv::CommandPresets& set, const boost::uuids::uuid& played) { return set.removePreset(played, true); }},
        {"removed, silently", [](Kv::CommandPresets& set, const boost::uuids::uuid& played) { return set.removePreset(played, false); }},
        {"renamed", [](Kv::CommandPresets& set, const boost::uuids::uuid& played) { return set.renamePreset(played, L"Renamed"); }},
        {"renamed, by the preset",
         [](Kv::CommandPresets& set, const boost::uuids::uuid& played) {
             set.preset(played)->displayName(L"Renamed");
             return false;
         }},
        {"saved", [](Kv::CommandPresets& set, const boost::uuids::uuid& played) { return set.savePreset(played, true); }},
        {"given new values, by the preset",
         [](Kv::CommandPresets& set, const boost::uuids::uuid& played) {
             set.preset(played)->setInputValues({{0, L"Distance", {{L"value", 4.0}}}}, true);
             return false;
         }},
        {"loaded", [](Kv::CommandPresets& set, const boost::uuids::uuid& played) { return set.loadPreset(played, true, {}); }},
        {"loaded, of the default", [](Kv::CommandPresets& set, const boost::uuids::uuid&) { return set.loadDefaultPreset(); }},
        {"loaded, of a default that is refused",
         [](Kv::CommandPresets& set, const boost::uuids::uuid&) { return set.loadDefaultPreset(); },
         [](Kv::CommandPresets& set, const boost::uuids::uuid& played) {
             // A default without values is refused.
             ASSERT_TRUE(set.defaultPresetId(played));
             // Done in the staging step because it has to happen while the set is still
             // registered. Once the set went, clearing the values would change nothing and the
             // default would not be one that is refused.
             set.preset(played)->clearInputValues();
         }},
        {"default changed", [](Kv::CommandPresets& set, const boost::uuids::uuid& played) { return set.defaultPresetId(played); }},
        {"cleared",
         [](Kv::CommandPresets& set, const boost::uuids::uuid&) {
             set.clear({});
             return false;
         }},
        {"a value reset", [](Kv::CommandPresets& set, const boost::uuids::uuid&) { return set.resetValue(L"Distance"); }},
        {"a loaded preset handled",
         [](Kv::CommandPresets& set, const boost::uuids::uuid& played) {
             set.notifyPresetLoaded(played);
             return false;
         }},
        {"the session's data cleared",
         [](Kv::CommandPresets& set, const boost::uuids::uuid&) {
             set.clearCurrentPresetSessionData();
             return false;
         }},
        {"values cleared, by the preset", byThePreset([](Kv::CommandPreset& p) { p.clearInputValues(); })},
        {"marked dirty, by the preset", byThePreset([](Kv::CommandPreset& p) { p.markDirty(); })},
        {"applied, by the preset", byThePreset([](Kv::CommandPreset& p) { p.bumpApplied(); })},
        {"modified, by the preset", byThePreset([](Kv::CommandPreset& p) { p.bumpModified(); })},
        {"given its times, by the preset", byThePreset([](Kv::CommandPreset& p) { p.timestamps(1, 2, 3); })},
    };
    for (const auto& [name, operation, staged] : rows) {
        SCOPED_TRACE(name);
        Kv::CommandPresets* set = PresetTest::registerSet(Kr::UuidGenerator::generateRandomUuid());
        ASSERT_NE(set, nullptr);
        const std::wstring file = PresetTest::fileOf(set);
        const auto adaptor = PresetTest::NumberAdaptor::attach(set, 1.5);
        ASSERT_TRUE(set->addPreset(Kv::CommandPresets::defaultValuesPresetId(),
                                   Kv::CommandPresets::defaultValuesDisplayName(), true, false, true, false, false));
        const boost::uuids::uuid played = set->newId();
        ASSERT_TRUE(set->addPreset(played, L"Played", false, true, true, false, false));
        // Most rows leave this empty, and calling an empty `std::function` throws. It runs before
        // the listener subscribes, so its own events do not reach the log that must stay empty.
        if (staged)
            staged(*set, played);
        std::vector<std::string> log;
        Heard heard("heard", log);
        set->subscribe(&heard);
        const RefusalWarnings warnings(heard);

        // A client's call keeps the set it took back, marked, and goes on with it.
        std::optional<Kv::Lifetime::Call> further(std::in_place, *set);
        // The call above has to exist before this line. Without it the set would be freed right
        // here and the operation would run on a dangling pointer.
        Kv::CommandPresetsOptions::get().removePresets(set);
        ASSERT_TRUE(Kv::Lifetime::waitsToBeFreed(set));
        Kr::FileUtil::remove(boost::filesystem::path(file));
        // Taken after the set was taken back, so the comparison covers the operation alone and not
        // what going from the registry may have changed. The adaptor count below is taken at the
        // same point for the same reason.
        const std::string held = seen(*set);
        const int told = adaptor->loads + adaptor->told;
        EXPECT_FALSE(operation(*set, played)) << "an operation of a set that went answers false";
        EXPECT_EQ(seen(*set), held) << "the set changed nothing more once it went";
        EXPECT_EQ(adaptor->loads + adaptor->told, told) << "no adaptor was told anything of a set that went";
        EXPECT_TRUE(log.empty()) << "nobody heard anything of a set that went";
        further.reset();
        EXPECT_FALSE(Kv::Lifetime::waitsToBeFreed(set));
        // Looked at after the set was freed, so a file written by the operation and one written as
        // the set was destroyed would both be noticed.
        EXPECT_FALSE(Kr::FileUtil::exists(boost::filesystem::path(file))) << "a set that went writes nothing more";
    }
}

TEST(ListenersThatRemoveTheSetTest, AnAdaptorAddedToASetThatWentKeptByACallFurtherOutIsLetGoOfAsItsOthersWere)
{
    Kv::CommandPresets* set = PresetTest::registerSet(Kr::UuidGenerator::generateRandomUuid());
    ASSERT_NE(set, nullptr);
    const auto held = PresetTest::NumberAdaptor::attach(set, 1.5);
    std::optional<Kv::Lifetime::Call> further(std::in_place, *set);
    Kv::CommandPresetsOptions::get().removePresets(set);
    ASSERT_TRUE(Kv::Lifetime::waitsToBeFreed(set));
    // The adaptor is let go of as soon as the set is taken back, even though the set itself still
    // exists and waits for the call to end.
    ASSERT_EQ(held->commandPresets(), nullptr);

    // A client's call made inside the one that keeps the set makes an adaptor of it, as a command's
    // inputs do: the adaptor never reaches the set, which is freed as the call further out returns.
    const auto late = PresetTest::NumberAdaptor::attach(set, 2.5);
    EXPECT_EQ(late->commandPresets(), nullptr) << "the set let its adaptor go";
    // Two adaptors were attached but the count is 1: the earlier one is still listed although it
    // can no longer reach the set, and the late one was not added.
    EXPECT_EQ(set->adaptors().size(), 1u) << "the set took no adaptor";
    further.reset();
    EXPECT_FALSE(Kv::Lifetime::waitsToBeFreed(set));
    EXPECT_EQ(late->commandPresets(), nullptr) << "nothing is left to reach the freed set";
}

TEST(ListenersThatRemoveTheSetTest, APresetItsClientDestroysInASetThatWentKeptByACallFurtherOutIsFreedAndLeavesNoChange)
{
    Kv::CommandPresets* set = PresetTest::registerSet(Kr::UuidGenerator::generateRandomUuid());
    ASSERT_NE(set, nullptr);
    const std::wstring file = PresetTest::fileOf(set);
    const auto adaptor = PresetTest::NumberAdaptor::attach(set, 1.5);
    const boost::uuids::uuid played = set->newId();
    ASSERT_TRUE(set->addPreset(played, L"Played", false, true, true, false, false));
    // Sets the starting point for the same check after the destruction. Since the set has nothing
    // to write here, a mark found later could only come from what happened in between.
    ASSERT_FALSE(set->dirty()) << "the preset was written";
    std::optional<Kv::Lifetime::Call> further(std::in_place, *set);
    Kv::CommandPresetsOptions::get().removePresets(set);
    ASSERT_TRUE(Kv::Lifetime::waitsToBeFreed(set));

    Kv::CommandPreset* gone = set->preset(played);
    // The client's call is held on the set and not on this preset, so nothing delays the preset's
    // end and it is freed within this line. `gone` is used as an address after that.
    gone->destroy();
    EXPECT_FALSE(Kv::Lifetime::waitsToBeFreed(gone)) << "the preset was freed";
    EXPECT_EQ(set->preset(played), nullptr) << "the set let go of it";
    EXPECT_FALSE(set->dirty()) << "a set that went has nothing more to write";
    further.reset();
    EXPECT_FALSE(Kv::Lifetime::waitsToBeFreed(set));
    // The preset was written during the preparation, and taking the set back leaves its file on
    // disk, so the test removes it itself.
    Kr::FileUtil::remove(boost::filesystem::path(file));
}

// Three ways a client can hold a preset when its set is freed. In all of them the preset must go
// on answering from what it holds itself, without a set to tell, write to or ask.
TEST(ListenersThatRemoveTheSetTest, APresetKeptPastItsSetsFreeingChangesNothingAndAnswersAsItsOwn)
{
    enum class Kept {
        /// By a client's call, while its set held it.
        InTheSet,
        /// By a client's call, once its set removed it.
        RemovedFirst,
        /// By the client that made it of the set, which never held it, as an inputs adaptor keeps its own.
        MadeByTheClient,
    };
    struct Row {
        const char* name;
        Kept kept;
        /// Read from a record of a newer version, which it answers as its own.
        bool newer = false;
    };
    const Row rows[] = {
        {"kept while its set held it", Kept::InTheSet},
        {"kept once its set removed it", Kept::RemovedFirst},
        {"made of the set by a client", Kept::MadeByTheClient},
        {"read from a newer record, kept while its set held it", Kept::InTheSet, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Kv::CommandPresets* set = PresetTest::registerSet(Kr::UuidGenerator::generateRandomUuid());
        ASSERT_NE(set, nullptr);
        const std::wstring file = PresetTest::fileOf(set);
        const auto adaptor = PresetTest::NumberAdaptor::attach(set, 1.5);
        const boost::uuids::uuid played = set->newId();
        if (row.newer) {
            // The set's record has version 0 and the preset's has 1; that difference makes the
            // preset the newer one which the `newer` row expects. Writing to the set's own path
            // and reloading is how the preset gets in, since one added by `addPreset` would not be
            // newer.
            PresetTest::writeFile(file, R"({"CommandPresets":{"ver":0,"id":")" + Kr::HStringfromUuid(set->id())
                                            + R"(","Presets":[{"ver":1,"id":")" + Kr::HStringfromUuid(played)
                                            + R"(","name":"Played","modified":"100"}]}})");
            Kr::Status status;
            set->reload(status);
            ASSERT_NE(set->preset(played), nullptr);
        } else {
            ASSERT_TRUE(set->addPreset(played, L"Played", false, true, true, false, false));
        }
        Kv::CommandPreset::Owned made;
        std::optional<Kv::Lifetime::Call> further;
        Kv::CommandPreset* kept = set->preset(played);
        if (row.kept == Kept::MadeByTheClient) {
            // Made with the set as its owner but not added to it, so `played` remains in the set
            // and this one is reached through `made`. Its values are added while the set lives,
            // because they would not be taken later.
            made = Kv::CommandPreset::make(set, set->newId(), L"Made", true, false);
            made->addInputValues({{0, L"Distance", {{L"value", 1.5}}}}, false);
            ASSERT_EQ(made->allInputValues().size(), 1u) << "a preset its client made of a set that lives is its own";
            kept = made.get();
        } else {
            // The call keeps the preset and not the set. The set is therefore freed at once when
            // it is taken back below, while the preset stays readable.
            further.emplace(*kept);
        }
        if (row.kept == Kept::RemovedFirst) {
            // Comes after the call was placed on the preset. The other way round, the removal
            // would free the preset and leave `kept` dangling.
            ASSERT_TRUE(set->removePreset(played, true));
        }
        ASSERT_EQ(kept->disabledBySchemaVer(), row.newer);

        Kv::CommandPresetsOptions::get().removePresets(set);
        ASSERT_FALSE(Kv::Lifetime::waitsToBeFreed(set)) << "the set was freed";
        Kr::FileUtil::remove(boost::filesystem::path(file));
        // Taken once the set is gone, and used for every change that follows. Nothing is put back
        // between them, so the summary must stay the same through the whole list.
        const std::string held = seen(*kept);
        for (const auto& [use, change] : presetChanges()) {
            SCOPED_TRACE(use);
            change(*kept);
            EXPECT_EQ(seen(*kept), held) << "the preset of a set that went changes nothing more";
            EXPECT_EQ(kept->disabledBySchemaVer(), row.newer) << "it answers its own reading";
        }
        const Kv::CommandPresetDisplayInfo info = kept->queryDisplayInfo();
        // With no set there are no adaptors to object, so both flags come out `true` and there is
        // no text to show.
        EXPECT_TRUE(info.first && info.second && info.tooltip.empty()) << "no adaptor of a set that went is asked";
        // A preset the set had held is waiting for the call, so `further` has a value and the mark
        // must be there. The one made by the client is not marked, because its owner `made` still
        // holds it.
        EXPECT_EQ(Kv::Lifetime::waitsToBeFreed(kept), further.has_value())
            << "a preset its set let go of is destroyed, and waits for the client's call";
        // One of the two resets does the freeing, depending on the row, and the other finds
        // nothing to release.
        further.reset();
        made.reset();
        EXPECT_FALSE(Kv::Lifetime::waitsToBeFreed(kept)) << "it is freed once the client lets go";
    }
}

TEST(ListenersThatRemoveTheSetTest, APresetItsSetNoLongerHoldsChangesNothingAndItsSetHearsNothingOfIt)
{
    // Each way the set lets go of the preset "Played" while a client keeps it: KEEP runs as the
    // preset is kept, and the preset is freed once it returned.
    using Keep = std::function<void(Kv::CommandPreset&)>;
    using LetGo = std::function<void(Kv::CommandPresets&, PresetTest::AskedAdaptor&, Kv::CommandPreset&, const Keep&)>;
    // Wraps the ways of letting go that need a client's call to keep the preset. The call lasts
    // until the inner lambda returns, so both the letting go and `keep` run while the preset can
    // still be read.
    const auto byACall = [](void (*letGo)(Kv::CommandPresets&, Kv::CommandPreset&)) {
        return
            [letGo](Kv::CommandPresets& set, PresetTest::AskedAdaptor&, Kv::CommandPreset& played, const Keep& keep) {
                const Kv::Lifetime::Call call(played);
                letGo(set, played);
                // Compares addresses instead of expecting null, because in one row another preset
                // with the same id has taken the place by now.
                ASSERT_NE(set.preset(played.id()), &played) << "the set let go of it";
                keep(played);
            };
    };
    const std::pair<const char*, LetGo> rows[] = {
        {"removed", byACall([](Kv::CommandPresets& set, Kv::CommandPreset& p) { set.removePreset(p.id(), true); })},
        {"removed, silently",
         byACall([](Kv::CommandPresets& set, Kv::CommandPreset& p) { set.removePreset(p.id(), false); })},
        {"cleared", byACall([](Kv::CommandPresets& set, Kv::CommandPreset&) { set.clear({}); })},
        {"destroyed by its client", byACall([](Kv::CommandPresets&, Kv::CommandPreset& p) { p.destroy(); })},
        {"removed, and another of its id added since", byACall([](Kv::CommandPresets& set, Kv::CommandPreset& p) {
             // Copied before the removal, as the id is needed again for the preset that replaces
             // this one.
             const boost::uuids::uuid id = p.id();
             set.removePreset(id, true);
             set.addPreset(id, L"Played", false, true, true, false, false);
         })},
        {"removed by another instance, as its set reads its file again",
         byACall([](Kv::CommandPresets& set, Kv::CommandPreset&) {
             // Writes a record of the same set without any presets, as if another instance had
             // removed them. Reading it again makes the set drop the preset it still holds in
             // memory.
             PresetTest::writeFile(PresetTest::fileOf(&set),
                                   R"({"CommandPresets":{"ver":0,"id":")" + Kr::HStringfromUuid(set.id()) + R"("}})");
             Kr::Status status;
             set.reload(status);
         })},
        {"removed by an adaptor asked as its set writes it, kept by the write alone",
         [](Kv::CommandPresets& set, PresetTest::AskedAdaptor& asked, Kv::CommandPreset& played, const Keep& keep) {
             const boost::uuids::uuid id = played.id();
             // No call is placed on the preset here. The renaming leads to a write, the write asks
             // the adaptor, and the adaptor removes the preset; `keep` has to run inside that
             // question, since the write is all that keeps the preset alive.
             asked.act = [&] {
                 set.removePreset(id, true);
                 keep(played);
             };
             // Answers `true` although the preset was removed during the write, because the new
             // name had been set before the write began.
             EXPECT_TRUE(set.renamePreset(id, L"Renamed"));
             ASSERT_FALSE(asked.act) << "the adaptor was asked";
         }},
    };
    for (const auto& [name, letGo] : rows) {
        SCOPED_TRACE(name);
        const PresetTest::SharedSet shared(Kr::UuidGenerator::generateRandomUuid());
        Kv::CommandPresets* set = shared.get();
        const auto adaptor = PresetTest::NumberAdaptor::attach(set, 1.5);
        const auto asked = PresetTest::AskedAdaptor::attach(set);
        const boost::uuids::uuid played = set->newId();
        ASSERT_TRUE(set->addPreset(played, L"Played", false, true, true, false, false));
        Kv::CommandPreset* kept = set->preset(played);
        std::vector<std::string> log;
        Heard heard("heard", log);
        set->subscribe(&heard);

        bool used = false;
        // Runs while the preset is kept but no longer held by its set. The starting values are
        // taken in here and not before, because letting go of the preset itself changes the set
        // and tells its listeners.
        letGo(*set, *asked, *kept, [&](Kv::CommandPreset& preset) {
            used = true;
            const std::string was = seen(preset);
            const bool newer = preset.disabledBySchemaVer();
            const std::string held = seen(*set);
            const bool dirty = set->dirty();
            // Marks where the log stood. If the letting go left two entries, the comparison below
            // starts at index 2 and expects nothing from there on.
            const std::size_t heardBefore = log.size();
            for (const auto& [use, change] : presetChanges()) {
                SCOPED_TRACE(use);
                change(preset);
                EXPECT_EQ(seen(preset), was) << "a preset its set let go of changes nothing more";
                EXPECT_EQ(preset.disabledBySchemaVer(), newer) << "it answers as it did";
            }
            EXPECT_EQ(std::vector<std::string>(log.begin() + heardBefore, log.end()), std::vector<std::string>{})
                << "the set's listeners hear nothing of a preset it no longer holds";
            EXPECT_EQ(seen(*set), held) << "the set changes nothing for it";
            // Compared with the earlier mark and not with `false`, since some ways of letting go
            // may leave the set with something to write.
            EXPECT_EQ(set->dirty(), dirty);
        });
        // A way of letting go that stops early would never run the callback, and its checks would
        // be skipped without a sound. This flag makes that a failure.
        EXPECT_TRUE(used) << "the preset was used as it was kept";
        EXPECT_FALSE(Kv::Lifetime::waitsToBeFreed(kept)) << "it is freed once nothing keeps it";
        // The set outlives the listener in this test, because `shared` was declared first and is
        // destroyed last. Without this line the set would keep a pointer to a listener that no
        // longer exists.
        set->unsubscribe(&heard);
    }
}
