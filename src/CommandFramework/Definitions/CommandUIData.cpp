#include "CommandFramework/Definitions/CommandUIData.h"

#include "Common/CompanionClassFactoryImpl.h"

#include "CommandFramework/Commands/CommandBase.h"

KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::CommandUIData);

namespace Kv {

CommandUIData::CommandUIData(CommandBase* command)
    : m_command(command)
{
    queueCompanionCreation<CommandUIData>();
    postCreation();
}

CommandUIData::~CommandUIData()
{
    notifyDestruction();
    // Its companions go once they heard the goodbye, while the data is whole: one may read it as it goes.
    releaseCompanions();
    m_command = nullptr;
    commitEnabledNotification.reset();
    commitVisibleNotification.reset();
    deletionStartingNotification.reset();
    silentPromptNotification.reset();
    allowActivateNextManipulatorNotification.reset();
    allowActivateNextManipulatorQueryNotification.reset();
    disableAllManipulatorsNotification.reset();
    isActiveManipulatorRequiredQueryNotification.reset();
    isActiveManipulatorRequiredNotification.reset();
    isActiveManipulatorUsedNotification.reset();
    showCommandDialogOnBeginNotification.reset();
    usesCommandDialogQueryNotification.reset();
    usesCommandDialogNotification.reset();
    cmdDlgInputsSizeNotification.reset();
    cmdDlgOKButtonRectNotification.reset();
    cmdDlgNameValueResizeNotification.reset();
    hasCmdDialogNotification.reset();
    isCmdDialogVisibleNotification.reset();
    cmdDialogRegionNotification.reset();
    cmdDialogWidthNotification.reset();
    destroyFooterTipsNotification.reset();
    isCmdDlgShownNotification.reset();
    resizeCmdDialogNotification.reset();
    updatePanelTitleNotification.reset();
    cmdDlgDisplayNameNotification.reset();
    setCmdDialogExpandedNotification.reset();
    setCmdDialogVisibilityNotification.reset();
    showCmdDialogNotification.reset();
    adjustHeightOnScreenBottomNotification.reset();
    setCmdDlgFullWidthStyleNotification.reset();
    setCmdDlgOkTextNotification.reset();
    setCmdDlgCloseTextNotification.reset();
    setCmdDlgOkCancelStyleNotification.reset();
    cmdDialogCategorySizeNotification.reset();
    setCmdDialogCategoryNotification.reset();
    removeOverlayedPromptHintNotification.reset();
    setOverlayedPromptHintNotification.reset();
    enableUserHintNotification.reset();
    getCursorNotification.reset();
    setCursorNotification.reset();
}

void CommandUIData::setCursor(Kr::CursorResource* cursor, bool flag)
{
    setCursorNotification->notify({cursor, flag});
}

Kr::CursorResource* CommandUIData::getCursor()
{
    return ask(getCursorNotification, nullptr);
}

void CommandUIData::enableUserHint(bool first, bool second)
{
    enableUserHintNotification->notify({first, second});
}

void CommandUIData::setOverlayedPromptHint(const std::wstring& text)
{
    setOverlayedPromptHintNotification->notify(text);
}

void CommandUIData::removeOverlayedPromptHint(const std::wstring& text)
{
    removeOverlayedPromptHintNotification->notify(text);
}

void CommandUIData::setCmdDialogCategory(Kr::UniqueString* category, const Kr::Size2& size, const Kr::Size2& otherSize,
                                         int number)
{
    DialogCategory value{category, size, otherSize, number};
    setCmdDialogCategoryNotification->notify(value);
}

Kr::Size2 CommandUIData::cmdDialogCategorySize()
{
    return ask(cmdDialogCategorySizeNotification, Kr::Size2());
}

void CommandUIData::setCmdDlgOkCancelStyle(bool value)
{
    setCmdDlgOkCancelStyleNotification->notify(value);
}

void CommandUIData::setCmdDlgCloseText(const std::wstring& text)
{
    setCmdDlgCloseTextNotification->notify(text);
}

void CommandUIData::setCmdDlgOkText(const std::wstring& text)
{
    setCmdDlgOkTextNotification->notify(text);
}

void CommandUIData::setCmdDlgFullWidthStyle(bool value)
{
    setCmdDlgFullWidthStyleNotification->notify(value);
}

void CommandUIData::adjustHeightOnScreenBottom(bool value)
{
    adjustHeightOnScreenBottomNotification->notify(value);
}

void CommandUIData::showCmdDialog(bool value)
{
    showCmdDialogNotification->notify(value);
}

void CommandUIData::setCmdDialogVisibility(bool value)
{
    setCmdDialogVisibilityNotification->notify(value);
}

void CommandUIData::setCmdDialogExpanded(bool value)
{
    setCmdDialogExpandedNotification->notify(value);
}

void CommandUIData::cmdDlgDisplayName(const std::wstring& text)
{
    cmdDlgDisplayNameNotification->notify(text);
}

void CommandUIData::updatePanelTitle(const std::wstring& text)
{
    updatePanelTitleNotification->notify(text);
}

void CommandUIData::resizeCmdDialog(const Kr::Size2& size)
{
    resizeCmdDialogNotification->notify(size);
}

bool CommandUIData::isCmdDlgShown()
{
    return ask(isCmdDlgShownNotification, false);
}

void CommandUIData::destroyFooterTips(bool value)
{
    destroyFooterTipsNotification->notify(value);
}

int CommandUIData::cmdDialogWidth()
{
    return ask(cmdDialogWidthNotification, 0);
}

Kr::Rect2 CommandUIData::cmdDialogRegion()
{
    return ask(cmdDialogRegionNotification, Kr::Rect2());
}

bool CommandUIData::isCmdDialogVisible()
{
    return ask(isCmdDialogVisibleNotification, false);
}

bool CommandUIData::hasCmdDialog()
{
    return ask(hasCmdDialogNotification, false);
}

void CommandUIData::cmdDlgNameValueResize()
{
    cmdDlgNameValueResizeNotification->notify(true);
}

Kr::Rect2 CommandUIData::cmdDlgOKButtonRect()
{
    return ask(cmdDlgOKButtonRectNotification, Kr::Rect2());
}

std::uint64_t CommandUIData::cmdDlgInputsSize()
{
    return ask(cmdDlgInputsSizeNotification, std::uint64_t{0});
}

void CommandUIData::usesCommandDialog(bool value)
{
    usesCommandDialogNotification->notify(value);
}

bool CommandUIData::usesCommandDialog()
{
    return ask(usesCommandDialogQueryNotification, true);
}

void CommandUIData::showCommandDialogOnBegin(bool value)
{
    showCommandDialogOnBeginNotification->notify(value);
}

void CommandUIData::isActiveManipulatorUsed(bool value)
{
    isActiveManipulatorUsedNotification->notify(value);
}

void CommandUIData::isActiveManipulatorRequired(bool value)
{
    isActiveManipulatorRequiredNotification->notify(value);
}

bool CommandUIData::isActiveManipulatorRequired()
{
    return ask(isActiveManipulatorRequiredQueryNotification, true);
}

void CommandUIData::disableAllManipulators(bool value)
{
    disableAllManipulatorsNotification->notify(value);
}

bool CommandUIData::allowActivateNextManipulator()
{
    return ask(allowActivateNextManipulatorQueryNotification, true);
}

void CommandUIData::allowActivateNextManipulator(bool value)
{
    allowActivateNextManipulatorNotification->notify(value);
}

void CommandUIData::silentPrompt()
{
    silentPromptNotification->notify(true);
}

void CommandUIData::unsilentPrompt()
{
    silentPromptNotification->notify(false);
}

void CommandUIData::deletionStarting(CommandBase* command)
{
    deletionStartingNotification->notify(command != nullptr);
}

void CommandUIData::commitVisible(bool value)
{
    commitVisibleNotification->notify(value);
}

void CommandUIData::commitEnabled(bool value)
{
    commitEnabledNotification->notify(value);
}

} // namespace Kv
