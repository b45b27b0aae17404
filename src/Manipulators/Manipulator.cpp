#include "Manipulators/Manipulator.h"

#include "CommandFramework/Definitions/CommandUIData.h"
#include "CommandFramework/Interactive/InteractiveCommandBase.h"
#include "Common/CompanionClassFactoryImpl.h"
#include "Foundation/AppLog.h"
#include "Foundation/Data/JSON.h"
#include "Inputs/CommandInputBase.h"
#include "Inputs/ManipulatorEvents.h"
#include "Manipulators/ManipulatorPlacementData.h"

#include <string>

KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::Manipulator);

namespace Kv {

Manipulator* Manipulator::m_pActiveManipulator = nullptr;

namespace {

constexpr std::uint64_t kState1Bit = 1;
constexpr std::uint64_t kState2Bit = 2;
constexpr std::uint64_t kState3Bit = 4;

/// The reported state of the first of bits 1, 2 and 4 present in `bits`, or none.
ManipulatorStateChangeEvent::ManipulatorState reportedState(std::uint64_t bits)
{
    if (bits & kState1Bit)
        return ManipulatorStateChangeEvent::eState1;
    if (bits & kState2Bit)
        return ManipulatorStateChangeEvent::eState2;
    if (bits & kState3Bit)
        return ManipulatorStateChangeEvent::eState3;
    return ManipulatorStateChangeEvent::eNone;
}

/// The prompt of a command that was not destroyed, or null.
CommandUIData* promptOf(InteractiveCommandBase* command)
{
    return command && !command->destroyed() ? command->getCmdUIData().get() : nullptr;
}

} // namespace

Manipulator::Manipulator(InteractiveCommandBase* command)
    : m_pCommand(command)
{
    queueCompanionCreation<Manipulator>();
}

Manipulator::Manipulator(Manipulator* parent)
    : Manipulator(parent ? parent->command() : nullptr)
{
    m_pParent.watch(parent);
}

Manipulator::Manipulator(const Manipulator& other) = default;

Manipulator::~Manipulator()
{
    // Another handle may have taken over while this one kept its bit.
    if (m_pActiveManipulator == this)
        m_pActiveManipulator = nullptr;
}

void Manipulator::destroy()
{
    if (released())
        return;
    // A drag that loses its handle ends as a released button would end it; a listener of that end
    // may destroy the handle itself. A drag that is still beginning ends once its begin has run.
    if (m_changesOpen && !m_beginningChanges) {
        const AnswerScope scope(*this);
        closeChanges();
    }
    retire();
}

bool Manipulator::onRetire(bool)
{
    onPreDelete();
    return true;
}

void Manipulator::onFreeing() noexcept
{
    notifyDestruction();
    releaseCompanions();
}

Manipulator* Manipulator::placeByRecord(Manipulator& made, ManipulatorPlacementData* record)
{
    const AnswerScope scope(made);
    if (made.postCreation())
        made.onFetchedPlacementData(record);
    return scope.handleLives() ? &made : nullptr;
}

void Manipulator::onPreDelete()
{
    m_preDeleteNotification->notify(true);
}

void Manipulator::states(std::uint64_t states)
{
    if (released())
        return;
    const AnswerScope scope(*this);
    const std::uint64_t old = m_states;
    m_states = states;
    const std::uint64_t added = states & ~old;
    const std::uint64_t removed = old & ~states;

    if ((states & activeStateBit) && m_pActiveManipulator != this) {
        if (m_pActiveManipulator)
            Kr::bugAlertInternal("!m_pActiveManipulator", "Kv::Manipulator::states", __FILE__, __LINE__);
        m_pActiveManipulator = this;
    } else if (!(states & activeStateBit) && m_pActiveManipulator == this) {
        m_pActiveManipulator = nullptr;
    }

    onStatesChanged();
    if (!scope.handleLives())
        return;
    fireStateChange(added, removed);
    if (!scope.handleLives())
        return;
    onStatesEnd(removed);
    if (scope.handleLives())
        onStatesBegin(added);
}

void Manipulator::fireStateChange(std::uint64_t added, std::uint64_t removed)
{
    ManipulatorStateChangeEvent event(this, ManipulatorStateChangeEvent::eNone);
    // The removed bits are judged last, so a word that trades one bit for another reports the loss.
    if (const auto state = reportedState(added); state != ManipulatorStateChangeEvent::eNone) {
        event.state(state);
        event.on(true);
    }
    if (const auto state = reportedState(removed); state != ManipulatorStateChangeEvent::eNone) {
        event.state(state);
        event.on(false);
    }
    ManipulatorEventSource::get().fireManipulatorEvent(&event);
}

void Manipulator::usesPreview(bool usesPreview)
{
    if (m_usesPreview == usesPreview)
        return;
    m_usesPreview = usesPreview;
    onUsesPreview(usesPreview);
    m_usesPreviewNotification->notify(usesPreview);
}

void Manipulator::activateManipulator()
{
    // The graphics side answers with a state word, whose sites may destroy the handle.
    if (released())
        return;
    const AnswerScope scope(*this);
    m_activeNotification->notify(true);
}

void Manipulator::deactivateManipulator()
{
    if (released())
        return;
    const AnswerScope scope(*this);
    m_activeNotification->notify(false);
}

/// Raises the changing flag for a scope, in which the handle answers the listeners of its change.
class Manipulator::ChangingScope : public AnswerScope {
public:
    explicit ChangingScope(Manipulator& manipulator)
        : AnswerScope(manipulator)
        , m_flag(manipulator.m_changing)
    {
        m_flag = true;
    }
    ~ChangingScope() { m_flag = false; }
    ChangingScope(const ChangingScope&) = delete;
    ChangingScope& operator=(const ChangingScope&) = delete;

private:
    bool& m_flag;
};

void Manipulator::beginChanges()
{
    if (released())
        return;
    const Lifetime::MaybeCall command(m_pCommand.get());
    if (auto* prompt = promptOf(m_pCommand.get()))
        prompt->silentPrompt();
    m_changesOpen = true;
    const ChangingScope scope(*this);
    m_beginningChanges = true;
    ManipulatorChangeEvent event(this, ManipulatorChangeEvent::eChangesBegin);
    ManipulatorEventSource::get().fireManipulatorEvent(&event);
    m_beginningChanges = false;
    if (!scope.handleLives() && m_changesOpen)
        closeChanges();
}

void Manipulator::changed(bool fire)
{
    if (m_changing || released())
        return;
    const ChangingScope scope(*this);
    onChanged();
    if (!scope.handleLives())
        return;
    m_changedNotification->notify(true);
    if (fire && scope.handleLives()) {
        ManipulatorChangeEvent event(this, ManipulatorChangeEvent::eChanged);
        ManipulatorEventSource::get().fireManipulatorEvent(&event);
    }
}

void Manipulator::endChanges()
{
    if (!released())
        closeChanges();
}

void Manipulator::closeChanges()
{
    // Also the goodbye of a handle destroyed with its drag open: the end is told all the same.
    const bool goodbye = released();
    m_changesOpen = false;
    const Lifetime::MaybeCall command(m_pCommand.get());
    const ChangingScope scope(*this);
    ManipulatorChangeEvent event(this, ManipulatorChangeEvent::eChangesEnd);
    ManipulatorEventSource::get().fireManipulatorEvent(&event);
    if (!goodbye && !scope.handleLives())
        return;
    if (auto* prompt = promptOf(m_pCommand.get()))
        prompt->unsilentPrompt();
}

bool Manipulator::visible() const
{
    return ask<bool>(m_visibleQueryNotification, false);
}

void Manipulator::visible(bool show, bool flag)
{
    if (released())
        return;
    const AnswerScope scope(*this);
    if (visible() == show || !scope.handleLives())
        return;
    m_visibilityNotification->notify(structVisiblity{show, flag});
    if (scope.handleLives())
        onVisibilityChanged();
}

bool Manipulator::queryPlacement(ManipulatorPlacementData& record, PlacementQueryRoute route)
{
    return queryPlacement(record, route, [this, &record] { onFetchedPlacementData(&record); });
}

bool Manipulator::queryPlacement(ManipulatorPlacementData& record, PlacementQueryRoute route,
                                 const std::function<void()>& take)
{
    if (released())
        return false;
    const AnswerScope scope(*this);
    ManipulatorPlacementQueryEvent query(this, &record);
    if (route == PlacementQueryRoute::SubscribersFirst) {
        m_placementQueryNotification->notify(query);
    }
    if (scope.handleLives() && !record.isPlacementDataFetched)
        ManipulatorEventSource::get().fireManipulatorEvent(&query);
    if (!scope.handleLives() || !record.isPlacementDataFetched)
        return false;
    take();
    return scope.handleLives();
}

void Manipulator::onFetchedPlacementData(ManipulatorPlacementData* record)
{
    if (released())
        return;
    const AnswerScope scope(*this);
    {
        // A listener may destroy the input that the record names; the record then names none.
        const Lifetime::MaybeCall named(record ? record->commandInput : nullptr);
        m_placementDataNotification->notify(record);
        if (named.destroyed())
            record->commandInput = nullptr;
    }
    if (!scope.handleLives() || !record || !record->isPlacementDataFetched)
        return;
    if (record->parentManipulator)
        m_pParent.watch(record->parentManipulator);
    if (m_pPlacementJSON) {
        record->toJSON(*m_pPlacementJSON);
        (*m_pPlacementJSON)["manipType"] = std::string(getInterfaceId()->c_str());
    }
}

void Manipulator::getPlacementData(Kr::JSONNode& node)
{
    // Closed last: the capture target is reset before a handle destroyed meanwhile goes.
    const AnswerScope answering(*this);
    struct CaptureScope {
        Kr::JSONNode*& target;
        ~CaptureScope() { target = nullptr; }
    } scope{m_pPlacementJSON};
    m_pPlacementJSON = &node;
    requeryPlacementData();
}

} // namespace Kv
