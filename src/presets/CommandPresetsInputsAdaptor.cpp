#include "presets/CommandPresetsInputsAdaptor.h"

#include "Common/Info/Info.h"
#include "Common/Info/LocalizedString.h"
#include "Inputs/CommandExpressionTranslator.h"
#include "Inputs/ICommandPresetsExpressionTargetInput.h"
#include "presets/CommandPreset.h"
#include "presets/CommandPresets.h"
#include "presets/CommandPresetsTranscriptingWrapper.h"
#include "presets/SupportsCommandPresets.h"

#include "CommandFramework/Interactive/InteractiveCommand.h"
#include "Inputs/CommandInputBase.h"
#include "Inputs/CommandInputEvents.h"
#include "Inputs/CommandInputSet.h"
#include "Model/Selections/Selection.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace Kv {

namespace {

constexpr const wchar_t* kExpression = L"expression";
constexpr const wchar_t* kPresetValueKey = L"presetValue";

/// The input's preset key; null for an input without a UI descriptor, which has none.
const std::wstring* presetKey(const CommandInputBase* input)
{
    return input && input->info() ? &input->info()->key() : nullptr;
}

SupportsCommandPresets* presetSupport(CommandBase* command)
{
    return Kr::queryInterface<SupportsCommandPresets>(command);
}

std::shared_ptr<CommandExpressionTranslator> translatorOf(CommandBase* command)
{
    auto* provider = Kr::queryInterface<IProvidesCommandExpressionsTranslator>(command);
    return provider ? provider->expressionTranslator() : nullptr;
}

ICommandPresetsExpressionTargetInput* expressionTarget(CommandInputBase* input)
{
    return Kr::queryInterface<ICommandPresetsExpressionTargetInput>(input);
}

bool isKept(const std::wstring& key, const std::vector<std::wstring>& keys)
{
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

/// The first value of that name, when it holds a wide string.
const std::wstring* wideValue(const CommandPresetValueList& values, const wchar_t* name)
{
    const auto found =
        std::find_if(values.begin(), values.end(), [name](const auto& entry) { return entry.first == name; });
    return found == values.end() ? nullptr : std::get_if<std::wstring>(&found->second);
}

bool valuesEqual(const CommandPresetValue& a, const CommandPresetValue& b)
{
    if (a.index() != b.index())
        return false;
    if (const auto* x = std::get_if<float>(&a))
        return std::fabs(*x - std::get<float>(b)) <= 1e-5f;
    if (const auto* x = std::get_if<double>(&a))
        return std::fabs(*x - std::get<double>(b)) <= 1e-9;
    return a == b;
}

/// Two lists that both carry an "expression" are compared by it alone.
bool presetValueListsEqual(const CommandPresetValueList& current, const CommandPresetValueList& stored)
{
    if (current.size() != stored.size())
        return false;
    const std::wstring* currentExpression = wideValue(current, kExpression);
    const std::wstring* storedExpression = wideValue(stored, kExpression);
    if (currentExpression && storedExpression)
        return *currentExpression == *storedExpression;
    return std::equal(current.begin(), current.end(), stored.begin(), [](const auto& a, const auto& b) {
        return a.first == b.first && valuesEqual(a.second, b.second);
    });
}

/// The input's values as a capture would store them.
CommandPresetValueList currentValues(CommandInputBase* input, const CommandExpressionTranslator* translator,
                                     bool withExpression)
{
    CommandPresetValueList values;
    input->savePresetValues(values);
    if (withExpression)
        if (auto* target = expressionTarget(input))
            target->savePresetExpression(values, translator);
    return values;
}

/// Holds an interactive command's previews back while the adaptor changes several inputs; the
/// outermost bracket previews once when it is closed, unless a listener of a change ended the
/// command meanwhile, and what the preview throws goes on. One left unclosed, by a throw, only lets
/// previews run again: the throw goes on without a preview, which could throw out of its unwinding.
class BatchPreviewBracket {
public:
    explicit BatchPreviewBracket(CommandBase* command)
        : m_command(Kr::queryInterface<InteractiveCommand>(command))
        , m_call(m_command)
    {
        if (!m_command)
            return;
        m_wasSuspended = m_command->isPreviewSuspendedForBatchInputChange();
        m_command->isPreviewSuspendedForBatchInputChange(true);
    }
    ~BatchPreviewBracket()
    {
        if (!m_closed && outermost())
            m_command->isPreviewSuspendedForBatchInputChange(false);
    }
    BatchPreviewBracket(const BatchPreviewBracket&) = delete;
    BatchPreviewBracket& operator=(const BatchPreviewBracket&) = delete;

    void close()
    {
        if (std::exchange(m_closed, true) || !outermost())
            return;
        m_command->isPreviewSuspendedForBatchInputChange(false);
        // A change may have asked to skip the next preview; the batch previews all the same.
        m_command->testAndClearSkipPreviewThisCycleFlag();
        m_command->preview();
        m_command->onPostBatchInputChange();
    }

private:
    bool outermost() const { return m_call.lives() && !m_wasSuspended; }

    InteractiveCommand* m_command;
    Lifetime::MaybeCall m_call;
    bool m_wasSuspended = false;
    bool m_closed = false;
};

/// Keeps the adaptor's own changes from being taken for the user's.
class InputEventPause {
public:
    explicit InputEventPause(CommandInputEventSite* site)
        : m_site(site)
    {
        CommandInputEventSource::get().unsubscribe(m_site);
    }
    ~InputEventPause() { CommandInputEventSource::get().subscribe(m_site); }
    InputEventPause(const InputEventPause&) = delete;
    InputEventPause& operator=(const InputEventPause&) = delete;

private:
    CommandInputEventSite* m_site;
};

/// A listener of an input that takes its value may destroy another input or end the command: each
/// pass is a walk of the set, and nothing more is applied once the command went. It may also
/// remove the preset or give it other values: the load applies the values the preset held when it
/// began, taken before the first input is told.
void applyPresetValues(const CommandPreset& preset, CommandBase& command, CommandInputSet& inputs,
                       const std::vector<std::wstring>& keys)
{
    const std::vector<CommandPresetInputValues> source = preset.allInputValues();
    const Lifetime::Call call(command);
    {
        BatchPreviewBracket bracket(&command);
        inputs.tellEach([&source, &keys](CommandInputBase* input) {
            const std::wstring* key = presetKey(input);
            if (!key || isKept(*key, keys))
                return;
            const CommandPresetInputValues entry = CommandPreset::inputValues(source, *key);
            input->loadPresetValues(entry.schemaVersion, entry.values);
        });
        bracket.close();
    }
    if (!call.lives() || inputs.destroyed())
        return;
    const auto translator = translatorOf(&command);
    if (!translator)
        return;
    std::unique_ptr<BatchPreviewBracket> bracket;
    inputs.tellEach([&](CommandInputBase* input) {
        const std::wstring* key = presetKey(input);
        auto* target = expressionTarget(input);
        if (!key || !target || isKept(*key, keys))
            return;
        const CommandPresetInputValues entry = CommandPreset::inputValues(source, *key);
        if (!bracket && wideValue(entry.values, kExpression))
            bracket = std::make_unique<BatchPreviewBracket>(&command);
        target->loadPresetExpression(entry.schemaVersion, entry.values, translator.get());
    });
    if (bracket)
        bracket->close();
}

/// False where nothing was captured: no preset, no inputs, or a command that ended on the way.
bool capturePresetValues(CommandPreset* preset, CommandBase* command, CommandInputSet* inputs, bool captureDisabled,
                         bool captureInvisible)
{
    if (!preset || !presetSupport(command) || !inputs)
        return false;
    const auto translator = translatorOf(command);
    // An input's own saving may destroy another input, end the command or remove the preset: the
    // capture is a walk of the set, which keeps the preset and the set till it ends. The inputs of a
    // command that ended capture nothing, and a preset that went takes nothing more.
    const Lifetime::Call kept(*preset);
    const Lifetime::Call set(*inputs);
    std::vector<CommandPresetInputValues> entries;
    inputs->tellEach([&](CommandInputBase* input) {
        const std::wstring* key = presetKey(input);
        if (!key || !input->storeWithPresets())
            return;
        // The session snapshot takes every input, shown or not.
        if (preset->persistent()
            && ((!input->visible() && !captureInvisible) || (!input->enabled() && !captureDisabled)))
            return;
        CommandPresetValueList values = currentValues(input, translator.get(), translator != nullptr);
        if (!values.empty())
            entries.push_back({input->currentPresetValuesSchemaVersion(), *key, std::move(values)});
    });
    if (!set.lives())
        return false;
    preset->addInputValues(std::move(entries), false);
    return true;
}

const Info& presetValueEntry()
{
    static const Info entry(kPresetValueKey, localizedString("PresetValue", "Preset Value"),
                            static_cast<Kr::ImageSetResource*>(nullptr));
    return entry;
}

} // namespace

std::shared_ptr<CommandPresetsInputsAdaptor> PresetsForInputSets::adaptorFor(InteractiveCommandBase* command,
                                                                             CommandInputSet* set)
{
    SupportsCommandPresets* presets = presetSupport(command);
    return presets ? CommandPresetsInputsAdaptor::make(presets->commandPresets(), set) : nullptr;
}

CommandPresetsInputsAdaptor::CommandPresetsInputsAdaptor(CommandPresets* presets, CommandInputSet* inputSet)
    : CommandPresetsAdaptor(presets)
    , m_inputSet(inputSet)
{
}

std::shared_ptr<CommandPresetsInputsAdaptor> CommandPresetsInputsAdaptor::make(CommandPresets* presets,
                                                                               CommandInputSet* inputSet)
{
    if (!presets || !inputSet)
        return nullptr;
    std::shared_ptr<CommandPresetsInputsAdaptor> adaptor(new CommandPresetsInputsAdaptor(presets, inputSet));
    // Told last by the set's destructor: whoever still holds the adaptor then must not reach it.
    adaptor->m_inputSetDestroying = inputSet->destroyingNotification();
    CommandPresetsInputsAdaptor* raw = adaptor.get();
    adaptor->m_inputSetDestroying->subscribe(raw, [raw] { raw->m_inputSet = nullptr; });
    CommandInputEventSource::get().subscribe(adaptor.get());
    presets->addAdaptor(adaptor);
    return adaptor;
}

CommandPresetsInputsAdaptor::~CommandPresetsInputsAdaptor()
{
    if (m_inputSetDestroying)
        m_inputSetDestroying->unsubscribe(this);
    if (commandPresets())
        commandPresets()->removeAdaptor(this);
}

CommandInputSet* CommandPresetsInputsAdaptor::inputSet() const
{
    // A set destroyed inside one of its own calls is freed later; it serves nobody from now on.
    return m_inputSet && !m_inputSet->destroyed() ? m_inputSet : nullptr;
}

CommandBase* CommandPresetsInputsAdaptor::command() const
{
    CommandInputSet* inputs = inputSet();
    return inputs ? inputs->command() : nullptr;
}

const CommandPreset* CommandPresetsInputsAdaptor::referencePreset() const
{
    CommandPresets* presets = commandPresets();
    const CommandPreset* loaded = presets ? presets->preset(presets->loadedPresetId()) : nullptr;
    if (!loaded)
        return nullptr;
    if (m_sessionPreset && m_sessionPreset->id() == loaded->id())
        return m_sessionPreset.get();
    return loaded;
}

bool CommandPresetsInputsAdaptor::owns(const CommandInputBase* input) const
{
    return input && inputSet() && input->commandInputSet() == m_inputSet && presetKey(input);
}

bool CommandPresetsInputsAdaptor::onSavePresetVaues(const boost::uuids::uuid& id)
{
    CommandPresets* presets = commandPresets();
    CommandPreset* preset = presets ? presets->preset(id) : nullptr;
    if (!preset || !presetSupport(command()))
        return false;
    if (!capturePresetValues(preset, command(), inputSet(), presets->captureDisabledCommandInputs(),
                             presets->captureInvisibleCommandInputs()))
        return false;
    // An input's own saving may have taken the set back, which tells nothing more.
    loadedPresetDirty(false);
    return true;
}

bool CommandPresetsInputsAdaptor::onLoadPresetValues(const boost::uuids::uuid& id,
                                                     const std::vector<std::wstring>& keys)
{
    if (m_sessionPreset && m_sessionPreset->id() != id)
        m_sessionPreset.reset();
    CommandPresets* presets = commandPresets();
    const CommandPreset* source = presets ? presets->preset(id) : nullptr;
    if (!source)
        return false;
    if (source->allInputValues().empty() && m_sessionPreset)
        source = m_sessionPreset.get();
    SupportsCommandPresets* support = presetSupport(command());
    if (!support)
        return false;
    InputEventPause pause(this);
    if (source->allInputValues().empty()) {
        if (id != CommandPresets::defaultValuesPresetId())
            return false;
        support->requestLoadDefaultValuesPreset(!keys.empty());
        return true;
    }
    // A listener of an input that takes its value may end the command: the set is then kept
    // until this call ends, and nothing more is applied.
    const Lifetime::Call call(*m_inputSet);
    applyPresetValues(*source, *command(), *m_inputSet, keys);
    if (!call.lives())
        return false;
    pollLoadedPresetDirty();
    return true;
}

void CommandPresetsInputsAdaptor::onHandlePostPresetLoaded(const boost::uuids::uuid& id)
{
    if (m_sessionPreset && m_sessionPreset->id() == id) {
        pollLoadedPresetDirty();
        return;
    }
    CommandPresets* presets = commandPresets();
    const CommandPreset* loaded = presets ? presets->preset(id) : nullptr;
    if (!loaded)
        return;
    if (loaded->allInputValues().empty()) {
        m_sessionPreset = CommandPreset::make(presets, id, {}, false, true);
        capturePresetValues(m_sessionPreset.get(), command(), inputSet(), presets->captureDisabledCommandInputs(),
                            presets->captureInvisibleCommandInputs());
    }
    pollLoadedPresetDirty();
}

bool CommandPresetsInputsAdaptor::onResetValue(const std::wstring& key)
{
    CommandInputSet* inputs = inputSet();
    CommandInputBase* input = inputs ? inputs->getInputMatchingKey(key, true) : nullptr;
    const CommandPreset* reference = referencePreset();
    const std::wstring* inputKey = presetKey(input);
    if (!inputKey || !reference)
        return false;
    // Keys are matched regardless of case; the entry is the input's own.
    const CommandPresetInputValues entry = reference->inputValues(*inputKey);
    if (entry.values.empty())
        return false;
    InputEventPause pause(this);
    // A listener of the input's change may destroy the input, or end the command with its set:
    // both are kept until the reset ends, and it goes no further on what went.
    const Lifetime::Call keptSet(*inputs);
    const Lifetime::Call keptInput(*input);
    {
        BatchPreviewBracket bracket(command());
        input->loadPresetValues(entry.schemaVersion, entry.values);
        bracket.close();
    }
    auto* target = keptSet.lives() && keptInput.lives() ? expressionTarget(input) : nullptr;
    auto* provider = target ? Kr::queryInterface<IProvidesCommandExpressionsTranslator>(command()) : nullptr;
    if (target && provider && wideValue(entry.values, kExpression)) {
        BatchPreviewBracket bracket(command());
        target->loadPresetExpression(entry.schemaVersion, entry.values, provider->expressionTranslator().get());
        bracket.close();
    }
    if (!keptSet.lives())
        return false;
    if (keptInput.lives())
        pollLoadedPresetDirty(input);
    else
        pollLoadedPresetDirty();
    return true;
}

std::int32_t CommandPresetsInputsAdaptor::onCommandInputValuesSchemaVersion(const std::wstring& key) const
{
    const CommandInputSet* inputs = inputSet();
    const CommandInputBase* input = inputs ? inputs->getInputMatchingKey(key, true) : nullptr;
    return input ? input->currentPresetValuesSchemaVersion() : -1;
}

void CommandPresetsInputsAdaptor::onClearCurrentPresetSessionData()
{
    m_sessionPreset.reset();
}

CommandPresetDisplayInfo CommandPresetsInputsAdaptor::onQueryPresetDisplayInfo(const boost::uuids::uuid& id) const
{
    if (SupportsCommandPresets* support = presetSupport(command()))
        return support->queryPresetDisplayInfo(id);
    return {};
}

void CommandPresetsInputsAdaptor::loadedPresetDirty(bool value)
{
    if (value == m_loadedPresetDirty)
        return;
    m_loadedPresetDirty = value;
    if (CommandPresets* presets = commandPresets())
        presets->notifyLoadedPresetDirty();
}

void CommandPresetsInputsAdaptor::pollLoadedPresetDirty(CommandInputBase* input)
{
    const CommandPreset* reference = referencePreset();
    const std::wstring* key = presetKey(input);
    CommandInputSet* inputs = inputSet();
    if (!key || !reference || !inputs)
        return;
    // The input's own saving may end the command, whose set frees this adaptor as it goes, destroy
    // the input, remove the preset or load another: all three are kept till the poll ends. Nothing
    // more is told of a command that ended or of a preset no longer loaded, which a load meanwhile
    // polled for itself, and an input that went differs in nothing.
    const Lifetime::Call set(*inputs);
    const Lifetime::Call keptInput(*input);
    const Lifetime::Call kept(*reference);
    const CommandPresetInputValues stored = reference->inputValues(*key);
    if (stored.values.empty()) {
        pollLoadedPresetDirty();
        return;
    }
    const auto translator = translatorOf(command());
    const bool same = presetValueListsEqual(currentValues(input, translator.get(), true), stored.values);
    if (!set.lives() || referencePreset() != reference)
        return;
    if (same || !keptInput.lives())
        pollLoadedPresetDirty(); // another input may still differ
    else
        loadedPresetDirty(true);
}

void CommandPresetsInputsAdaptor::pollLoadedPresetDirty()
{
    CommandPresets* presets = commandPresets();
    const CommandPreset* reference = referencePreset();
    CommandInputSet* inputs = inputSet();
    if (!reference || !inputs)
        return;
    const bool captureInvisible = presets->captureInvisibleCommandInputs();
    const bool captureDisabled = presets->captureDisabledCommandInputs();
    const auto translator = translatorOf(command());
    // An input's own saving may destroy another input, end the command, remove the preset or load
    // another: the poll is a walk of the set that keeps the preset, and stops at the first difference
    // or once the preset is no longer the loaded one's, which a load meanwhile polled for itself. Only
    // a poll that ends over a command that lives and the preset still loaded tells whether they differ.
    const Lifetime::Call kept(*reference);
    const Lifetime::Call set(*inputs);
    const auto stillLoaded = [&] { return referencePreset() == reference; };
    bool differs = false;
    inputs->tellEach([&](CommandInputBase* input) {
        if (differs || !stillLoaded())
            return;
        const std::wstring* key = presetKey(input);
        if (!key || !input->storeWithPresets() || (!input->visible() && !captureInvisible)
            || (!input->enabled() && !captureDisabled))
            return;
        const CommandPresetInputValues stored = reference->inputValues(*key);
        if (!stored.values.empty())
            differs =
                !presetValueListsEqual(currentValues(input, translator.get(), translator != nullptr), stored.values);
    });
    if (set.lives() && stillLoaded())
        loadedPresetDirty(differs);
}

void CommandPresetsInputsAdaptor::onCommandInputEvent(CommandInputEvent* event)
{
    // Inputs of other commands may share our keys; only our own inputs count.
    if (!event || !owns(event->commandInput()))
        return;
    if (event->isSameOrDerivedFrom(CommandInputVisibilityChangeEvent::interfaceId()))
        onCommandInputVisibilityChangeEvent(event);
    else if (event->isSameOrDerivedFrom(CommandInputEnabledChangeEvent::interfaceId()))
        onCommandInputEnabledChangeEvent(event);
    else if (event->isSameOrDerivedFrom(CommandInputValueChangeEvent::interfaceId()))
        onCommandInputValueChangeEvent(event);
    else if (event->isSameOrDerivedFrom(CommandInputQueryMRUCommandEvent::interfaceId()))
        onCommandInputQueryMRUCommandEvent(event);
    else if (event->isSameOrDerivedFrom(CommandInputTriggerMRUCommandEvent::interfaceId()))
        onCommandInputTriggerMRUCommandEvent(event);
}

void CommandPresetsInputsAdaptor::onCommandInputEnabledChangeEvent(CommandInputEvent* event)
{
    pollLoadedPresetDirty(const_cast<CommandInputBase*>(event->commandInput()));
}

void CommandPresetsInputsAdaptor::onCommandInputValueChangeEvent(CommandInputEvent* event)
{
    auto* input = const_cast<CommandInputBase*>(event->commandInput());
    if (isValueChange(event, ValueChangeContext::End) && input->storeWithPresets() && input->visible()
        && input->enabled())
        pollLoadedPresetDirty(input);
}

void CommandPresetsInputsAdaptor::onCommandInputQueryMRUCommandEvent(CommandInputEvent* event)
{
    auto* input = const_cast<CommandInputBase*>(event->commandInput());
    const CommandPreset* reference = referencePreset();
    if (!input->storeWithPresets() || !reference)
        return;
    const CommandPresetInputValues stored = reference->inputValues(*presetKey(input));
    if (stored.values.empty())
        return;
    const auto translator = translatorOf(command());
    if (!presetValueListsEqual(currentValues(input, translator.get(), true), stored.values))
        static_cast<CommandInputQueryMRUCommandEvent*>(event)->addMruCommand(const_cast<Info*>(&presetValueEntry()));
}

void CommandPresetsInputsAdaptor::onCommandInputTriggerMRUCommandEvent(CommandInputEvent* event)
{
    const auto* trigger = static_cast<CommandInputTriggerMRUCommandEvent*>(event);
    if (trigger->mruCommandId() != kPresetValueKey || !commandPresets())
        return;
    // Copied: the reset may change the input's descriptor.
    const std::wstring key = *presetKey(event->commandInput());
    CommandPresetsTranscriptingWrapper(commandPresets()).resetValue(key);
}

} // namespace Kv
