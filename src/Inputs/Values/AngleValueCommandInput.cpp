#include "Inputs/Values/AngleValueCommandInput.h"

#include "CommandFramework/Interactive/InteractiveCommandBase.h"
#include "Foundation/Text/LineReader.h"
#include "Foundation/Text/PythonTextCommandInfo.h"
#include "Foundation/Text/TextCommand.h"
#include "Foundation/Text/TextCommandParameters.h"
#include "Inputs/CommandInputEvents.h"
#include "Inputs/CommandInputSet.h"
#include "Inputs/RegisteredCmdInputs.h"
#include "Inputs/TranscriptCommandInputTrigger.h"
#include "Inputs/TranscriptUtil.h"
#include "Inputs/Values/InputHandles.h"
#include "Inputs/Values/ManipulatorDragSink.h"
#include "Sessions/ActiveAssetUtils.h"

#include "Foundation/TextConversion.h"

#include <boost/format.hpp>

#include <optional>
#include <utility>

namespace Kv {

// ---------------------------------------------------------------------------------------------
// Step cache and event

AngleValueCommandStepCache::AngleValueCommandStepCache(AngleValueCommandInput* input)
    : Kr::TransactionStepUserCache(input)
{
}

AngleValueCommandStepCache::~AngleValueCommandStepCache() = default;

AngleCommandInputEvent::AngleCommandInputEvent(const CommandInputBase* input, eEventState state)
    : CommandInputEvent(input)
    , m_state(state)
{
}

AngleCommandInputEvent::~AngleCommandInputEvent() = default;

namespace {

/// Writes "Commands.AngleManipulatorEvent key state" for one angle event.
class TranscriptAngleInputEventTrigger : public TranscriptCommandInputTrigger {
public:
    TranscriptAngleInputEventTrigger(CommandInputBase* input, const AngleCommandInputEvent& event)
        : TranscriptCommandInputTrigger(input)
        , m_input(input)
        , m_event(event)
    {
    }

protected:
    void onCreateTextCommandTranscriptEntry(std::wstring& entry) override
    {
        entry = L"Commands.AngleManipulatorEvent " + m_input->key() + L" "
              + std::to_wstring(static_cast<std::int32_t>(m_event.state()));
    }

private:
    CommandInputBase* m_input;
    const AngleCommandInputEvent& m_event;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Life

AngleValueCommandInput::AngleValueCommandInput(CommandInputSet* set, std::uint8_t id, Info* info)
    : RealValueCommandInput(set, id, info, nullptr, true)
{
    measureFilter(Kr::MeasureMgr::EMeasureFilter{4});
}

AngleValueCommandInput::~AngleValueCommandInput() = default;

AngleValueCommandInput* AngleValueCommandInput::make(CommandInputSet* set, std::uint8_t id, Info* info,
                                                     AngleManipulatorPlacementData* placement)
{
    auto* input = new AngleValueCommandInput(set, id, info);
    if (!input->postCreation())
        return nullptr;
    // An input that a listener destroys as it is limited is freed then, and not handed back.
    if (!input->destroyed() && !input->limitToFullTurn())
        return nullptr;
    // The handle made from a record is not bound: the record's input, not this one, drives it. An
    // input that a listener destroyed as it was made drives none.
    if (placement && !input->destroyed())
        if (Manipulator* handle = ValueInputHandles::get().makeAngle(*placement))
            input->appendManipulator(handle);
    return input;
}

bool AngleValueCommandInput::limitToFullTurn()
{
    // Each limit tells the validity and the shown text, whose listeners may destroy the input.
    const Call call(*this);
    inputUnits(ActiveAssetUtils::makeAngleUnit());
    if (call.lives())
        minimumValue(true, 0.0, true);
    if (call.lives())
        maximumValue(true, fullTurnRadians, true);
    return call.lives();
}

// ---------------------------------------------------------------------------------------------
// Handle and angle events

void AngleValueCommandInput::createManipulators(std::vector<Manipulator*>& manipulators)
{
    InputHandles::append(ValueHandleKind::angle, InputHandles::Binding::bound, *this, manipulators);
}

void AngleValueCommandInput::onManipulatorEventSink(ManipulatorEvent* event)
{
    ManipulatorDragSink::follow(
        event,
        [this] {
            clearValueString();
            m_bManipulatorDragging = true;
            // The angle events follow a change that began and an input that lives.
            if (beginChange())
                fireAngleInputEvent(AngleCommandInputEvent::eBegin);
        },
        [this](Manipulator& handle) { takeDraggedAngle(handle); },
        [this] {
            const bool lives = endChange();
            m_bManipulatorDragging = false;
            if (lives)
                fireAngleInputEvent(AngleCommandInputEvent::eEnd);
        });
}

void AngleValueCommandInput::takeDraggedAngle(Manipulator& handle)
{
    const auto dragged = ValueInputHandles::get().shown(ValueHandleKind::angle, handle);
    if (!dragged)
        return;
    if (dragged->hasExpression())
        parameterValue(*dragged);
    else
        value(dragged->value(), false);
}

void AngleValueCommandInput::onBeginValueChange()
{
    if (!m_bManipulatorDragging)
        fireAngleInputEvent(AngleCommandInputEvent::eBegin);
}

void AngleValueCommandInput::onEndValueChange()
{
    if (!m_bManipulatorDragging)
        fireAngleInputEvent(AngleCommandInputEvent::eEnd);
}

void AngleValueCommandInput::fireAngleInputEvent(AngleCommandInputEvent::eEventState state)
{
    AngleCommandInputEvent event(this, state);
    CommandInputEventSource::get().fireCommandInputEvent(&event);
    if (destroyed())
        return;
    // Transcripts rely on the line even when the event was dropped or the input is read-only.
    TranscriptAngleInputEventTrigger trigger(this, event);
    trigger.writeTranscriptEntry();
}

// ---------------------------------------------------------------------------------------------
// Step caching

AngleManipulator* AngleValueCommandInput::cachingHandle()
{
    const auto& handles = getManipulators();
    return handles.empty() ? nullptr : ValueInputHandles::get().asAngle(handles.front());
}

void AngleValueCommandInput::backupStepBeginCache()
{
    if (!m_bCacheInputAtStepEnd)
        return;
    AngleManipulator* handle = cachingHandle();
    if (!handle)
        return;
    auto cache = std::make_shared<AngleValueCommandStepCache>(this);
    // The handle's companions fill the snapshot and may destroy the input, and the handle with it.
    const Call call(*this);
    ValueInputHandles::get().cacheTransactionStep(*handle, cache, Kr::ITransactionStepCacher::eStepBegin);
    if (call.lives())
        m_stepBeginCache = std::move(cache);
}

std::shared_ptr<Kr::TransactionStepUserCache> AngleValueCommandInput::onCacheTransactionStep(CacheContext context)
{
    AngleManipulator* handle = m_bCacheInputAtStepEnd ? cachingHandle() : nullptr;
    if (!handle)
        return {};
    auto cache = std::make_shared<AngleValueCommandStepCache>(this);
    if (context == eStepBegin && m_stepBeginCache)
        return std::exchange(m_stepBeginCache, nullptr);
    ValueInputHandles::get().cacheTransactionStep(*handle, cache, context);
    return cache;
}

void AngleValueCommandInput::onRestoreCache(const std::shared_ptr<Kr::TransactionStepUserCache>& cache)
{
    AngleManipulator* handle = m_bCacheInputAtStepEnd && cache ? cachingHandle() : nullptr;
    if (!handle)
        return;
    // The handle's companions may destroy the handle, which the input then forgets, and the
    // listeners of the shown text and the validity may destroy the input: it stops there.
    const Call call(*this);
    const Manipulator* const restoring = getExistingManipulators().front();
    ValueInputHandles::get().restoreCache(*handle, static_cast<AngleValueCommandStepCache*>(cache.get()));
    if (!call.lives() || !usesManipulator(restoring))
        return;
    value(restoredValue(*handle), false);
    if (call.lives() && !enabled())
        enable();
}

double AngleValueCommandInput::restoredValue(AngleManipulator& handle) const
{
    return ValueInputHandles::get().angle(handle);
}

// ---------------------------------------------------------------------------------------------
// Replaying angle events

namespace {

AngleValueCommandInput* findTargetAngleInput(const std::wstring& label, std::wstring& error)
{
    error.clear();
    InteractiveCommandBase* command = InteractiveCommandBaseUtil::activeInteractiveCommand();
    if (!command) {
        error = L"Command requires an active command with inputs";
        return nullptr;
    }
    CommandInputSet* set = command->commandInputSet();
    if (!set) {
        error = L"There are no command inputs on the active command";
        return nullptr;
    }
    CommandInputBase* found = set->getInputMatchingKey(label, false);
    if (!found)
        found = RegisteredCmdInputs::cmdInput(label);
    if (!found) {
        error = (boost::wformat(L"Target label '%1%' does not match any command input: (%2%)") % label
                 % command->toDetailedString(false))
                    .str();
        return nullptr;
    }
    if (auto* angle = Kr::queryInterface<AngleValueCommandInput>(found))
        return angle;
    error =
        (boost::wformat(L"Target label '%1%' is expected to be '%2%' but it is '%3%'.") % label
         % Kr::fromUtf8(AngleValueCommandInput::interfaceId()->name()) % Kr::fromUtf8(found->getInterfaceId()->name()))
            .str();
    return nullptr;
}

class TextCmdCommandsAngleManipulatorEvent : public Kr::TextCommand {
public:
    TextCmdCommandsAngleManipulatorEvent()
        : Kr::TextCommand(L"Commands", L"AngleManipulatorEvent", L"Fire Angle manipulator event", {}, false, false,
                          Kr::MCPCmdType::Standard)
    {
        static Kr::PythonTextCommandInfo description("si", "%s%d", {}, {}, {"target", "state"});
        install(&description);
        description.install(this);
    }

    Kr::TextCommandResult execute(const Kr::TextCommandParameters& parameters) override
    {
        Kr::LineReader line(parameters);
        const std::wstring label = line.next(L"the input's key");
        const int state = line.nextInt(L"the event's state");
        if (std::optional<Kr::TextCommandResult> refused = line.refusal())
            return *refused;
        std::wstring error;
        AngleValueCommandInput* input = findTargetAngleInput(label, error);
        // A listener of the event may destroy the input or end its command: the input is kept
        // while the line runs, and not read again once it went.
        const Lifetime::MaybeCall call(input);
        if (input) {
            AngleCommandInputEvent event(input, static_cast<AngleCommandInputEvent::eEventState>(state));
            CommandInputEventSource::get().fireCommandInputEvent(&event);
            if (call.destroyed())
                return Kr::TextCommandResult(0, {});
        }
        return TranscriptUtil::succeeded(input, error);
    }
};

} // namespace

AngleManipulatorEventCommandRegistration::AngleManipulatorEventCommandRegistration()
    : command(std::make_unique<TextCmdCommandsAngleManipulatorEvent>())
{
}

AngleManipulatorEventCommandRegistration::~AngleManipulatorEventCommandRegistration() = default;

} // namespace Kv
