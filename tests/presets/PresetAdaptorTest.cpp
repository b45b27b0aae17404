// The inputs adaptor of the sample extrusion: it follows only its own command's inputs, and the
// user's preset operations are recorded as lines that read back as they were written.

#include "PresetSupport.h"

#include "Inputs/InputTestSupport.h"
#include "Support/HostFixture.h"
#include "Support/ListenerActs.h"
#include "Support/RefusedPresetValues.h"

#include "Samples/ExtrudeCommand.h"

#include "CommandFramework/Interactive/InteractiveCommand.h"
#include "Common/Info/Info.h"
#include "Inputs/Choices/BoolValueCommandInput.h"
#include "Inputs/CommandInputEvents.h"
#include "Inputs/CommandInputSet.h"
#include "Inputs/Values/RealValueCommandInput.h"
#include "Notifications/Message.h"
#include "Notifications/MessageManager.h"
#include "presets/CommandPresetsInputsAdaptor.h"
#include "presets/CommandPresetsTranscriptingWrapper.h"

#include "Foundation/Text/Transcript.h"
#include "Model/Selections/Selection.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

using namespace PresetTest;

namespace {

class PresetAdaptorTest : public KvTest::HostTest {
protected:
    void SetUp() override
    {
        KvTest::HostTest::SetUp();
        run(L"Commands.Start ExtrudeCommand");
        run(L"Commands.SetSelections Profile \"Design/Plate:1\" (0,0,5)");
        run(L"Commands.SetDouble Distance 0 (3 mm) ()");
        ASSERT_NE(distance(), nullptr);
        for (const Kv::CommandPreset* preset : presets()->sortedUserPresets())
            m_userPresetsBefore.push_back(preset->id());
        ASSERT_TRUE(presets()->addPreset(presets()->newId(), L"Shallow", false, true, true, true, false));
        ASSERT_FALSE(presets()->loadedPresetDirty());
    }
    void TearDown() override
    {
        if (m_other)
            m_other->destroy();
        // The sample's presets are the process's: the next test finds only those there before.
        if (Kv::CommandPresets* set = presets())
            for (const Kv::CommandPreset* preset : set->sortedUserPresets())
                if (std::find(m_userPresetsBefore.begin(), m_userPresetsBefore.end(), preset->id())
                    == m_userPresetsBefore.end())
                    set->removePreset(preset->id(), false);
        KvTest::HostTest::TearDown();
    }

    /// The extrusion over the profile, started again where a case ended it.
    void startAgainIfEnded()
    {
        if (inputs())
            return;
        run(L"Commands.Start ExtrudeCommand");
        run(L"Commands.SetSelections Profile \"Design/Plate:1\" (0,0,5)");
    }
    Kv::CommandInputSet* inputs() const
    {
        auto* command = dynamic_cast<Kv::InteractiveCommand*>(activeCommand());
        return command ? command->commandInputSet() : nullptr;
    }
    Kv::RealValueCommandInput* distance() const
    {
        return inputs() ? dynamic_cast<Kv::RealValueCommandInput*>(inputs()->getInputMatchingKey(L"Distance", false))
                        : nullptr;
    }
    static Kv::CommandPresets* presets() { return Kv::CommandPresets::get(KvHost::ExtrudeSample::presetsId()); }

    /// An input of another command's set under the same key, holding another kind of value.
    Kv::BoolValueCommandInput* otherDistance()
    {
        m_other = Kv::CommandInputSet::make(nullptr);
        auto* info = new Kv::Info(L"Distance", L"Distance", static_cast<Kr::ImageSetResource*>(nullptr));
        info->markAsNeedingDeletion(true);
        auto* input = Kv::BoolValueCommandInput::make(m_other, 0, info);
        input->storeWithPresets(true);
        return input;
    }
    static void fire(Kv::CommandInputEvent&& event)
    {
        Kv::CommandInputEventSource::get().fireCommandInputEvent(&event);
    }
    static std::vector<Kv::Info*> menuOf(const Kv::CommandInputBase* input)
    {
        std::vector<Kv::Info*> entries;
        fire(Kv::CommandInputQueryMRUCommandEvent(input, entries));
        return entries;
    }

    Kv::CommandInputSet* m_other = nullptr;

private:
    std::vector<boost::uuids::uuid> m_userPresetsBefore;
};

/// An input stored with presets whose own saving of its value runs `act` once, as a client's input
/// may reach code of its own there. Begun as it is made, so that its changes are told.
class SavingInput final : public Kv::CommandInput<double> {
public:
    static SavingInput* make(Kv::CommandInputSet* set, const std::wstring& key = L"Saving")
    {
        auto* input = new SavingInput(set, key);
        if (!input->postCreation())
            return nullptr;
        input->storeWithPresets(true);
        input->initialize();
        input->enable();
        input->show();
        return input;
    }
    mutable std::function<void()> act;

    void savePresetValues(Kv::CommandPresetValueList& values) const override
    {
        values.emplace_back(L"value", value());
        if (act)
            std::exchange(act, {})();
    }

private:
    SavingInput(Kv::CommandInputSet* set, const std::wstring& key)
        : Kv::CommandInput<double>(set, 8, KvTest::makeInfo(key))
    {
    }
    void onValidate() override { valid(true); }
    void onCreateTranscriptEntry(std::wstring&) override {}
};

/// Counts the news that the loaded preset's values differ from the inputs, or no longer do, for as
/// long as it stands.
class DirtyNews final : public PresetTest::SetListener {
public:
    using SetListener::SetListener;

    int heard = 0;

private:
    void onCommandPresetsDataLoadedEntryDirtyChange(Kv::CommandPresetsLoadedEntryDirtyEvent*) override { ++heard; }
};

} // namespace

TEST_F(PresetAdaptorTest, InputsOfAnotherCommandWithTheSameKeyLeaveThePresetAlone)
{
    Kv::BoolValueCommandInput* other = otherDistance();
    fire(Kv::CommandInputValueChangeEvent(other, Kv::ValueChangeContext::End));
    fire(Kv::CommandInputEnabledChangeEvent(other, true));
    EXPECT_FALSE(presets()->loadedPresetDirty());
    EXPECT_TRUE(menuOf(other).empty());

    run(L"Commands.SetDouble Distance 0 (4 mm) ()");
    ASSERT_TRUE(presets()->loadedPresetDirty());
    ASSERT_EQ(menuOf(distance()).size(), 1u);
    // Picking the entry in the other input's menu does not reset this command's input.
    fire(Kv::CommandInputTriggerMRUCommandEvent(other, L"presetValue", L"Preset Value"));
    EXPECT_DOUBLE_EQ(distance()->value(), 0.4);
    fire(Kv::CommandInputTriggerMRUCommandEvent(distance(), L"presetValue", L"Preset Value"));
    EXPECT_DOUBLE_EQ(distance()->value(), 0.3);
    EXPECT_FALSE(presets()->loadedPresetDirty());
}

TEST_F(PresetAdaptorTest, InputsWithoutADescriptorAndTriggersWithoutAnInputTakeNoPart)
{
    auto* anonymous = Kv::BoolValueCommandInput::make(inputs(), 7, nullptr);
    anonymous->storeWithPresets(true);
    fire(Kv::CommandInputValueChangeEvent(anonymous, Kv::ValueChangeContext::End));
    EXPECT_TRUE(menuOf(anonymous).empty());
    fire(Kv::CommandInputTriggerMRUCommandEvent(nullptr, L"presetValue", L"Preset Value"));

    const boost::uuids::uuid id = presets()->newId();
    ASSERT_TRUE(presets()->addPreset(id, L"With the anonymous input", false, true, true, false, false));
    run(L"Commands.SetDouble Distance 0 (4 mm) ()");
    EXPECT_TRUE(presets()->loadPreset(id, true, {}));
    EXPECT_DOUBLE_EQ(distance()->value(), 0.3);
    EXPECT_EQ(presets()->preset(id)->allInputValues().size(), 1u);
}

TEST_F(PresetAdaptorTest, NamesAndKeysWithQuotesOrLineBreaksStayInsideTheirArgument)
{
    Kr::TranscriptMgr::get().startRecording();
    Kv::CommandPresetsTranscriptingWrapper user(presets());
    const boost::uuids::uuid id = presets()->newId();
    const std::wstring uuid = Kr::fromUuid(id);
    user.addPreset(id, L"Deep \"Cut\"\r\nFinal");
    user.renamePreset(id, L"Plain name");
    user.resetValue(L"Dis\"tance");
    user.removePreset(id, false);
    std::vector<std::wstring> lines = Kr::TranscriptMgr::get().lines();
    Kr::TranscriptMgr::get().stopRecording();
    std::erase_if(lines, [](const std::wstring& line) { return !line.starts_with(L"CommandPresets."); });

    EXPECT_EQ(lines, (std::vector<std::wstring>{
                         L"CommandPresets.Add " + uuid + L" \"Deep #QUOCut#QUO#NLNFinal\"",
                         L"CommandPresets.Rename " + uuid + L" \"Plain name\"",
                         L"CommandPresets.ResetValue \"Dis#QUOtance\"",
                         L"CommandPresets.Remove " + uuid + L" /silent",
                     }));
}

TEST_F(PresetAdaptorTest, ADefaultPresetThatTheInputsRefuseIsNotAppliedAtTheStartAndTheUserIsToldWhy)
{
    const boost::uuids::uuid shallow = presets()->loadedPresetId();
    const boost::uuids::uuid broken = presets()->newId();
    ASSERT_TRUE(presets()->addPreset(broken, L"Broken", false, true, true, false, false));
    ASSERT_TRUE(presets()->defaultPresetId(broken));
    Kv::CommandPreset* preset = presets()->preset(broken);
    const auto told = [] {
        std::vector<std::wstring> texts;
        for (const Kv::Message* message : Kv::MessageManager::get().messages())
            if (message->key() == Kv::CommandPresets::defaultPresetRefusedKey)
                texts.push_back(message->text());
        return texts;
    };

    std::vector<KvTest::RefusedPresetValue> refused = KvTest::refusedDistances();
    refused.push_back({"no values at all", 0, {}, L"holds no values"});
    for (const auto& damaged : refused) {
        SCOPED_TRACE(damaged.kind);
        if (damaged.stored.empty())
            preset->clearInputValues();
        else
            preset->setInputValues({{damaged.version, L"Distance", damaged.stored}}, false);
        const std::size_t toldBefore = told().size();

        // As a command does when it starts, after its inputs are made.
        presets()->loadDefaultPreset();

        EXPECT_DOUBLE_EQ(distance()->value(), 0.3) << "nothing of the preset is applied";
        EXPECT_TRUE(distance()->valid());
        EXPECT_EQ(presets()->loadedPresetId(), shallow);
        const std::vector<std::wstring> texts = told();
        ASSERT_EQ(texts.size(), toldBefore + 1) << "the user is told once a start";
        EXPECT_EQ(texts.back().rfind(L"The preset \"Broken\" ", 0), 0u) << Kr::toUtf8(texts.back());
        EXPECT_NE(texts.back().find(damaged.named), std::wstring::npos) << Kr::toUtf8(texts.back());
    }

    // A sound default is applied as ever.
    preset->setInputValues({{0, L"Distance", {{L"value", std::wstring(L"7 mm")}}}}, false);
    EXPECT_TRUE(presets()->loadDefaultPreset());
    EXPECT_DOUBLE_EQ(distance()->value(), 0.7);
    EXPECT_EQ(presets()->loadedPresetId(), broken);

    ASSERT_TRUE(presets()->defaultPresetId(Kv::CommandPresets::defaultValuesPresetId()));
    for (Kv::Message* message : Kv::MessageManager::get().messages())
        if (message->key() == Kv::CommandPresets::defaultPresetRefusedKey)
            message->dismiss(L"");
}

TEST_F(PresetAdaptorTest, ADefaultThatAnAdaptorRemovesAsTheInputsJudgeItIsJudgedNoFurtherAndNotApplied)
{
    // Another command's inputs judge the default after this one's; an adaptor asked what version a
    // value no input knows is of removes the default as the first inputs judge it.
    otherDistance();
    const auto other = Kv::CommandPresetsInputsAdaptor::make(presets(), m_other);
    ASSERT_NE(other, nullptr);
    const auto asked = AskedAdaptor::attach(presets());
    const boost::uuids::uuid removed = presets()->newId();
    ASSERT_TRUE(presets()->addPreset(removed, L"Removed", false, true, true, false, false));
    presets()->preset(removed)->addInputValues({{0, L"Unknown", {{L"value", 1.0}}}}, false);
    ASSERT_TRUE(presets()->defaultPresetId(removed));
    asked->act = [&] { presets()->removePreset(removed, true); };
    run(L"Commands.SetDouble Distance 0 (4 mm) ()");

    presets()->loadDefaultPreset();
    ASSERT_FALSE(asked->act) << "the adaptor was asked as the default was judged";
    EXPECT_EQ(presets()->preset(removed), nullptr);
    EXPECT_NE(presets()->loadedPresetId(), removed);
    EXPECT_DOUBLE_EQ(distance()->value(), 0.4) << "nothing of the removed default is applied";
    ASSERT_TRUE(presets()->defaultPresetId(Kv::CommandPresets::defaultValuesPresetId()));
}

TEST_F(PresetAdaptorTest, ADefaultWhoseJudgingHasAnAdaptorEndTheCommandIsJudgedWithoutItsInputs)
{
    // An adaptor asked what version a value that no input knows is of ends the command as its inputs
    // judge the default, whose distance the input would refuse.
    const auto asked = AskedAdaptor::attach(presets());
    const boost::uuids::uuid ending = presets()->newId();
    ASSERT_TRUE(presets()->addPreset(ending, L"Ending", false, true, true, false, false));
    presets()->preset(ending)->setInputValues(
        {{0, L"Distance", {{L"value", std::wstring(L"-3 mm")}}}, {0, L"Unknown", {{L"value", 1.0}}}}, false);
    ASSERT_TRUE(presets()->defaultPresetId(ending));
    Kv::CommandBase* command = activeCommand();
    asked->act = [command] { command->destroy(Kv::CommandBase::eCancelled); };

    presets()->loadDefaultPreset();
    ASSERT_FALSE(asked->act) << "the adaptor was asked as the default was judged";
    EXPECT_NE(activeCommand(), command) << "the command ended";
    for (const Kv::Message* message : Kv::MessageManager::get().messages())
        EXPECT_NE(message->key(), Kv::CommandPresets::defaultPresetRefusedKey)
            << "the inputs of a command that ended judge nothing";
    ASSERT_TRUE(presets()->defaultPresetId(Kv::CommandPresets::defaultValuesPresetId()));
}

TEST_F(PresetAdaptorTest, ALoadGoesOnOverWhatAListenerOfAnInputsChangeDestroysAndStopsWhereItEndsTheCommand)
{
    // The load sets each input in turn and then previews the command once; a listener of the
    // distance's change destroys an input after it, or ends the command.
    enum class Act { DestroyALaterInput, EndTheCommand };
    const boost::uuids::uuid shallow = presets()->loadedPresetId();
    for (const Act act : {Act::DestroyALaterInput, Act::EndTheCommand}) {
        SCOPED_TRACE(testing::Message() << "act " << static_cast<int>(act));
        auto* info = new Kv::Info(L"Later", L"Later", static_cast<Kr::ImageSetResource*>(nullptr));
        info->markAsNeedingDeletion(true);
        Kv::CommandInputBase* later = Kv::BoolValueCommandInput::make(inputs(), 7, info);
        run(L"Commands.SetDouble Distance 0 (4 mm) ()");
        Kv::CommandBase* command = activeCommand();
        KvTest::ActOnce once([&] {
            if (act == Act::DestroyALaterInput)
                later->destroy();
            else
                command->destroy(Kv::CommandBase::eCancelled);
        });
        KvTest::EventLog goodbyes(later);
        bool loaded = false;
        {
            const KvTest::ActingSite site(once, distance(), [](Kv::CommandInputEvent* event) {
                return Kv::isValueChange(event, Kv::ValueChangeContext::Changed);
            });
            loaded = presets()->loadPreset(shallow, true, {});
        }
        ASSERT_TRUE(once.acted()) << "the distance changed";
        EXPECT_EQ(std::count(goodbyes.events.begin(), goodbyes.events.end(), "preDelete"), 1);
        if (act == Act::EndTheCommand) {
            // The preset became the loaded one, whatever its values met.
            EXPECT_NE(activeCommand(), command);
            break;
        }
        EXPECT_TRUE(loaded);
        ASSERT_EQ(activeCommand(), command);
        EXPECT_DOUBLE_EQ(distance()->value(), 0.3);
        EXPECT_EQ(inputs()->getInputMatchingKey(L"Later", false), nullptr);
    }
}

TEST_F(PresetAdaptorTest, ALoadWhosePreviewOrAListenerOfAnInputsChangeThrowsLetsTheThrowGoOnAndPreviewsAgainAfter)
{
    // The load sets each input in turn and then previews the command once: the preview that ends the
    // batch throws, a listener of the end of the distance's change throws, or both do.
    const struct {
        const char* name;
        bool previewThrows;
        bool listenerThrows;
    } rows[] = {
        {"the preview throws", true, false},
        {"a listener of the distance's change throws", false, true},
        {"both throw", true, true},
    };
    const boost::uuids::uuid shallow = presets()->loadedPresetId();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        run(L"Commands.SetDouble Distance 0 (4 mm) ()");
        auto* command = dynamic_cast<Kv::InteractiveCommand*>(activeCommand());
        ASSERT_NE(command, nullptr);
        int previews = 0;
        bool throwing = row.previewThrows;
        const int token = 0;
        command->requestNotification()->subscribe(&token, [&](Kv::InteractiveCommand::CmdRqstData& data) {
            if (!data.preview)
                return;
            ++previews;
            if (std::exchange(throwing, false))
                throw std::runtime_error("no preview");
        });
        KvTest::ActOnce once([&row] {
            if (row.listenerThrows)
                throw std::runtime_error("not this value");
        });
        {
            const KvTest::ActingSite site(once, distance(), [](Kv::CommandInputEvent* event) {
                return Kv::isValueChange(event, Kv::ValueChangeContext::End);
            });
            EXPECT_THROW(presets()->loadPreset(shallow, true, {}), std::runtime_error);
        }
        ASSERT_TRUE(once.acted()) << "the distance changed";
        EXPECT_FALSE(command->isPreviewSuspendedForBatchInputChange()) << "the batch is over";
        throwing = false;
        previews = 0;
        run(L"Commands.SetDouble Distance 0 (5 mm) ()");
        EXPECT_EQ(previews, 1) << "a later change previews";
        command->requestNotification()->unsubscribe(&token);
    }
}

TEST_F(PresetAdaptorTest, ALoadAppliesThePresetAsItWasWhenItBeganWhateverAListenerOfAnInputDoesToIt)
{
    // A listener of the distance's change takes the preset away, alone or with others at once, or
    // gives it other values, while the load still has an input after the distance to set.
    enum class Act { RemoveIt, GiveItOtherValues, ClearItWithAnother };
    for (const Act act : {Act::RemoveIt, Act::GiveItOtherValues, Act::ClearItWithAnother}) {
        SCOPED_TRACE(testing::Message() << "act " << static_cast<int>(act));
        auto* info = new Kv::Info(L"Later", L"Later", static_cast<Kr::ImageSetResource*>(nullptr));
        info->markAsNeedingDeletion(true);
        auto* later = Kv::BoolValueCommandInput::make(inputs(), 7, info);
        ASSERT_NE(later, nullptr);
        later->storeWithPresets(true);
        later->enable();
        later->show();
        later->value(true);
        run(L"Commands.SetDouble Distance 0 (4 mm) ()");
        const boost::uuids::uuid deep = presets()->newId();
        ASSERT_TRUE(presets()->addPreset(deep, L"Deep", false, true, true, false, false));
        ASSERT_FALSE(presets()->preset(deep)->inputValues(L"Later").values.empty());
        later->value(false);
        run(L"Commands.SetDouble Distance 0 (3 mm) ()");

        KvTest::ActOnce once([&] {
            if (act == Act::RemoveIt)
                presets()->removePreset(deep, true);
            else if (act == Act::GiveItOtherValues)
                presets()->preset(deep)->setInputValues({{0, L"Distance", {{L"value", 0.9}}}}, true);
            else
                presets()->clear([deep](const Kv::CommandPreset* preset) {
                    return preset->id() == deep || preset->displayName() == L"Shallow";
                });
        });
        bool loaded = false;
        {
            const KvTest::ActingSite site(once, distance(), [](Kv::CommandInputEvent* event) {
                return Kv::isValueChange(event, Kv::ValueChangeContext::Changed);
            });
            loaded = presets()->loadPreset(deep, true, {});
        }
        ASSERT_TRUE(once.acted()) << "the distance changed";
        EXPECT_TRUE(loaded);
        EXPECT_DOUBLE_EQ(distance()->value(), 0.4);
        EXPECT_TRUE(later->value()) << "the input after the distance took the preset's value as the load found it";
        later->destroy();
        if (act == Act::GiveItOtherValues)
            presets()->removePreset(deep, false);
    }
}

TEST_F(PresetAdaptorTest, AResetStopsWhereAListenerOfTheInputsChangeDestroysTheInputOrEndsTheCommand)
{
    // The reset gives the distance back the loaded preset's value; a listener of that change
    // destroys the distance, or ends the command, while the reset still has the input to look at.
    enum class Act { DestroyTheInput, EndTheCommand };
    for (const Act act : {Act::DestroyTheInput, Act::EndTheCommand}) {
        SCOPED_TRACE(testing::Message() << "act " << static_cast<int>(act));
        if (act == Act::EndTheCommand) {
            run(L"Commands.Start ExtrudeCommand");
            run(L"Commands.SetSelections Profile \"Design/Plate:1\" (0,0,5)");
        }
        run(L"Commands.SetDouble Distance 0 (4 mm) ()");
        ASSERT_TRUE(presets()->loadedPresetDirty());
        Kv::CommandBase* command = activeCommand();
        Kv::RealValueCommandInput* input = distance();
        KvTest::ActOnce once([&] {
            if (act == Act::DestroyTheInput)
                input->destroy();
            else
                command->destroy(Kv::CommandBase::eCancelled);
        });
        KvTest::EventLog goodbyes(input);
        {
            const KvTest::ActingSite site(once, input, [](Kv::CommandInputEvent* event) {
                return Kv::isValueChange(event, Kv::ValueChangeContext::Changed);
            });
            // Given back, the value stays reset; a command that ended has nothing reset.
            EXPECT_EQ(presets()->resetValue(L"Distance"), act == Act::DestroyTheInput);
        }
        ASSERT_TRUE(once.acted()) << "the distance changed";
        EXPECT_EQ(std::count(goodbyes.events.begin(), goodbyes.events.end(), "preDelete"), 1);
        if (act == Act::EndTheCommand) {
            EXPECT_NE(activeCommand(), command);
            continue;
        }
        ASSERT_EQ(activeCommand(), command);
        EXPECT_EQ(distance(), nullptr);
    }
}

TEST_F(PresetAdaptorTest, ACaptureGoesOnOverTheInputsItFoundWhateverAnInputsOwnSavingDestroys)
{
    // The first input the capture asks saves its value and destroys the distance, which the capture
    // still has to ask, ends the command, removes the preset that the adaptor, asked alone by its
    // client, captures into, or takes the set back from the registry, which frees it: the distance
    // then differs from the loaded preset, so that the capture has that to tell.
    enum class Act { DestroyTheDistance, EndTheCommand, RemoveThePreset, FreeTheSet };
    for (const Act act : {Act::DestroyTheDistance, Act::EndTheCommand, Act::RemoveThePreset, Act::FreeTheSet}) {
        SCOPED_TRACE(testing::Message() << "act " << static_cast<int>(act));
        startAgainIfEnded();
        if (act == Act::FreeTheSet) {
            run(L"Commands.SetDouble Distance 0 (4 mm) ()");
            ASSERT_TRUE(presets()->loadedPresetDirty());
        }
        SavingInput* saving = SavingInput::make(inputs());
        ASSERT_NE(saving, nullptr);
        ASSERT_TRUE(inputs()->reorder(inputs()->commandInputIndex(saving), 0));
        const boost::uuids::uuid deep = presets()->newId();
        ASSERT_TRUE(presets()->addPreset(deep, L"Deep " + std::to_wstring(static_cast<int>(act)), false, true, false,
                                         false, false));
        std::shared_ptr<Kv::CommandPresetsAdaptor> adaptor;
        for (const auto& held : presets()->adaptors())
            if (auto live = held.lock(); live && dynamic_cast<Kv::CommandPresetsInputsAdaptor*>(live.get()))
                adaptor = live;
        ASSERT_NE(adaptor, nullptr);
        Kv::CommandPresets* set = presets();
        bool asked = false;
        saving->act = [&] {
            asked = true;
            if (act == Act::DestroyTheDistance)
                distance()->destroy();
            else if (act == Act::EndTheCommand)
                activeCommand()->destroy(Kv::CommandBase::eCancelled);
            else if (act == Act::RemoveThePreset)
                set->removePreset(deep, true);
            else
                Kv::CommandPresetsOptions::get().removePresets(set);
        };
        adaptor->savePresetValues(deep);
        EXPECT_TRUE(asked) << "the input was asked";
        if (act == Act::FreeTheSet) {
            EXPECT_EQ(presets(), nullptr);
            EXPECT_EQ(adaptor->commandPresets(), nullptr);
            // The sample's set is the process's: made again, from its file, it is left as the test found it.
            Kv::CommandPresetsOptions::get().addPresets(
                Kv::CommandPresets::make(KvHost::ExtrudeSample::presetsId(), 0, false, false));
            continue;
        }
        if (act == Act::RemoveThePreset) {
            EXPECT_EQ(set->preset(deep), nullptr) << "the preset went as the capture asked the input";
            saving->destroy();
            continue;
        }
        const Kv::CommandPreset* saved = set->preset(deep);
        ASSERT_NE(saved, nullptr);
        if (act == Act::EndTheCommand) {
            EXPECT_TRUE(saved->allInputValues().empty()) << "the inputs of a command that ended capture nothing";
            continue;
        }
        EXPECT_TRUE(saved->inputValues(L"Distance").values.empty()) << "the distance went before it was asked";
        EXPECT_FALSE(saved->inputValues(L"Saving").values.empty()) << "what was asked before stands";
        saving->destroy();
        set->removePreset(deep, false);
    }
}

TEST_F(PresetAdaptorTest, ASaveWhoseCaptureAnInputsOwnSavingCutsShortByEndingTheCommandKeepsThePresetAsItWas)
{
    // The loaded preset stores the distance of 3 mm; the distance is 4 mm as the user saves the
    // preset again, and the first input the capture asks ends the command as it saves its value.
    SavingInput* saving = SavingInput::make(inputs());
    ASSERT_NE(saving, nullptr);
    ASSERT_TRUE(inputs()->reorder(inputs()->commandInputIndex(saving), 0));
    Kv::CommandPresets* set = presets();
    const boost::uuids::uuid loaded = set->loadedPresetId();
    const Kv::CommandPresetInputValues stored = set->preset(loaded)->inputValues(L"Distance");
    ASSERT_FALSE(stored.values.empty());
    run(L"Commands.SetDouble Distance 0 (4 mm) ()");
    Kv::CommandBase* command = activeCommand();
    saving->act = [command] { command->destroy(Kv::CommandBase::eCancelled); };

    EXPECT_FALSE(set->savePreset(loaded, true)) << "nothing was saved";
    EXPECT_NE(activeCommand(), command);
    const Kv::CommandPreset* kept = set->preset(loaded);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->inputValues(L"Distance").values, stored.values) << "the preset keeps the values it held";
}

TEST_F(PresetAdaptorTest, APollOfEveryInputGoesOnOverTheInputsItFoundWhateverAnInputsOwnSavingDestroys)
{
    // The loaded preset stores the first input, the distance and a later input; the poll of every
    // input against it follows a load, a client's news that the preset was loaded, the distance
    // changing back to the preset's value, or a change of an input the preset stores nothing for.
    // The first input's own saving destroys the distance the poll still has to ask, ends the
    // command, or removes the preset.
    enum class Act { Nothing, DestroyTheDistance, EndTheCommand, RemoveThePreset };
    enum class Road { Load, LoadTold, DistanceChangedBack, UnstoredInputChanged };
    struct Row {
        const char* name;
        Act act;
        Road road;
        /// Whether the poll goes on to the later input.
        bool laterAsked;
    };
    const Row rows[] = {
        {"nothing, the distance differing: the poll stops there", Act::Nothing, Road::UnstoredInputChanged, false},
        {"the command ended as a load polls", Act::EndTheCommand, Road::Load, false},
        {"the preset removed as the distance changes back", Act::RemoveThePreset, Road::DistanceChangedBack, false},
        {"the command ended as an input the preset stores nothing for changes", Act::EndTheCommand,
         Road::UnstoredInputChanged, false},
        {"the command ended as a client tells the load", Act::EndTheCommand, Road::LoadTold, false},
        {"the preset removed as a client tells the load", Act::RemoveThePreset, Road::LoadTold, false},
        {"the distance destroyed as a load polls", Act::DestroyTheDistance, Road::Load, true},
    };
    int made = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        startAgainIfEnded();
        run(L"Commands.SetDouble Distance 0 (3 mm) ()");
        Kv::CommandBase* command = activeCommand();
        SavingInput* saving = SavingInput::make(inputs());
        ASSERT_NE(saving, nullptr);
        ASSERT_TRUE(inputs()->reorder(inputs()->commandInputIndex(saving), 0));
        SavingInput* later = SavingInput::make(inputs(), L"Later");
        const boost::uuids::uuid deep = presets()->newId();
        ASSERT_TRUE(presets()->addPreset(deep, L"Deep " + std::to_wstring(++made), false, true, true, true, false));
        ASSERT_FALSE(presets()->preset(deep)->inputValues(L"Later").values.empty());
        SavingInput* unstored = SavingInput::make(inputs(), L"Unstored");
        run(L"Commands.SetDouble Distance 0 (4 mm) ()");
        ASSERT_TRUE(presets()->loadedPresetDirty());

        Kv::CommandPresets* set = presets();
        const DirtyNews news(set);
        // What the act itself tells is its own; what the poll tells after it is counted.
        int newsAfterAct = -1;
        saving->act = [&] {
            if (row.act == Act::DestroyTheDistance)
                distance()->destroy();
            else if (row.act == Act::EndTheCommand)
                command->destroy(Kv::CommandBase::eCancelled);
            else if (row.act == Act::RemoveThePreset)
                set->removePreset(deep, true);
            newsAfterAct = news.heard;
        };
        bool laterAsked = false;
        later->act = [&laterAsked] { laterAsked = true; };
        if (row.road == Road::Load)
            set->loadPreset(deep, true, {});
        else if (row.road == Road::LoadTold)
            set->notifyPresetLoaded(deep);
        else if (row.road == Road::DistanceChangedBack)
            run(L"Commands.SetDouble Distance 0 (3 mm) ()");
        else
            unstored->value(1.0);
        ASSERT_NE(newsAfterAct, -1) << "the first input was asked";
        EXPECT_EQ(laterAsked, row.laterAsked);
        if (row.act == Act::EndTheCommand) {
            EXPECT_NE(activeCommand(), command);
            if (row.road != Road::Load) {
                EXPECT_EQ(news.heard, newsAfterAct) << "a command that ended tells nothing of its inputs";
            }
            continue;
        }
        if (row.act == Act::RemoveThePreset) {
            EXPECT_EQ(set->preset(deep), nullptr);
            EXPECT_EQ(news.heard, newsAfterAct) << "nothing is told of a preset that went";
        } else if (row.act == Act::DestroyTheDistance) {
            EXPECT_EQ(distance(), nullptr);
            EXPECT_FALSE(set->loadedPresetDirty()) << "the inputs left are as the preset stores them";
        } else {
            EXPECT_TRUE(set->loadedPresetDirty());
        }
        saving->destroy();
        later->destroy();
        unstored->destroy();
        set->removePreset(deep, false);
    }
}

TEST_F(PresetAdaptorTest, APollOfOneChangedInputStopsWhereItsOwnSavingEndsTheCommandOrTakesTheInputOrThePreset)
{
    // The input takes a value other than the loaded preset stores for it, and its own saving, as the
    // poll of that one input asks it, ends the command, destroys the input itself, or removes the
    // preset: nothing differs then from a preset that lives.
    enum class Act { EndTheCommand, DestroyTheInput, RemoveThePreset };
    int made = 0;
    for (const Act act : {Act::EndTheCommand, Act::DestroyTheInput, Act::RemoveThePreset}) {
        SCOPED_TRACE(testing::Message() << "act " << static_cast<int>(act));
        startAgainIfEnded();
        run(L"Commands.SetDouble Distance 0 (3 mm) ()");
        Kv::CommandBase* command = activeCommand();
        SavingInput* saving = SavingInput::make(inputs());
        ASSERT_NE(saving, nullptr);
        const boost::uuids::uuid deep = presets()->newId();
        ASSERT_TRUE(presets()->addPreset(deep, L"Deep " + std::to_wstring(++made), false, true, true, true, false));
        ASSERT_FALSE(presets()->loadedPresetDirty());

        Kv::CommandPresets* set = presets();
        const DirtyNews news(set);
        // What the act itself tells is its own; what the poll tells after it is counted.
        int newsAfterAct = -1;
        saving->act = [&] {
            if (act == Act::EndTheCommand)
                command->destroy(Kv::CommandBase::eCancelled);
            else if (act == Act::DestroyTheInput)
                saving->destroy();
            else
                set->removePreset(deep, true);
            newsAfterAct = news.heard;
        };
        saving->value(9.0);
        ASSERT_NE(newsAfterAct, -1) << "the input was asked";
        if (act == Act::EndTheCommand) {
            EXPECT_NE(activeCommand(), command);
            EXPECT_EQ(news.heard, newsAfterAct) << "a command that ended tells nothing of its inputs";
            continue;
        }
        EXPECT_FALSE(set->loadedPresetDirty()) << "no input that lives differs from a preset that lives";
        if (act == Act::DestroyTheInput) {
            EXPECT_EQ(inputs()->getInputMatchingKey(L"Saving", false), nullptr);
        } else {
            EXPECT_EQ(set->preset(deep), nullptr);
            saving->destroy();
        }
        set->removePreset(deep, false);
    }
}

TEST_F(PresetAdaptorTest, APollAgainstTheSessionSnapshotJudgesTheInputsLeftOnceAnInputsOwnSavingFreedTheSet)
{
    // The loaded preset holds no values, so that the poll compares the inputs with the snapshot the
    // adaptor took of them as it was loaded, which is the adaptor's own and outlives the set. As an
    // input the snapshot knows nothing of changes, the first input's own saving takes the set back
    // from the registry, which frees it; the poll still has a hidden input to judge.
    SavingInput* saving = SavingInput::make(inputs());
    ASSERT_NE(saving, nullptr);
    ASSERT_TRUE(inputs()->reorder(inputs()->commandInputIndex(saving), 0));
    SavingInput* hidden = SavingInput::make(inputs(), L"Hidden");
    const boost::uuids::uuid empty = presets()->newId();
    ASSERT_TRUE(presets()->addPreset(empty, L"Empty", false, true, false, true, false));
    presets()->notifyPresetLoaded(empty);
    hidden->hide();
    SavingInput* unknown = SavingInput::make(inputs(), L"Unknown");
    ASSERT_FALSE(presets()->loadedPresetDirty());

    Kv::CommandPresets* set = presets();
    bool freed = false;
    saving->act = [set, &freed] {
        Kv::CommandPresetsOptions::get().removePresets(set);
        freed = true;
    };
    unknown->value(1.0);
    EXPECT_TRUE(freed) << "the first input was asked";
    EXPECT_EQ(presets(), nullptr);
    EXPECT_NE(inputs()->getInputMatchingKey(L"Hidden", false), nullptr);

    // The sample's set is the process's: made again, from its file, it is left as the test found it.
    Kv::CommandPresetsOptions::get().addPresets(
        Kv::CommandPresets::make(KvHost::ExtrudeSample::presetsId(), 0, false, false));
}

TEST_F(PresetAdaptorTest, APollInWhichAnInputsOwnSavingLoadsAnotherPresetLeavesTheFlagAsThatLoadFoundIt)
{
    // The loaded preset stores a distance of 3 mm, another one 5 mm, and each a value of the first
    // input and of the next one. As an input that neither stores changes (a poll of every input), or
    // as the first input itself changes (a poll of that one), the first input's own saving loads the
    // other, whose own poll finds whether the inputs are as it stores them (a load does not give the
    // first input its value): the poll against the one loaded before goes no further.
    const struct {
        const char* name;
        bool itself;
        /// The first input's value as the other preset stores it.
        double stored;
        bool dirty;
    } rows[] = {
        {"an input neither stores changes", false, 0.0, false},
        {"an input neither stores changes, the first input other than the other preset stores it", false, 9.0, true},
        {"the first input changes to what the other preset stores", true, 9.0, false},
    };
    int made = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SavingInput* saving = SavingInput::make(inputs(), L"Saving" + std::to_wstring(++made));
        ASSERT_NE(saving, nullptr);
        ASSERT_TRUE(inputs()->reorder(inputs()->commandInputIndex(saving), 0));
        SavingInput* later = SavingInput::make(inputs(), L"Later" + std::to_wstring(made));
        ASSERT_TRUE(inputs()->reorder(inputs()->commandInputIndex(later), 1));
        Kv::CommandPresets* set = presets();
        run(L"Commands.SetDouble Distance 0 (5 mm) ()");
        saving->value(row.stored);
        const boost::uuids::uuid other = set->newId();
        ASSERT_TRUE(set->addPreset(other, L"Other " + std::to_wstring(made), false, true, true, false, false));
        run(L"Commands.SetDouble Distance 0 (3 mm) ()");
        saving->value(0.0);
        const boost::uuids::uuid loaded = set->newId();
        ASSERT_TRUE(set->addPreset(loaded, L"Loaded " + std::to_wstring(made), false, true, true, true, false));
        SavingInput* unstored = SavingInput::make(inputs(), L"Unstored" + std::to_wstring(made));
        ASSERT_FALSE(set->loadedPresetDirty());

        saving->act = [set, other, later] {
            set->loadPreset(other, true, {});
            later->act = [] { ADD_FAILURE() << "the later input is asked against the preset loaded before"; };
        };
        if (row.itself)
            saving->value(9.0);
        else
            unstored->value(1.0);
        EXPECT_EQ(set->loadedPresetId(), other);
        EXPECT_EQ(set->loadedPresetDirty(), row.dirty) << "as the preset loaded now finds the inputs";
        saving->destroy();
        later->destroy();
        unstored->destroy();
    }
}
