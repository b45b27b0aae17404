// A listener of the sample extrusion's presets that ends the command, or removes the preset, while
// the user keeps the current values as a preset: the save stops where its inputs or its preset
// went, the line says whether the preset was saved, and nothing freed is used.

#include "Support/HostFixture.h"
#include "Support/KvhostProcess.h"
#include "Support/TestEnvironment.h"

#include "Samples/ExtrudeCommand.h"

#include "Inputs/CommandInputSet.h"
#include "Inputs/Values/RealValueCommandInput.h"
#include "presets/CommandPreset.h"
#include "presets/CommandPresets.h"

#include "Foundation/Data/Uuid.h"

#include <filesystem>
#include <string>

namespace {

/// The notice on which the listener acts.
enum class Notice { Added, SavedBefore, LoadedDirty, SavedAfter, LoadedBefore };

const char* nameOf(Notice notice)
{
    constexpr const char* names[] = {"Added", "SavedBefore", "LoadedDirty", "SavedAfter", "LoadedBefore"};
    return names[static_cast<int>(notice)];
}

/// Does `act` once, on the first notice of its kind.
class Listener final : public Kv::CommandPresetsEventSite {
public:
    Listener(Kv::CommandPresets* set, Notice notice, std::function<void()> act)
        : m_set(set)
        , m_notice(notice)
        , m_act(std::move(act))
    {
        set->subscribe(this);
    }
    ~Listener() override { m_set->unsubscribe(this); }

    bool acted = false;

private:
    void on(Notice notice)
    {
        if (acted || notice != m_notice)
            return;
        acted = true;
        m_act();
    }
    static bool before(const Kv::CommandPresetsEvent* event) { return event->timing() == Kr::Event::Before; }

    void onCommandPresetsDataEntryAdded(Kv::CommandPresetsEvent*) override { on(Notice::Added); }
    void onCommandPresetsDataEntrySaved(Kv::CommandPresetsEvent* event) override
    {
        on(before(event) ? Notice::SavedBefore : Notice::SavedAfter);
    }
    void onCommandPresetsDataEntryLoaded(Kv::CommandPresetsLoadPresetEvent* event) override
    {
        if (before(event))
            on(Notice::LoadedBefore);
    }
    void onCommandPresetsDataLoadedEntryDirtyChange(Kv::CommandPresetsLoadedEntryDirtyEvent*) override
    {
        on(Notice::LoadedDirty);
    }

    Kv::CommandPresets* m_set;
    Notice m_notice;
    std::function<void()> m_act;
};

class PresetSaveListenersTest : public KvTest::HostTest {
protected:
    Kv::CommandPresets* presets() const { return Kv::CommandPresets::get(KvHost::ExtrudeSample::presetsId()); }
    bool extruding() const
    {
        const Kv::CommandDefinition* definition = activeCommand() ? activeCommand()->commandDefinition() : nullptr;
        return definition && definition->id() == L"ExtrudeCommand";
    }
    /// The sample extrusion with a preset of its own loaded and the distance changed since, so
    /// that capturing the distance tells that the loaded preset is no longer changed.
    void start()
    {
        run(L"Commands.Start ExtrudeCommand");
        run(L"Commands.SetSelections Profile \"Design/Plate:1\" (0,0,5)");
        run(L"CommandPresets.Add " + Kr::fromUuid(presets()->newId()) + L" \"Loaded " + std::to_wstring(++m_started)
            + L"\"");
        run(L"Commands.SetDouble Distance 0 (12 mm) ()");
        ASSERT_TRUE(extruding());
        ASSERT_TRUE(presets()->loadedPresetDirty());
    }

private:
    int m_started = 0;
};

} // namespace

TEST_F(PresetSaveListenersTest, ACommandEndedByAListenerOfTheSaveStopsItWithoutUsingItsInputs)
{
    enum class Kept { Nothing, Empty, Values };
    const struct {
        Notice notice;
        Kept kept;
    } cases[] = {
        // Ended before the save began: nobody is left to capture, and a new preset has nothing to
        // lose, so it is made empty.
        {Notice::Added, Kept::Empty},
        // Ended as the save begins: the save stops, and the line says so.
        {Notice::SavedBefore, Kept::Nothing},
        // Ended once the values were taken: they are kept.
        {Notice::LoadedDirty, Kept::Values},
        {Notice::SavedAfter, Kept::Values},
        {Notice::LoadedBefore, Kept::Values},
    };
    for (const auto& [notice, kept] : cases) {
        SCOPED_TRACE(nameOf(notice));
        start();
        Listener listener(presets(), notice, [this] { host().cancelRunningCommand(); });
        const boost::uuids::uuid id = presets()->newId();

        const Kr::TextCommandResult result =
            host().run(L"CommandPresets.Add " + Kr::fromUuid(id) + L" \"" + Kr::fromUtf8(nameOf(notice)) + L"\"");
        EXPECT_TRUE(listener.acted);
        EXPECT_FALSE(extruding()) << "the listener ended the command";
        EXPECT_EQ(result.succeeded(), kept != Kept::Nothing) << Kr::toUtf8(result.message());
        const Kv::CommandPreset* added = presets()->preset(id);
        ASSERT_NE(added, nullptr);
        EXPECT_EQ(added->inputValues(L"Distance").values.empty(), kept != Kept::Values);
        if (HasFatalFailure())
            return;
    }
}

TEST_F(PresetSaveListenersTest, ASaveOfAPresetThatAListenerRemovedOnTheWayAnswersThatNothingWasSaved)
{
    start();
    const boost::uuids::uuid id = presets()->loadedPresetId();

    // Capturing the distance tells that the loaded preset is no longer changed; the listener of
    // that notice removes the preset being saved.
    Listener listener(presets(), Notice::LoadedDirty, [this, id] { presets()->removePreset(id, true); });
    const Kr::TextCommandResult result = host().run(L"CommandPresets.Save " + Kr::fromUuid(id));
    EXPECT_TRUE(listener.acted);
    EXPECT_FALSE(result.succeeded());
    EXPECT_EQ(presets()->preset(id), nullptr);
    EXPECT_TRUE(extruding());
}

TEST(PresetSaveListenersInKvhost,
     AnAddInThatEndsTheCommandWhileAPresetIsSavedLeavesTheLineFailedOrPassedAndNothingFreedUsed)
{
    // The second preset is saved after the distance changed from the loaded first one, so that
    // the save tells that the loaded preset is no longer changed.
    const std::string transcript = "Commands.Start ExtrudeCommand\n"
                                   "Commands.SetSelections Profile \"Design/Plate:1\" (0,0,5)\n"
                                   "CommandPresets.Add 0B5E7A10-0000-4000-8000-000000000001 \"First\"\n"
                                   "Commands.SetDouble Distance 0 (12 mm) ()\n"
                                   "CommandPresets.Add 0B5E7A10-0000-4000-8000-000000000002 \"Second\"\n";
    for (const char* notice : {"Added", "SavedBefore", "LoadedDirty", "SavedAfter"}) {
        SCOPED_TRACE(notice);
        // Folders of its own, so that each run starts without the presets of the one before; they go
        // with the test, so that the test run again starts without the presets of this one.
        const std::filesystem::path folders = KvTest::testRoot() / notice;
        KvTest::restoreAfterThisTest([folders] { std::filesystem::remove_all(folders); });
        QStringList environment{QStringLiteral("KV_PRESET_LISTENER=") + notice};
        for (const auto& [name, value] : KvTest::testFolderVariables(folders))
            environment.push_back(QString::fromStdString(name + "=" + value));
        const KvTest::KvhostOutcome run = KvTest::kvhost({"--add-in", KV_PRESET_LISTENER_ADDIN, "-"},
                                                         QByteArray::fromStdString(transcript), environment);
        EXPECT_TRUE(run.code == 0 || run.code == 1) << run.code << "\n" << run.err;
        EXPECT_NE(run.err.find(std::string("ended ExtrudeCommand on ") + notice), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("Sanitizer"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("runtime error"), std::string::npos) << run.err;
    }
}
