#include "Inputs/CommandInputBase.h"

#include "CommandFramework/Definitions/CommandDefinition.h"
#include "CommandFramework/Definitions/CommandDefinitionMgr.h"
#include "CommandFramework/Events/CommandInputSetEvents.h"
#include "CommandFramework/Interactive/InteractiveCommandBase.h"
#include "Common/Info/Info.h"
#include "Common/Info/ToolTipInfo.h"
#include "Common/Menus/MRUData.h"
#include "Foundation/FirstThrow.h"
#include "Inputs/CommandInputEvents.h"
#include "Inputs/CommandInputSet.h"
#include "Inputs/Groups/CommandInputGroupBase.h"
#include "Inputs/TranscriptCommandInputTrigger.h"

#include <optional>
#include <utility>

#include "Common/CompanionClassFactoryImpl.h"

KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::CommandInputBase);

namespace Kv {

namespace {

const std::wstring& emptyText()
{
    static const std::wstring empty;
    return empty;
}

} // namespace

CommandInputBase::CommandInputBase(CommandInputSet* set, std::uint8_t id, Info* info)
    : m_set(set)
    , m_info(info)
    // The set's listeners hear of the input before it is whole, and may destroy it: it is kept, and
    // its set with it, until its making is over.
    , m_making(this)
    , m_makingSet(set)
    , m_id(id)
{
    // A set that a listener destroyed already takes no more inputs: this one goes as it is made.
    if (m_set && !m_set->destroyed())
        m_set->add(this);
    queueCompanionCreation<CommandInputBase>();
}

CommandInputBase::~CommandInputBase()
{
    // A destructor has nobody to pass a goodbye's throw to: the input leaves all the same, and the
    // throw goes no further.
    Kr::FirstThrow dropped;
    dropped.run([this] { leave(); });
    if (m_info) {
        m_info->deleteIfNecessary();
        m_info = nullptr;
    }
    releaseAdditionalMRUItems();
}

const CommandInputBase::Seldom& CommandInputBase::seldomDefaults()
{
    static const Seldom defaults;
    return defaults;
}

CommandInputBase::Seldom& CommandInputBase::seldom()
{
    if (!m_seldom)
        m_seldom = std::make_unique<Seldom>();
    return *m_seldom;
}

CommandInputBase::Notifications& CommandInputBase::notifications() const
{
    if (!m_notifications)
        m_notifications = std::make_unique<Notifications>();
    return *m_notifications;
}

void CommandInputBase::commandInputName(const std::wstring& value)
{
    if (value != std::as_const(*this).seldom().commandInputName)
        setAndTell(seldom().commandInputName, value, &Notifications::commandInputName);
}

void CommandInputBase::resourceId(const std::wstring& value)
{
    if (value != std::as_const(*this).seldom().resourceId)
        setAndTell(seldom().resourceId, value, &Notifications::resourceId);
}

Kr::UniqueString* CommandInputBase::factoryId() const
{
    static Kr::UniqueString* const id = Kr::UniqueString::find("crva::core::CommandInput::classType");
    return id;
}

bool CommandInputBase::postCreation()
{
    if (m_set && m_set->destroyed())
        destroy();
    if (!destroyed())
        ScNotifier::postCreation();
    if (!destroyed()) {
        CommandInputSetEvent event(CommandInputSetEvent::eInputCreated, m_set, this);
        CommandInputSetEventSource::get().fireCommandInputSetEvent(&event);
    }
    return !beingMade() || made();
}

bool CommandInputBase::made()
{
    // The set may go as the making lets it go, and take this input with it.
    const MaybeCall set(m_set);
    // Destroyed together with its set, the input has nobody left to keep it for its maker.
    const bool orphaned = destroyed() && set.destroyed();
    // The making ends whatever the goodbye throws, which goes on after.
    Kr::FirstThrow thrown;
    if (destroyed()) {
        // Now that the whole object exists, it says goodbye as any destroyed input does. The maker
        // still holds it and may test it: its set frees it as the set goes (an input made without
        // a set has no owner, and stays).
        const Call call(*this);
        if (m_set && !orphaned)
            m_set->m_stillborn.push_back(this);
        thrown.run([this] { sayGoodbye(); });
    }
    m_making.reset();
    m_makingSet.reset();
    if (!orphaned) {
        thrown.rethrow();
        return true;
    }
    freeWhenCallsReturn();
    thrown.rethrow();
    return false;
}

void CommandInputBase::freeStillborn()
{
    freeWhenCallsReturn();
}

void CommandInputBase::leave()
{
    if (m_left)
        return;
    m_left = true;
    // A listener of the goodbye may end the command, whose set then goes: `destroy` keeps it until
    // the input has left it, and a set destroyed meanwhile takes nothing out any more. A set that
    // is destroying its inputs is still told of each that leaves.
    const MaybeCall set(m_set);
    // The input leaves its group and its set whatever its hook or a listener of its goodbye
    // throws, so that neither holds it once it is freed; the first throw goes on after.
    Kr::FirstThrow thrown;
    thrown.run([this] { onPreDeletion(); });
    thrown.run([this] {
        CommandInputEvent preDelete(this);
        CommandInputEventSource::get().firePreDelete(&preDelete);
    });
    if (m_group)
        thrown.run([this] { m_group->removeGroupItem(this, false, false); });
    if (m_set && m_set->hearsLeaving())
        thrown.run([this] { m_set->remove(this); });
    m_group = nullptr;
    m_set = nullptr;
    thrown.rethrow();
}

void CommandInputBase::destroy()
{
    if (destroyed())
        return;
    // What the input holds says goodbye as it goes, and a listener of that may end the command,
    // whose set then goes: the set stays until the input, its own goodbye included, is gone.
    const MaybeCall set(m_set);
    retire();
}

bool CommandInputBase::onRetire(bool deferred)
{
    // Destroyed as it is made: the goodbye waits until the whole object exists.
    if (beingMade())
        return false;
    // Freed later: nothing may find the input meanwhile, and its set may go first.
    if (deferred)
        sayGoodbye();
    else
        onPreDelete();
    return true;
}

void CommandInputBase::onFreeing() noexcept
{
    releaseCompanions();
}

void CommandInputBase::sayGoodbye()
{
    onPreDelete();
    // The input leaves its group and its set whatever what it holds throws as it goes; the first
    // throw goes on after.
    Kr::FirstThrow thrown;
    thrown.run([this] { onDestroyedInCall(); });
    thrown.run([this] { leave(); });
    thrown.rethrow();
}

namespace {

/// The command whose own set is the input's set: only then do ad hoc changes reach its dialog.
bool runsInItsCommand(const CommandInputSet* set)
{
    return set && set->command() && set->command()->commandInputSet() == set;
}

} // namespace

void CommandInputBase::createdAdHoc()
{
    if (runsInItsCommand(m_set))
        tellSubscribers(&Notifications::createdAdHoc, this);
}

void CommandInputBase::destroyAdHoc()
{
    if (destroyed())
        return;
    if (runsInItsCommand(m_set)) {
        // The dialog's listener may destroy the input itself.
        const Call call(*this);
        tellSubscribers(&Notifications::destroyedAdHoc, this);
        if (!call.lives())
            return;
    }
    destroy();
}

void CommandInputBase::initialize()
{
    assertCompanion();
    if (m_initialized || destroyed())
        return;
    const Call call(*this);
    m_initialized = true;
    onBegin();
    if (call.lives() && m_set)
        m_set->validate(this);
    if (call.lives())
        tellSubscribers(&Notifications::initialized, true);
    if (call.lives() && m_set)
        m_set->validate(this);
}

void CommandInputBase::terminate()
{
    if (!m_initialized || destroyed())
        return;
    const Call call(*this);
    onEnd();
    if (!call.lives())
        return;
    m_initialized = false;
    tellSubscribers(&Notifications::initialized, false);
}

void CommandInputBase::onBegin()
{
    const Call call(*this);
    if (!m_enabled && !m_heldDisabled)
        enable();
    if (call.lives() && !m_visible && !m_heldHidden)
        show(true);
}

void CommandInputBase::enable()
{
    if (m_enabled || destroyed())
        return;
    const Call call(*this);
    // The hook runs, the listeners hear of it and the prompt goes up whatever a listener or the
    // hook throws; the first throw goes on after.
    Kr::FirstThrow thrown;
    thrown.run([this] { setAndTell(m_enabled, true, &Notifications::enabled); });
    m_heldDisabled = false;
    if (call.lives())
        thrown.run([this] { onEnabled(); });
    if (call.lives())
        thrown.run([this] {
            CommandInputEnabledChangeEvent event(this, true);
            CommandInputEventSource::get().fireCommandInputEvent(&event);
        });
    if (call.lives())
        thrown.run([this] { updateCommandPrompt(); });
    thrown.rethrow();
}

void CommandInputBase::disable()
{
    if (destroyed())
        return;
    if (m_enabled) {
        const Call call(*this);
        Kr::FirstThrow thrown;
        thrown.run([this] { setAndTell(m_enabled, false, &Notifications::enabled); });
        if (call.lives())
            thrown.run([this] { onDisabled(); });
        if (call.lives())
            thrown.run([this] {
                CommandInputEnabledChangeEvent event(this, false);
                CommandInputEventSource::get().fireCommandInputEvent(&event);
            });
        if (call.lives())
            thrown.run([this] { restorePreviousPrompt(); });
        thrown.rethrow();
    } else if (!m_initialized) {
        m_heldDisabled = true;
    }
}

void CommandInputBase::show(bool force)
{
    if ((!force && m_heldHidden) || destroyed())
        return;
    const Call call(*this);
    const bool wasVisible = m_visible;
    m_visible = true;
    // The hook runs and the listeners hear of it whatever a listener of the notice or the hook
    // throws; the first throw goes on after.
    Kr::FirstThrow thrown;
    thrown.run([this] { tellSubscribers(&Notifications::visible, true); });
    if (!wasVisible && call.lives()) {
        m_heldHidden = false;
        thrown.run([this] { onShow(); });
    }
    if (!wasVisible && call.lives())
        thrown.run([this] {
            CommandInputVisibilityChangeEvent event(this, true);
            CommandInputEventSource::get().fireCommandInputEvent(&event);
        });
    thrown.rethrow();
}

void CommandInputBase::hide()
{
    if (destroyed())
        return;
    const Call call(*this);
    const bool wasVisible = m_visible;
    if (!m_initialized)
        m_heldHidden = true;
    m_visible = false;
    Kr::FirstThrow thrown;
    thrown.run([this] { tellSubscribers(&Notifications::visible, false); });
    if (wasVisible && call.lives())
        thrown.run([this] { onHide(); });
    if (wasVisible && call.lives())
        thrown.run([this] {
            CommandInputVisibilityChangeEvent event(this, false);
            CommandInputEventSource::get().fireCommandInputEvent(&event);
        });
    thrown.rethrow();
}

void CommandInputBase::suspend()
{
    if (!m_enabled || m_suspended || destroyed())
        return;
    const Call call(*this);
    // The hook runs and the prompt goes back whatever a listener or the hook throws; the first
    // throw goes on after.
    Kr::FirstThrow thrown;
    thrown.run([this] { setAndTell(m_suspended, true, &Notifications::suspended); });
    if (call.lives())
        thrown.run([this] { onSuspend(); });
    if (call.lives())
        thrown.run([this] { restorePreviousPrompt(); });
    thrown.rethrow();
}

void CommandInputBase::resume()
{
    if (!m_suspended || destroyed())
        return;
    const Call call(*this);
    Kr::FirstThrow thrown;
    thrown.run([this] { setAndTell(m_suspended, false, &Notifications::suspended); });
    if (call.lives())
        thrown.run([this] { onResume(); });
    if (call.lives())
        thrown.run([this] { updateCommandPrompt(); });
    thrown.rethrow();
}

void CommandInputBase::valid(bool value, bool force)
{
    // A destroyed input takes it as a no-op and tells nothing more; one that a listener of its
    // validity destroys hears no change of it.
    if (destroyed() || (value == m_valid && !force))
        return;
    const Call call(*this);
    // The hook hears of the change whatever a listener throws; the throw goes on after.
    Kr::FirstThrow thrown;
    thrown.run([this, value] { setAndTell(m_valid, value, &Notifications::valid); });
    if (call.lives())
        thrown.run([this] { onValidityChanged(); });
    thrown.rethrow();
}

void CommandInputBase::validate()
{
    onValidate();
}

void CommandInputBase::focus(bool value)
{
    tellSubscribers(&Notifications::focus, value);
}

void CommandInputBase::info(Info* value)
{
    if (m_info && m_info != value)
        m_info->deleteIfNecessary();
    m_info = value;
    tellSubscribers(&Notifications::info, m_info);
}

const std::wstring& CommandInputBase::key() const
{
    return m_info ? m_info->key() : emptyText();
}

const std::wstring& CommandInputBase::name() const
{
    return m_info ? m_info->name() : emptyText();
}

Kr::ImageSetResource* CommandInputBase::imageInfo() const
{
    return m_info ? m_info->icon() : nullptr;
}

void CommandInputBase::updateInfo(const ToolTipInfo& tooltip)
{
    if (m_info && m_info->tooltip(tooltip))
        tellSubscribers(&Notifications::info, m_info);
}

void CommandInputBase::updateInfo(const std::wstring& name, Kr::ImageSetResource* icon)
{
    if (m_info && m_info->changeAppearance(name, icon))
        tellSubscribers(&Notifications::info, m_info);
}

void CommandInputBase::updateInfo(Kr::ImageSetResource* icon)
{
    if (m_info && m_info->changeAppearance(icon))
        tellSubscribers(&Notifications::info, m_info);
}

void CommandInputBase::updateInfo(const std::wstring& name)
{
    if (m_info && m_info->changeAppearance(name))
        tellSubscribers(&Notifications::info, m_info);
}

void CommandInputBase::updateInfo(const std::wstring& statusIconResourceId, const ToolTipInfo& statusTooltip,
                                  const std::wstring& statusIconColor)
{
    if (!m_info || !m_info->ciStatusIconResourceId(statusIconResourceId))
        return;
    if (m_info->ciStatusTooltip(statusTooltip) && !statusIconColor.empty())
        m_info->ciStatusIconColor(statusIconColor);
    tellSubscribers(&Notifications::info, m_info);
}

void CommandInputBase::getCITooltip(ToolTipInfo& tooltip)
{
    if (m_info)
        tooltip = std::as_const(*m_info).tooltip();
}

AssetSession* CommandInputBase::assetSession() const
{
    return m_set && m_set->command() ? m_set->command()->assetSession() : nullptr;
}

std::wstring CommandInputBase::onToString() const
{
    std::wstring text = name();
    text += m_valid ? L" + valid" : L" + invalid";
    text += m_enabled ? L" + enabled" : L" + disabled";
    text += m_requiresExecution ? L" + requiresExecution" : L" + doesnotRequireExecution";
    text += m_selectionDependant ? L" + selectionDependant" : L" + notSelectionDependant";
    if (m_skipForSequencing)
        text += L" + skipForSequencing";
    if (m_defaultActive)
        text += L" + defaultActive";
    return text;
}

void CommandInputBase::fireCommandInputValueChangedEvent(CommandInputValueChangeEvent* event)
{
    CommandInputEventSource::get().fireCommandInputEvent(event);
}

bool CommandInputBase::beginChange()
{
    if (destroyed())
        return false;
    if (!m_initialized)
        return true;
    const Call call(*this);
    if (m_changeDepth == 0) {
        CommandInputValueChangeEvent event(this, ValueChangeContext::Begin);
        fireCommandInputValueChangedEvent(&event);
        if (event.isCommandInputDestroyed() || !call.lives())
            return false;
        onBeginValueChange();
        if (!call.lives())
            return false;
    }
    ++m_changeDepth;
    return true;
}

bool CommandInputBase::changed()
{
    if (destroyed())
        return false;
    const Call call(*this);
    if (m_initialized) {
        onValidate();
        if (!call.lives())
            return false;
        CommandDefinitionMgr::invalidateCommitCommand("Kv::CommandInputBase::changed");
        transcriptCommandInput();
        CommandInputValueChangeEvent event(this, ValueChangeContext::Changed);
        fireCommandInputValueChangedEvent(&event);
        if (event.isCommandInputDestroyed() || !call.lives())
            return false;
    }
    onChanged();
    if (call.lives())
        tellSubscribers(&Notifications::changed, true);
    return call.lives();
}

bool CommandInputBase::endChange()
{
    if (destroyed())
        return false;
    const Call call(*this);
    if (m_initialized) {
        const std::uint64_t depth = m_changeDepth;
        if (depth > 0)
            --m_changeDepth;
        if (depth <= 1) {
            CommandInputValueChangeEvent event(this, ValueChangeContext::End);
            fireCommandInputValueChangedEvent(&event);
            if (event.isCommandInputDestroyed() || !call.lives())
                return false;
            onEndValueChange();
            if (!call.lives())
                return false;
        }
    }
    if (inputComplete() && m_set)
        m_set->onInputCompleteEvent(this);
    return call.lives();
}

} // namespace Kv
