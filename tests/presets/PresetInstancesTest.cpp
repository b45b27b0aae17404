// Several running instances of the application share the preset files: this test program
// starts itself again to play the other instances.

#include "PresetSupport.h"

#include "Support/HostFixture.h"

#include "ExtrudeCommand.h"

#include "CommandFramework/InteractiveCommand.h"
#include "Inputs/CommandInputEvents.h"
#include "Inputs/CommandInputSet.h"
#include "Inputs/Values/RealValueCommandInput.h"
#include "presets/CommandPresetsTranscriptingWrapper.h"

#include "Foundation/Text/Transcript.h"
#include "Model/Selections/Selection.h"

using namespace PresetTest;

namespace {

const boost::uuids::uuid kSharedSet = *Kv::CommandPresetsUtils::uuidFromText("A1B2C3D4-E5F6-4708-9A1B-2C3D4E5F6A7B");
constexpr int kInstances = 4;
constexpr int kPresetsEach = 10;

} // namespace

// One of the other instances: adds its presets one by one, each written as it is added.
TEST(PresetInstances, DISABLED_AddPresetsAsAnotherInstance)
{
    Kv::CommandPresets* set = registerSet(kSharedSet);
    ASSERT_NE(set, nullptr);
    const auto adaptor = NumberAdaptor::attach(set, 1.0);
    for (int i = 0; i < kPresetsEach; ++i) {
        const std::wstring name = Kr::fromUtf8(role()) + L"-" + std::to_wstring(i);
        ASSERT_TRUE(set->addPreset(set->newId(), name, false, true, true, false, false));
    }
}

TEST(PresetInstances, PresetsAddedByInstancesAtOnceAreAllKept)
{
    std::vector<pid_t> children;
    for (int i = 0; i < kInstances; ++i)
        children.push_back(
            spawn("PresetInstances.DISABLED_AddPresetsAsAnotherInstance", "instance" + std::to_string(i)));
    for (const pid_t child : children)
        EXPECT_TRUE(succeeded(child));

    Kv::CommandPresets* set = registerSet(kSharedSet);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->sortedUserPresets().size(), std::size_t(kInstances * kPresetsEach));
    EXPECT_EQ(recordNames(fileOf(set)).size(), std::size_t(kInstances * kPresetsEach));
}

namespace {

/// The sample extrusion with its presets; counts the previews of the running command.
class ExtrudePresetsTest : public KvTest::HostTest {
protected:
    Kv::InteractiveCommand* command() const { return dynamic_cast<Kv::InteractiveCommand*>(activeCommand()); }
    Kv::RealValueCommandInput* distance() const
    {
        Kv::CommandInputSet* inputs = command() ? command()->commandInputSet() : nullptr;
        return inputs ? dynamic_cast<Kv::RealValueCommandInput*>(inputs->getInputMatchingKey(L"Distance", false))
                      : nullptr;
    }
    Kv::CommandPresets* presets() const { return Kv::CommandPresets::get(KvHost::ExtrudeSample::presetsId()); }
    void start()
    {
        run(L"Commands.Start ExtrudeCommand");
        run(L"Commands.SetSelections Profile \"Design/Plate:1\" (0,0,5)");
        ASSERT_NE(distance(), nullptr);
        command()->previewDoneNotification()->subscribe(this, [this](bool) { ++previews; });
    }

    int previews = 0;
};

} // namespace

// The instance that saves: types an expression and keeps it as a preset.
TEST_F(ExtrudePresetsTest, DISABLED_SaveAPresetAsAnotherInstance)
{
    start();
    run(L"Commands.SetDouble Distance 0 (10 mm + 2.5 mm) ()");
    ASSERT_TRUE(Kv::CommandPresetsTranscriptingWrapper(presets()).addPreset(presets()->newId(), L"Deep"));
    host().cancelRunningCommand();
}

TEST_F(ExtrudePresetsTest, ValuesSavedInOneInstanceLoadInAnotherWithOnePreview)
{
    ASSERT_TRUE(succeeded(spawn("ExtrudePresetsTest.DISABLED_SaveAPresetAsAnotherInstance", "saver")));
    // This instance read the file before the other one wrote it; signing in reads it again.
    Kr::AuthenticationEvent signedIn;
    Kr::SkelvaneEventSource::get().fireAuthenticated(&signedIn);
    Kv::CommandPreset* deep = presets()->preset(std::wstring(L"Deep"));
    ASSERT_NE(deep, nullptr);

    start();
    run(L"Commands.SetDouble Distance 0 (3 mm) ()");
    previews = 0;
    ASSERT_TRUE(Kv::CommandPresetsTranscriptingWrapper(presets()).loadPreset(deep->id()));
    EXPECT_DOUBLE_EQ(distance()->value(), 1.25);
    // The typed sum names no parameter: the preset keeps its value, and the load previews once.
    EXPECT_EQ(distance()->parameterValue().expression(), L"12.5 mm");
    EXPECT_EQ(previews, 1);
    EXPECT_FALSE(presets()->loadedPresetDirty());

    run(L"Commands.SetDouble Distance 0 (4 mm) ()");
    EXPECT_TRUE(presets()->loadedPresetDirty());
}
