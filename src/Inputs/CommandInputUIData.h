#pragma once

#include "Common/Export.h"
#include "Common/Notification.h"
#include "Common/StateChangeNotifyUtil.h"

#include <cstdint>
#include <memory>
#include <tuple>
#include <vector>

namespace Kv {

class CommandInputBase;
class CommandInputUIData;

using CompanionClassFactoryForCommandInputUIData = CompanionClassFactoryFor<CommandInputUIData>;

/// The channel through which model code talks to the control that shows one input. It keeps no
/// lasting state: make one for the input, call a setter and let it go; the user interface's
/// companions receive its notifications while it lives, so a setter takes effect during the call.
/// Queries fire a notification whose payload the companions fill in; without companions setters
/// change nothing visible and queries answer their defaults.
///
/// The input must outlive the object; the object does not keep it alive.
class KV_API CommandInputUIData : public ScNotifier {
public:
    /// Values shared with the user-interface library; this library only passes them on.
    enum EPresentationStyle : std::int32_t { eDefaultPresentation = 1, eCompactPresentation = 2 };
    enum EToolbarFrameworkState : std::int32_t {};
    enum EInputControlVisibilityBehaviour : std::int32_t { eVisibilityFollowsHandle = 2 };

    using ColorChange = std::tuple<EToolbarFrameworkState, int, int, int, int>;
    using ColorListChange = std::tuple<EToolbarFrameworkState, std::tuple<std::vector<int>, std::uint32_t>>;

    /// Post-created, so that its companions exist.
    static std::unique_ptr<CommandInputUIData> make(CommandInputBase* input);
    explicit CommandInputUIData(CommandInputBase* input);
    /// Shares every notification of the other object and copies its values.
    CommandInputUIData(const CommandInputUIData& other);
    CommandInputUIData& operator=(const CommandInputUIData&) = delete;
    ~CommandInputUIData() override;

    /// Runs the post-creation step once the object exists.
    void createCompanion() { postCreation(); }

    CommandInputBase* getCommandInput() const { return m_input; }

    /// Notifies also for an equal value.
    void presentationStyle(EPresentationStyle style);
    /// What the companions answer; style 1 without them.
    EPresentationStyle presentationStyle();
    /// Whether the control has focus; false without companions.
    bool focus();

    /// The companions' answer replaces the four values; they stay as they are without companions.
    void forcedBackgroundColor(EToolbarFrameworkState state, int& first, int& second, int& third, int& fourth);
    void addForcedBackgroundColor(EToolbarFrameworkState state, int first, int second, int third, int fourth);
    /// The colour's bytes, most significant first.
    void addForcedBackgroundColor(EToolbarFrameworkState state, std::uint32_t color);
    void addForcedBackgroundColor(EToolbarFrameworkState state,
                                  const std::tuple<std::vector<int>, std::uint32_t>& list);
    void addForcedBorderColor(EToolbarFrameworkState state, int first, int second, int third, int fourth);
    void addForcedBorderColor(EToolbarFrameworkState state, std::uint32_t color);
    void addForcedBorderColor(EToolbarFrameworkState state, const std::tuple<std::vector<int>, std::uint32_t>& list);
    void addForcedTextColor(EToolbarFrameworkState state, int first, int second, int third, int fourth);
    void addForcedTextColor(EToolbarFrameworkState state, std::uint32_t color);
    void addForcedTextColor(EToolbarFrameworkState state, const std::tuple<std::vector<int>, std::uint32_t>& list);

    void setInputControlVisiblity(bool visible, EInputControlVisibilityBehaviour behaviour);
    EInputControlVisibilityBehaviour getInputControlVisibleBehaviour() const { return m_visibilityBehaviour; }
    bool inputControlVisible() const { return m_inputControlVisible; }
    void setInputCtrlActive(bool active) { m_inputControlActive.set(active); }
    bool inputControlActive() const { return m_inputControlActive; }
    void setDontShowInCommandDialog();

    /// Negative and equal values change nothing.
    void tabOrder(int order);
    int tabOrder() const { return m_tabOrder; }

    const std::shared_ptr<Notification<EPresentationStyle>>& presentationStyleNotification() const
    {
        return m_presentationStyle.notification();
    }
    const std::shared_ptr<Notification<bool>>& inputControlVisibleNotification() const
    {
        return m_inputControlVisible.notification();
    }
    const std::shared_ptr<Notification<bool>>& inputControlActiveNotification() const
    {
        return m_inputControlActive.notification();
    }
    const std::shared_ptr<Notification<int>>& tabOrderNotification() const { return m_tabOrder.notification(); }

    NotificationField<ColorChange> forcedBackgroundColorNotification;
    NotificationField<ColorListChange> forcedBackgroundColorListNotification;
    NotificationField<ColorChange> forcedBorderColorNotification;
    NotificationField<ColorListChange> forcedBorderColorListNotification;
    NotificationField<ColorChange> forcedTextColorNotification;
    NotificationField<ColorListChange> forcedTextColorListNotification;
    NotificationField<ColorChange&> forcedBackgroundColorQueryNotification;
    NotificationField<EPresentationStyle&> presentationStyleQueryNotification;
    NotificationField<bool&> focusQueryNotification;
    NotificationField<bool> showInCommandDialogNotification;

private:
    CommandInputBase* m_input;
    NotifiedValue<EPresentationStyle> m_presentationStyle;
    NotifiedValue<bool> m_inputControlVisible;
    EInputControlVisibilityBehaviour m_visibilityBehaviour{};
    NotifiedValue<bool> m_inputControlActive;
    NotifiedValue<int> m_tabOrder;
};

} // namespace Kv
