#include "Inputs/Groups/CommandInputGroupUIData.h"

#include "Common/CompanionClassFactoryImpl.h"

KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::CommandInputGroupUIData);

namespace Kv {

CommandInputGroupUIData::CommandInputGroupUIData(CommandInputBase* input)
    : CommandInputUIData(input)
    , m_groupPresentationStyle(eDefaultGroupPresentation, this)
    , m_showMoreCommand(false, this)
    , m_groupIconAlignRight(true, this)
    , m_groupIconStandalone(false, this)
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
