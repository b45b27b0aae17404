/*
 * Keeps a group header's display settings as values that notify on change, and hands toolbar
 * button texts to the group before telling listeners of the buttons.
 */
#include "Inputs/Groups/CommandInputGroupUIData.h"

#include "Common/CompanionClassFactoryImpl.h"
#include "Inputs/Groups/CommandInputGroup.h"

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

// The other constructor's body does not run for a copy, so this class queues no companion creation
// here.
CommandInputGroupUIData::CommandInputGroupUIData(const CommandInputGroupUIData& other) = default;

CommandInputGroupUIData::~CommandInputGroupUIData()
{
    // Its companions go first, while the data is whole: one may read it as it goes.
    releaseCompanions();
}

std::unique_ptr<CommandInputGroupUIData> CommandInputGroupUIData::make(CommandInputBase* input)
{
    auto uiData = std::make_unique<CommandInputGroupUIData>(input);
    uiData->postCreation();
    return uiData;
}

// Two buttons give the group six texts in two calls; the flag reaches only the listeners.
void CommandInputGroupUIData::addButtonToGroupToolbar(const std::vector<ToolbarButton>& buttons)
{
    // The input outlives its UI data.
    if (auto* group = dynamic_cast<CommandInputGroup*>(getCommandInput()))
        for (const ToolbarButton& button : buttons)
            group->addToolbarButtonTexts({std::get<0>(button), std::get<1>(button), std::get<2>(button)});
    // Comes last, so that listeners find the texts already handed over; it also fires for an empty
    // list or an input that is no group.
    toolbarButtonsNotification->notify(buttons);
}

} // namespace Kv
