#pragma once

#include "Common/CompanionClassFactory.h"
#include "Common/Export.h"
#include "Common/Notification.h"
#include "Geometry/Types.h"
#include "Inputs/CommandInputUIData.h"

#include <memory>
#include <string>

namespace Kv {

class TipsAndTricksInfo;
class ToolPropertiesCommandInput;
class ToolPropertiesCommandInputUIData;

using CompanionClassFactoryForToolPropertiesCommandInputUIData =
    CompanionClassFactoryFor<ToolPropertiesCommandInputUIData>;

/// The presentation settings of the floating panel of a tool-properties input: fixed settings
/// given at `make`, and notified ones that the owner changes while the panel lives. Nothing in
/// this library reads them back.
class KV_API ToolPropertiesCommandInputUIData : public CommandInputUIData {
public:
    static std::unique_ptr<ToolPropertiesCommandInputUIData> make(CommandInputBase* input);
    static std::unique_ptr<ToolPropertiesCommandInputUIData>
    make(CommandInputBase* input, const std::wstring& id, const std::wstring& panelName, std::wstring closeButtonText,
         TipsAndTricksInfo* tipsAndTricks, Kr::Size2 defaultSize, Kr::Size2 minimumSize, bool handleFocusMove,
         bool handleFocusMoveRowColumnWise, int maximumHeightLimit, bool maxHeightLimitCap);
    ~ToolPropertiesCommandInputUIData() override;

    /// Null when the input is not a tool-properties panel.
    ToolPropertiesCommandInput* ownerPanel() const { return m_panel; }
    const std::wstring& getId() const { return m_id; }
    const std::wstring& getPanelName() const { return m_panelName; }
    std::wstring closeButtonText() const { return m_closeButtonText; }
    TipsAndTricksInfo* getTipsAndTricksInfo() const { return m_tipsAndTricks; }
    Kr::Size2 getDefaultSize() const { return m_defaultSize; }
    Kr::Size2 getMimimumSize() const { return m_minimumSize; }
    bool getHandleFocusMove() const { return m_handleFocusMove; }
    bool getHandleFocusMoveRowColumnWise() const { return m_handleFocusMoveRowColumnWise; }
    int getMaximumHeightLimit() const { return m_maximumHeightLimit; }
    bool getMaxHeightLimitCap() const { return m_maxHeightLimitCap; }

    /// These notify also when the value is unchanged.
    void setPanelTitle(const std::wstring& title) { m_panelTitle.set(title); }
    void setPanelCloseText(const std::wstring& text) { m_panelCloseText.set(text); }
    void setPanelCommandName(const std::wstring& name) { m_panelCommandName.set(name); }
    void setAbsolutePosition(Kr::Point2 position, bool) { m_absolutePosition.set(position); }
    /// Stores nothing; subscribers get a copy of the point, and what they change in it is dropped.
    void setPanelPositionWithOffset(Kr::Point2 position);

    const std::wstring& panelTitle() const { return m_panelTitle; }
    const std::wstring& panelCloseText() const { return m_panelCloseText; }
    const std::wstring& panelCommandName() const { return m_panelCommandName; }
    Kr::Point2 absolutePosition() const { return m_absolutePosition; }

    const NotificationField<std::wstring> commandNameNotification;
    const NotificationField<std::wstring> closeTextNotification;
    const NotificationField<std::wstring> titleNotification;
    const NotificationField<Kr::Point2> positionNotification;
    const NotificationField<Kr::Point2&> positionWithOffsetNotification;

protected:
    explicit ToolPropertiesCommandInputUIData(CommandInputBase* input);

private:
    ToolPropertiesCommandInput* m_panel;
    std::wstring m_id;
    std::wstring m_panelName;
    std::wstring m_closeButtonText;
    TipsAndTricksInfo* m_tipsAndTricks = nullptr;
    Kr::Size2 m_defaultSize;
    Kr::Size2 m_minimumSize;
    bool m_handleFocusMove = false;
    bool m_handleFocusMoveRowColumnWise = false;
    int m_maximumHeightLimit = 0;
    bool m_maxHeightLimitCap = false;
    NotifiedValue<std::wstring> m_panelCommandName;
    NotifiedValue<std::wstring> m_panelCloseText;
    NotifiedValue<Kr::Point2> m_absolutePosition;
    NotifiedValue<std::wstring> m_panelTitle;
};

} // namespace Kv
