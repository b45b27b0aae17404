#include "Inputs/Groups/CommandInputGroupUIData.h"

#include "Common/CompanionClassFactoryImpl.h"

KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::CommandInputGroupUIData);

namespace Kv {

CommandInputGroupUIData::CommandInputGroupUIData(CommandInputBase* input)
    : CommandInputUIData(input)
    , toolbarButtonsNotification(std::make_shared<Notification<const std::vector<ToolbarButton>&>>())
    , m_groupPresentationStyle(eDefaultGroupPresentation, std::make_shared<Notification<EGroupPresentationStyleDI>>(),
                               this)
    , m_showMoreCommand(false, std::make_shared<Notification<bool>>(), this)
    , m_groupIconAlignRight(true, std::make_shared<Notification<bool>>(), this)
    , m_groupIconStandalone(false, std::make_shared<Notification<bool>>(), this)
{
    queueCompanionCreation<CommandInputGroupUIData>();
}

CommandInputGroupUIData::CommandInputGroupUIData(const CommandInputGroupUIData& other) = default;

CommandInputGroupUIData::~CommandInputGroupUIData() = default;

std::unique_ptr<CommandInputGroupUIData> CommandInputGroupUIData::make(CommandInputBase* input)
{
    auto uiData = std::make_unique<CommandInputGroupUIData>(input);
    uiData->postCreation();
    return uiData;
}

} // namespace Kv
