#include "Inputs/ToolProperties/ToolPropertiesCommandInputUIData.h"

#include "Common/CompanionClassFactoryImpl.h"
#include "Foundation/Text/StringTable.h"
#include "Inputs/FreeingNotice.h"
#include "Inputs/ToolProperties/ToolPropertiesCommandInput.h"

KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::ToolPropertiesCommandInputUIData);

namespace Kv {

namespace {

std::wstring emptyLocalizedText()
{
    return Kr::StringTable::getLocalizedString("KvRaveriVozu", std::string(), std::string(), false);
}

ToolPropertiesCommandInput* panelOf(CommandInputBase* input)
{
    return input && input->isSameOrDerivedFrom(ToolPropertiesCommandInput::interfaceId())
             ? static_cast<ToolPropertiesCommandInput*>(input)
             : nullptr;
}

} // namespace

std::unique_ptr<ToolPropertiesCommandInputUIData> ToolPropertiesCommandInputUIData::make(CommandInputBase* input)
{
    std::unique_ptr<ToolPropertiesCommandInputUIData> data(new ToolPropertiesCommandInputUIData(input));
    data->postCreation();
    return data;
}

std::unique_ptr<ToolPropertiesCommandInputUIData> ToolPropertiesCommandInputUIData::make(
    CommandInputBase* input, const std::wstring& id, const std::wstring& panelName, std::wstring closeButtonText,
    TipsAndTricksInfo* tipsAndTricks, Kr::Size2 defaultSize, Kr::Size2 minimumSize, bool handleFocusMove,
    bool handleFocusMoveRowColumnWise, int maximumHeightLimit, bool maxHeightLimitCap)
{
    std::unique_ptr<ToolPropertiesCommandInputUIData> data(new ToolPropertiesCommandInputUIData(input));
    data->m_id = id;
    data->m_panelName = panelName;
    data->m_closeButtonText = std::move(closeButtonText);
    data->m_tipsAndTricks = tipsAndTricks;
    data->m_defaultSize = defaultSize;
    data->m_minimumSize = minimumSize;
    data->m_handleFocusMove = handleFocusMove;
    data->m_handleFocusMoveRowColumnWise = handleFocusMoveRowColumnWise;
    data->m_maximumHeightLimit = maximumHeightLimit;
    data->m_maxHeightLimitCap = maxHeightLimitCap;
    data->postCreation();
    return data;
}

ToolPropertiesCommandInputUIData::ToolPropertiesCommandInputUIData(CommandInputBase* input)
    : CommandInputUIData(input)
    , m_panel(panelOf(input))
    , m_panelCommandName(emptyLocalizedText(), commandNameNotification, this)
    , m_panelCloseText(emptyLocalizedText(), closeTextNotification, this)
    , m_absolutePosition(Kr::Point2(), positionNotification, this)
    , m_panelTitle(emptyLocalizedText(), titleNotification, this)
{
    queueCompanionCreation<ToolPropertiesCommandInputUIData>();
}

ToolPropertiesCommandInputUIData::~ToolPropertiesCommandInputUIData()
{
    tellDestroyingAsFreed(*this);
    // Its companions go once they heard the goodbye, while the data is whole: one may read it as it goes.
    releaseCompanions();
}

void ToolPropertiesCommandInputUIData::setPanelPositionWithOffset(Kr::Point2 position)
{
    Kr::Point2 copy = position;
    positionWithOffsetNotification->notify(copy);
}

} // namespace Kv
