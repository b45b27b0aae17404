/*
 * Declares the channel through which a command drives its dialog, cursor, prompts and manipulators
 * without knowing the user interface. A call on an operation becomes a notification, and the
 * companions made for this object subscribe to those notifications and do the work. Values travel
 * outwards by value for most setters, while queries pass a reference that comes back with the
 * answer. The object keeps only a pointer to its command, so a value set earlier can be read back
 * only if a companion remembers it.
 */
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
    // Bundles the two arguments of setCursor, since a notification carries one value. Inside this
    // class the plain name means this struct, so the resource itself has to be written
    // Kr::CursorResource.
    struct CursorResource {
        Kr::CursorResource* cursor = nullptr;
        bool flag = false;
    };
    // Carries both flags of enableUserHint in one notification.
    struct UserHint {
        bool first = false;
        bool second = false;
    };
    using DialogCategory = std::tuple<Kr::UniqueString*, Kr::Size2, Kr::Size2, int>;

    /// Post-creates itself, so its companions exist when the constructor returns.
    explicit CommandUIData(CommandBase* command);
    ~CommandUIData() override;
    // Not copyable: a copy would share the notifications, and so the subscribers, of another
    // command's object.
    CommandUIData(const CommandUIData&) = delete;
    CommandUIData& operator=(const CommandUIData&) = delete;

    /// Null once destruction has begun.
    CommandBase* command() const { return m_command; }

    void setCursor(Kr::CursorResource* cursor, bool flag);
    Kr::CursorResource* getCursor();
    void enableUserHint(bool first, bool second);
    void setOverlayedPromptHint(const std::wstring& text);
    void removeOverlayedPromptHint(const std::wstring& text);
    // The arguments line up with the elements of DialogCategory: category, size, otherSize,
    // number. Both sizes have the same type, so the compiler does not catch them being swapped.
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
    // Setter and query share a name and differ only in the argument: usesCommandDialog(true)
    // announces a value, usesCommandDialog() asks for one. Each has its own notification, the
    // query's being marked by Query in its name.
    void usesCommandDialog(bool value);
    bool usesCommandDialog();
    void showCommandDialogOnBegin(bool value);
    // A setter in spite of its name: it returns nothing and has no query beside it.
    void isActiveManipulatorUsed(bool value);
    void isActiveManipulatorRequired(bool value);
    bool isActiveManipulatorRequired();
    void disableAllManipulators(bool value);
    // Here the query stands before the setter; the overload without an argument is the one that
    // asks.
    bool allowActivateNextManipulator();
    void allowActivateNextManipulator(bool value);
    // This and unsilentPrompt have a single notification between them, silentPromptNotification,
    // whose bool is all a subscriber has to tell them apart.
    void silentPrompt();
    void unsilentPrompt();
    /// Notifies true, or false for a null command.
    void deletionStarting(CommandBase* command);
    void commitVisible(bool value);
    void commitEnabled(bool value);

    // The notifications, in the order of the operations above.
    std::shared_ptr<Notification<CursorResource>> setCursorNotification;
    // The reference to a pointer lets a subscriber replace the pointer itself. The notifications
    // are held by shared pointers, so code that fires one can keep a local copy alive during the
    // call, as Command::execute does with its status notification.
    std::shared_ptr<Notification<Kr::CursorResource*&>> getCursorNotification;
    std::shared_ptr<Notification<UserHint>> enableUserHintNotification;
    std::shared_ptr<Notification<std::wstring>> setOverlayedPromptHintNotification;
    std::shared_ptr<Notification<std::wstring>> removeOverlayedPromptHintNotification;
    // The tuple is passed by mutable reference although the operation is a setter, so subscribers
    // see the same object one after another and a change by one is visible to the next.
    std::shared_ptr<Notification<DialogCategory&>> setCmdDialogCategoryNotification;
    std::shared_ptr<Notification<Kr::Size2&>> cmdDialogCategorySizeNotification;
    std::shared_ptr<Notification<bool>> setCmdDlgOkCancelStyleNotification;
    std::shared_ptr<Notification<std::wstring>> setCmdDlgCloseTextNotification;
    std::shared_ptr<Notification<std::wstring>> setCmdDlgOkTextNotification;
    std::shared_ptr<Notification<bool>> setCmdDlgFullWidthStyleNotification;
    std::shared_ptr<Notification<bool>> adjustHeightOnScreenBottomNotification;
    std::shared_ptr<Notification<bool>> showCmdDialogNotification;
    std::shared_ptr<Notification<bool>> setCmdDialogVisibilityNotification;
    std::shared_ptr<Notification<bool>> setCmdDialogExpandedNotification;
    std::shared_ptr<Notification<std::wstring>> cmdDlgDisplayNameNotification;
    std::shared_ptr<Notification<std::wstring>> updatePanelTitleNotification;
    std::shared_ptr<Notification<Kr::Size2>> resizeCmdDialogNotification;
    // Subscribers write into the same bool. If one writes true and a later one writes false, the
    // query answers false; a subscriber with nothing to say should leave it untouched.
    std::shared_ptr<Notification<bool&>> isCmdDlgShownNotification;
    std::shared_ptr<Notification<bool>> destroyFooterTipsNotification;
    std::shared_ptr<Notification<int&>> cmdDialogWidthNotification;
    std::shared_ptr<Notification<Kr::Rect2&>> cmdDialogRegionNotification;
    std::shared_ptr<Notification<bool&>> isCmdDialogVisibleNotification;
    std::shared_ptr<Notification<bool&>> hasCmdDialogNotification;
    // The operation takes no argument, so the bool is only a payload for the notification type.
    std::shared_ptr<Notification<bool>> cmdDlgNameValueResizeNotification;
    std::shared_ptr<Notification<Kr::Rect2&>> cmdDlgOKButtonRectNotification;
    std::shared_ptr<Notification<std::uint64_t&>> cmdDlgInputsSizeNotification;
    std::shared_ptr<Notification<bool>> usesCommandDialogNotification;
    // A subscriber that wants to answer must attach here, as the plain
    // usesCommandDialogNotification passes its bool by value and cannot return anything.
    std::shared_ptr<Notification<bool&>> usesCommandDialogQueryNotification;
    std::shared_ptr<Notification<bool>> showCommandDialogOnBeginNotification;
    std::shared_ptr<Notification<bool>> isActiveManipulatorUsedNotification;
    std::shared_ptr<Notification<bool>> isActiveManipulatorRequiredNotification;
    std::shared_ptr<Notification<bool&>> isActiveManipulatorRequiredQueryNotification;
    std::shared_ptr<Notification<bool>> disableAllManipulatorsNotification;
    std::shared_ptr<Notification<bool&>> allowActivateNextManipulatorQueryNotification;
    std::shared_ptr<Notification<bool>> allowActivateNextManipulatorNotification;
    std::shared_ptr<Notification<bool>> silentPromptNotification;
    std::shared_ptr<Notification<bool>> deletionStartingNotification;
    std::shared_ptr<Notification<bool>> commitVisibleNotification;
    std::shared_ptr<Notification<bool>> commitEnabledNotification;

private:
    // A plain pointer back to the owning command, which is not kept alive by it. Companions that
    // may run during teardown have to test command() for null.
    CommandBase* m_command;
};

} // namespace Kv
