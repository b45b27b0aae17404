// The control state of a command definition: applicability, visibility, enabled and blocked
// tests with their edit-in-place rules, the input-control update, appearance and group membership.

#include "CommandFramework/Definitions/CommandDefinition.h"

#include "CommandFramework/Definitions/CommandDefinitionInfo.h"
#include "CommandFramework/Definitions/CommandDefinitionMgr.h"
#include "CommandFramework/Definitions/CommandGroup.h"
#include "CommandFramework/Events/CommandEvents.h"
#include "Model/Documents/DocumentManagement.h"
#include "Model/Documents/DocumentServices.h"
#include "Sessions/AssetSession.h"
#include "Sessions/Views/Transition.h"

#include <utility>

namespace Kv {

namespace {

bool s_allowEIPCommandsInternal = false;
bool s_hideEIPCommands = true;

/// The state of the one input-control update under way. An update started inside another
/// stands in its place while it runs, and gives it back as it ends.
struct InputControlUpdate {
    bool inUpdate = false;
    const CommandDefinition* definition = nullptr;
    int applicabilityRequests = 0;
    bool cachedApplicability = false;
};

InputControlUpdate s_update;

} // namespace

bool CommandDefinition::allowEIPCommands()
{
    return s_allowEIPCommandsInternal;
}

void CommandDefinition::allowEIPCommands(bool value)
{
    s_allowEIPCommandsInternal = value;
}

bool CommandDefinition::hideEIPCommands()
{
    return s_hideEIPCommands;
}

void CommandDefinition::hideEIPCommands(bool value)
{
    s_hideEIPCommands = value;
}

bool CommandDefinition::isEIPActive(const CommandContext* context)
{
    return contextDocument(context) && Kr::EIPMgr::get().isEditInPlaceSessionActive();
}

bool CommandDefinition::isAssociativeEIP(const CommandContext* context)
{
    return contextDocument(context) && Kr::EIPMgr::get().associativeEIPEdit();
}

bool CommandDefinition::caughtByEIPBlock(CommandContext* context)
{
    if (s_allowEIPCommandsInternal || onIsEIPSupported(context) || !context)
        return false;
    return isEIPActive(context);
}

bool CommandDefinition::firesOverrideState(CommandContext* context, std::int32_t interest, std::int32_t reason)
{
    CommandDefinitionOverrideStateEvent event(this, context, interest);
    CommandEventSource::get().fireCommandDefinitionOverrideState(&event);
    return event.getOverrideReason(reason);
}

bool CommandDefinition::isApplicable(CommandContext* context)
{
    if (destroyed())
        return false;
    // A listener of the override-state event may delete the definition. The definition's own
    // question may delete it too, or close the document of the session it is asked in: both are
    // held, and the command applies in neither once it went there, nor is the override asked.
    const Call call(*this);
    const Lifetime::MaybeCall keptSession(context ? context->assetSession() : nullptr);
    const bool sessionWent = keptSession.destroyed();
    const bool beingUpdated = s_update.definition == this;
    if (beingUpdated && s_update.applicabilityRequests++ > 0)
        return s_update.cachedApplicability;

    bool result = true;
    if (onAssemblyContextSupport() == eAssemblyContextRequired && context
        && !Kr::CommonDataEIPUtil::get().isAssemblyContextSupported(context->asset()))
        result = false;
    else if (s_hideEIPCommands && caughtByEIPBlock(context))
        result = false;
    else if (!onIsApplicable(context) || !call.lives() || keptSession.destroyed() != sessionWent)
        result = false;
    else if (!s_update.inUpdate)
        result = !firesOverrideState(context, eOverrideApplicable, eOverrideApplicable) && call.lives();

    if (beingUpdated)
        s_update.cachedApplicability = result;
    return result;
}

bool CommandDefinition::isVisible(CommandContext* context)
{
    if (destroyed())
        return false;
    const Call call(*this);
    // So may its question whether it is visible.
    const Lifetime::MaybeCall keptSession(context ? context->assetSession() : nullptr);
    const bool sessionWent = keptSession.destroyed();
    if (isBlocked() || !onIsVisible(context) || !call.lives() || keptSession.destroyed() != sessionWent)
        return false;
    if (s_update.inUpdate)
        return true;
    return !firesOverrideState(context, eOverrideVisible, eOverrideVisible) && call.lives();
}

bool CommandDefinition::onIsVisible(CommandContext* context)
{
    if (s_update.applicabilityRequests > 0 && s_update.definition == this)
        return s_update.cachedApplicability;
    return isEnabledBase(context);
}

bool CommandDefinition::onIsApplicable(CommandContext*)
{
    return true;
}

bool CommandDefinition::onIsEIPSupported(CommandContext*)
{
    return true;
}

CommandDefinition::EAssemblyContextSupport CommandDefinition::onAssemblyContextSupport()
{
    return eAssemblyContextAny;
}

bool CommandDefinition::isEnabledBase(CommandContext* context)
{
    if (m_blockCount != 0)
        return false;
    if (m_requiresConnection && !Kr::CommandConnectionStatus::get().connected())
        return false;
    if (TransitionMgr::get().isTransitioning())
        return false;
    if (!isApplicable(context))
        return false;
    return !isBlocked();
}

bool CommandDefinition::isEnabled(CommandContext* context)
{
    const bool enabled = isEnabledBase(context);
    if (destroyed() || (!s_hideEIPCommands && caughtByEIPBlock(context)))
        return false;
    return enabled;
}

bool CommandDefinition::isAvailable(CommandContext* context)
{
    if (destroyed())
        return false;
    const Call call(*this);
    return isEnabled(context);
}

void CommandDefinition::block()
{
    if (m_blockCount == 0) {
        m_blockChanged = true;
        CommandDefinitionMgr::get()->blockStateChanged();
    }
    ++m_blockCount;
}

void CommandDefinition::unblock()
{
    if (m_blockCount == 0)
        return;
    if (--m_blockCount == 0) {
        m_blockChanged = true;
        CommandDefinitionMgr::get()->blockStateChanged();
    }
}

void CommandDefinition::updateInputControl(CommandContext* context)
{
    // A blocked definition is updated once after its block state changed, then left alone.
    if (destroyed() || (m_blockCount != 0 && !m_blockChanged))
        return;
    // Whoever the update tells may delete the definition: it is freed once the update has ended.
    const Call call(*this);
    m_blockChanged = false;
    // Given back on every way out, a listener's throw included: left standing, the update would have
    // every later question skip the override and this definition answer from it.
    struct Standing {
        InputControlUpdate outer;
        ~Standing() { s_update = outer; }
    };
    const Standing standing{std::exchange(s_update, {true, this, 0, false})};
    onUpdateInputControl(context);
}

void CommandDefinition::onUpdateInputControl(CommandContext* context)
{
    const Call call(*this);
    // Whoever the questions, the override or the notices tell may close the document of the session
    // the update is made in: kept to the end, the session is told nothing more of once it went.
    AssetSession* session = context ? context->assetSession() : nullptr;
    const Lifetime::MaybeCall keptSession(session);
    const auto goesOn = [&call, &keptSession] { return call.lives() && !keptSession.destroyed(); };
    bool enabled = isAvailable(context);
    bool visible = goesOn() && isVisible(context);
    if (!goesOn())
        return;
    CommandDefinitionOverrideStateEvent event(this, context,
                                              (enabled ? eOverrideApplicable : 0) | (visible ? eOverrideVisible : 0));
    CommandEventSource::get().fireCommandDefinitionOverrideState(&event);
    if (!goesOn())
        return;
    if (event.getOverrideReason(eOverrideApplicable))
        enabled = false;
    if (event.getOverrideReason(eOverrideVisible))
        visible = false;
    m_enabled->notify(enabled, session);
    if (!goesOn())
        return;
    m_visible->notify(visible, session);
    if (call.lives())
        isInputControlCreated();
}

void CommandDefinition::invalidate()
{
    CommandDefinitionMgr::invalidateById(id(), "Kv::CommandDefinition::invalidate");
}

// ---------------------------------------------------------------------------------------------
// Appearance

void CommandDefinition::notifyInfoChanged(const wchar_t* change)
{
    m_infoChanged->notify(m_info, change);
}

void CommandDefinition::updateInfo(const std::wstring& name, Kr::ImageSetResource* icon)
{
    if (DefinitionInfo::changeAppearance(m_info, name, icon))
        notifyInfoChanged(L"appearance");
}

bool CommandDefinition::changeAppearance(const std::wstring& name)
{
    if (!DefinitionInfo::changeAppearance(m_info, name))
        return false;
    notifyInfoChanged(L"appearanceName");
    return true;
}

bool CommandDefinition::changeAppearance(Kr::ImageSetResource* icon)
{
    if (!DefinitionInfo::changeAppearance(m_info, icon))
        return false;
    notifyInfoChanged(L"appearanceIcon");
    return true;
}

bool CommandDefinition::changeAppearance(const std::wstring& name, Kr::ImageSetResource* icon,
                                         const std::wstring& tooltipBase)
{
    const bool appearance = DefinitionInfo::changeAppearance(m_info, name, icon);
    const bool tooltip = DefinitionInfo::setTooltipBase(m_info, tooltipBase);
    if (!appearance && !tooltip)
        return false;
    notifyInfoChanged(L"appearanceToolTipBase");
    return true;
}

void CommandDefinition::setHotkey(const std::string& hotkey)
{
    if (DefinitionInfo::setHotkey(m_info, hotkey))
        notifyInfoChanged(L"hotKey");
}

void CommandDefinition::setTooltip(const ToolTipInfo& tooltip)
{
    DefinitionInfo::setTooltip(m_info, tooltip);
    notifyInfoChanged(L"tooltip");
}

void CommandDefinition::setTooltipBase(const std::wstring& text)
{
    if (DefinitionInfo::setTooltipBase(m_info, text))
        notifyInfoChanged(L"tooltipBase");
}

void CommandDefinition::setTooltipDescription(const std::wstring& text)
{
    if (DefinitionInfo::setTooltipDescription(m_info, text))
        notifyInfoChanged(L"tooltipDescription");
}

bool CommandDefinition::isExtended() const
{
    return DefinitionInfo::isExtended(m_info);
}

// ---------------------------------------------------------------------------------------------
// Command groups

const CommandGroup* CommandDefinition::joinCommandGroup(Kr::UniqueString* groupId)
{
    return CommandGroupMgr::get().add(this, groupId);
}

void CommandDefinition::leaveCommandGroup(Kr::UniqueString* groupId)
{
    CommandGroupMgr::get().remove(this, groupId);
}

} // namespace Kv
