#pragma once

#include "Common/Export.h"
#include "Common/Notification.h"
#include "Common/StateChangeNotifyUtil.h"
#include "Geometry/Types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <tuple>

namespace Kr {
class CursorResource;
class UniqueString;
} // namespace Kr

namespace Kv {

class CommandBase;
class CommandUIData;

using CompanionClassFactoryForCommandUIData = CompanionClassFactoryFor<CommandUIData>;

/// The user-interface side of one command, owned by the command. Every operation but `command`
/// fires one notification, which the user interface's companion carries out. Setters pass their
/// value; queries hand a reference with a default that subscribers may overwrite, and answer what
/// the last one left. Without a companion setters do nothing and queries answer their defaults;
/// nothing is stored here.
class KV_API CommandUIData : public ScNotifier {
public:
    struct CursorResource {
        Kr::CursorResource* cursor = nullptr;
        bool flag = false;
    };
    struct UserHint {
        bool first = false;
        bool second = false;
    };
    using DialogCategory = std::tuple<Kr::UniqueString*, Kr::Size2, Kr::Size2, int>;

    /// Post-creates itself, so its companions exist when the constructor returns.
    explicit CommandUIData(CommandBase* command);
    ~CommandUIData() override;
    CommandUIData(const CommandUIData&) = delete;
    CommandUIData& operator=(const CommandUIData&) = delete;

    /// Null once destruction has begun.
    CommandBase* command() const { return m_command; }

    void setCursor(Kr::CursorResource* cursor, bool flag);
    Kr::CursorResource* getCursor();
    void enableUserHint(bool first, bool second);
    void setOverlayedPromptHint(const std::wstring& text);
    void removeOverlayedPromptHint(const std::wstring& text);
    void setCmdDialogCategory(Kr::UniqueString* category, const Kr::Size2& size, const Kr::Size2& otherSize,
                              int number);
    Kr::Size2 cmdDialogCategorySize();
    void setCmdDlgOkCancelStyle(bool value);
    void setCmdDlgCloseText(const std::wstring& text);
    void setCmdDlgOkText(const std::wstring& text);
    void setCmdDlgFullWidthStyle(bool value);
    void adjustHeightOnScreenBottom(bool value);
    void showCmdDialog(bool value);
    void setCmdDialogVisibility(bool value);
    void setCmdDialogExpanded(bool value);
    void cmdDlgDisplayName(const std::wstring& text);
    void updatePanelTitle(const std::wstring& text);
    void resizeCmdDialog(const Kr::Size2& size);
    bool isCmdDlgShown();
    void destroyFooterTips(bool value);
    int cmdDialogWidth();
    Kr::Rect2 cmdDialogRegion();
    bool isCmdDialogVisible();
    bool hasCmdDialog();
    void cmdDlgNameValueResize();
    Kr::Rect2 cmdDlgOKButtonRect();
    std::uint64_t cmdDlgInputsSize();
    void usesCommandDialog(bool value);
    bool usesCommandDialog();
    void showCommandDialogOnBegin(bool value);
    void isActiveManipulatorUsed(bool value);
    void isActiveManipulatorRequired(bool value);
    bool isActiveManipulatorRequired();
    void disableAllManipulators(bool value);
    bool allowActivateNextManipulator();
    void allowActivateNextManipulator(bool value);
    void silentPrompt();
    void unsilentPrompt();
    /// Notifies true, or false for a null command.
    void deletionStarting(CommandBase* command);
    void commitVisible(bool value);
    void commitEnabled(bool value);

    // The notifications, in the order of the operations above.
    NotificationField<CursorResource> setCursorNotification;
    NotificationField<Kr::CursorResource*&> getCursorNotification;
    NotificationField<UserHint> enableUserHintNotification;
    NotificationField<std::wstring> setOverlayedPromptHintNotification;
    NotificationField<std::wstring> removeOverlayedPromptHintNotification;
    NotificationField<DialogCategory&> setCmdDialogCategoryNotification;
    NotificationField<Kr::Size2&> cmdDialogCategorySizeNotification;
    NotificationField<bool> setCmdDlgOkCancelStyleNotification;
    NotificationField<std::wstring> setCmdDlgCloseTextNotification;
    NotificationField<std::wstring> setCmdDlgOkTextNotification;
    NotificationField<bool> setCmdDlgFullWidthStyleNotification;
    NotificationField<bool> adjustHeightOnScreenBottomNotification;
    NotificationField<bool> showCmdDialogNotification;
    NotificationField<bool> setCmdDialogVisibilityNotification;
    NotificationField<bool> setCmdDialogExpandedNotification;
    NotificationField<std::wstring> cmdDlgDisplayNameNotification;
    NotificationField<std::wstring> updatePanelTitleNotification;
    NotificationField<Kr::Size2> resizeCmdDialogNotification;
    NotificationField<bool&> isCmdDlgShownNotification;
    NotificationField<bool> destroyFooterTipsNotification;
    NotificationField<int&> cmdDialogWidthNotification;
    NotificationField<Kr::Rect2&> cmdDialogRegionNotification;
    NotificationField<bool&> isCmdDialogVisibleNotification;
    NotificationField<bool&> hasCmdDialogNotification;
    NotificationField<bool> cmdDlgNameValueResizeNotification;
    NotificationField<Kr::Rect2&> cmdDlgOKButtonRectNotification;
    NotificationField<std::uint64_t&> cmdDlgInputsSizeNotification;
    NotificationField<bool> usesCommandDialogNotification;
    NotificationField<bool&> usesCommandDialogQueryNotification;
    NotificationField<bool> showCommandDialogOnBeginNotification;
    NotificationField<bool> isActiveManipulatorUsedNotification;
    NotificationField<bool> isActiveManipulatorRequiredNotification;
    NotificationField<bool&> isActiveManipulatorRequiredQueryNotification;
    NotificationField<bool> disableAllManipulatorsNotification;
    NotificationField<bool&> allowActivateNextManipulatorQueryNotification;
    NotificationField<bool> allowActivateNextManipulatorNotification;
    NotificationField<bool> silentPromptNotification;
    NotificationField<bool> deletionStartingNotification;
    NotificationField<bool> commitVisibleNotification;
    NotificationField<bool> commitEnabledNotification;

private:
    CommandBase* m_command;
};

} // namespace Kv
