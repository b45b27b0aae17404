#pragma once

#include "Common/Export.h"
#include "Common/Notification.h"
#include "Inputs/CommandInputUIData.h"

#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace Kv {

class CommandInputGroupUIData;
using CompanionClassFactoryForCommandInputGroupUIData = CompanionClassFactoryFor<CommandInputGroupUIData>;

/// How a group's header is shown: presentation style, the "more" entry, where the group icon sits,
/// and extra toolbar buttons. The values are the user interface's; this library only passes them.
class KV_API CommandInputGroupUIData : public CommandInputUIData {
public:
    enum EGroupPresentationStyleDI : std::int32_t { eDefaultGroupPresentation = 0 };
    /// (first text, second text, third text, flag) of one toolbar button.
    using ToolbarButton = std::tuple<std::wstring, std::wstring, std::wstring, bool>;

    /// Post-created, so that its companions exist.
    static std::unique_ptr<CommandInputGroupUIData> make(CommandInputBase* input);
    explicit CommandInputGroupUIData(CommandInputBase* input);
    /// Copies the values and shares the notifications.
    CommandInputGroupUIData(const CommandInputGroupUIData& other);
    ~CommandInputGroupUIData() override;

    EGroupPresentationStyleDI groupPresentationStyle() const { return m_groupPresentationStyle; }
    void groupPresentationStyle(EGroupPresentationStyleDI style) { m_groupPresentationStyle.change(style); }
    bool showMoreCommand() const { return m_showMoreCommand; }
    void showMoreCommand(bool value) { m_showMoreCommand.change(value); }
    bool groupIconAlignRight() const { return m_groupIconAlignRight; }
    void groupIconAlignRight(bool value) { m_groupIconAlignRight.change(value); }
    bool groupIconStandalone() const { return m_groupIconStandalone; }
    void groupIconStandalone(bool value) { m_groupIconStandalone.change(value); }
    /// Fires `toolbarButtonsNotification`. The UI data keeps nothing; the input, when it is a group,
    /// learns the buttons' texts, so that a replayed press of one is known as offered.
    void addButtonToGroupToolbar(const std::vector<ToolbarButton>& buttons);

    const std::shared_ptr<Notification<EGroupPresentationStyleDI>>& groupPresentationStyleNotification() const
    {
        return m_groupPresentationStyle.notification();
    }
    const std::shared_ptr<Notification<bool>>& showMoreCommandNotification() const
    {
        return m_showMoreCommand.notification();
    }
    const std::shared_ptr<Notification<bool>>& groupIconAlignRightNotification() const
    {
        return m_groupIconAlignRight.notification();
    }
    const std::shared_ptr<Notification<bool>>& groupIconStandaloneNotification() const
    {
        return m_groupIconStandalone.notification();
    }

    NotificationField<const std::vector<ToolbarButton>&> toolbarButtonsNotification;

private:
    NotifiedValue<EGroupPresentationStyleDI> m_groupPresentationStyle;
    NotifiedValue<bool> m_showMoreCommand;
    NotifiedValue<bool> m_groupIconAlignRight;
    NotifiedValue<bool> m_groupIconStandalone;
};

} // namespace Kv
