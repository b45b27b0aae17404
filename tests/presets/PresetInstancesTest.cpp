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

using namespace PresetTest;

namespace {

const boost::uuids::uuid kSharedSet = *Kv::CommandPresetsUtils::uuidFromText("A1B2C3D4-E5F6-4708-9A1B-2C3D4E5F6A7B");
constexpr int kInstances = 4;
constexpr int kPresetsEach = 10;

} // namespace

// One of the other instances: adds its presets one by one, each written as it is added.
KV_INSTANCE_BODY(PresetInstances, AddPresetsAsAnotherInstance)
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
        children.push_back(spawn("PresetInstances.AddPresetsAsAnotherInstance", "instance" + std::to_string(i)));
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

    int previews = 0;
};

} // namespace

// The instance that saves: types an expression and keeps it as a preset.
KV_INSTANCE_BODY_F(ExtrudePresetsTest, SaveAPresetAsAnotherInstance)
{
    start();
    run(L"Commands.SetDouble Distance 0 (10 mm + 2.5 mm) ()");
    ASSERT_TRUE(Kv::CommandPresetsTranscriptingWrapper(presets()).addPreset(presets()->newId(), L"Deep"));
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

// The instance that saves an expression naming a parameter of its design.
KV_INSTANCE_BODY_F(ExtrudePresetsTest, SaveAnExpressionAsAnotherInstance)
{
    start();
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
    addParameter(L"thickness", L"5 mm");
    run(L"Commands.SetDouble Distance 0 (3 mm) ()");
    previews = 0;
    ASSERT_TRUE(Kv::CommandPresetsTranscriptingWrapper(presets()).loadPreset(twice->id()));
    // The stored expression reads this design's parameter, not the value it had when saved.
    EXPECT_DOUBLE_EQ(distance()->value(), 1.0);
    EXPECT_EQ(distance()->parameterValue().expression(), L"thickness * 2");
    // One preview for the plain values and one for the expressions that follow them.
    EXPECT_EQ(previews, 2);
    EXPECT_FALSE(presets()->loadedPresetDirty());
}
