#include "Inputs/CommandInputUIData.h"

#include "Common/CompanionClassFactoryImpl.h"

KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::CommandInputUIData);

namespace Kv {

CommandInputUIData::CommandInputUIData(CommandInputBase* input)
    : m_input(input)
    , m_presentationStyle(eDefaultPresentation, this)
    , m_inputControlVisible(false, this)
    , m_inputControlActive(false, this)
    , m_tabOrder(-1, this)
{
    queueCompanionCreation<CommandInputUIData>();
}

CommandInputUIData::CommandInputUIData(const CommandInputUIData& other) = default;

CommandInputUIData::~CommandInputUIData()
{
    // Its companions go while the data is whole: one may read it as it goes.
    releaseCompanions();
}

std::unique_ptr<CommandInputUIData> CommandInputUIData::make(CommandInputBase* input)
{
    auto uiData = std::make_unique<CommandInputUIData>(input);
    uiData->postCreation();
    return uiData;
}

void CommandInputUIData::presentationStyle(EPresentationStyle style)
{
    m_presentationStyle.set(style);
}

CommandInputUIData::EPresentationStyle CommandInputUIData::presentationStyle()
{
    return ask(presentationStyleQueryNotification, eDefaultPresentation);
}

bool CommandInputUIData::focus()
{
    return ask(focusQueryNotification, false);
}

void CommandInputUIData::forcedBackgroundColor(EToolbarFrameworkState state, int& first, int& second, int& third,
                                               int& fourth)
{
    ColorChange answer{state, first, second, third, fourth};
    forcedBackgroundColorQueryNotification->notify(answer);
    std::tie(std::ignore, first, second, third, fourth) = answer;
}

namespace {

/// The bytes of a packed colour, most significant first.
int byteOf(std::uint32_t color, int fromTop)
{
    return static_cast<int>((color >> (8 * (3 - fromTop))) & 0xFFu);
}

} // namespace

void CommandInputUIData::addForcedBackgroundColor(EToolbarFrameworkState state, int first, int second, int third,
                                                  int fourth)
{
    forcedBackgroundColorNotification->notify({state, first, second, third, fourth});
}

void CommandInputUIData::addForcedBackgroundColor(EToolbarFrameworkState state, std::uint32_t color)
{
    addForcedBackgroundColor(state, byteOf(color, 0), byteOf(color, 1), byteOf(color, 2), byteOf(color, 3));
}

void CommandInputUIData::addForcedBackgroundColor(EToolbarFrameworkState state,
                                                  const std::tuple<std::vector<int>, std::uint32_t>& list)
{
    forcedBackgroundColorListNotification->notify({state, list});
}

void CommandInputUIData::addForcedBorderColor(EToolbarFrameworkState state, int first, int second, int third,
                                              int fourth)
{
    forcedBorderColorNotification->notify({state, first, second, third, fourth});
}

void CommandInputUIData::addForcedBorderColor(EToolbarFrameworkState state, std::uint32_t color)
{
    addForcedBorderColor(state, byteOf(color, 0), byteOf(color, 1), byteOf(color, 2), byteOf(color, 3));
}

void CommandInputUIData::addForcedBorderColor(EToolbarFrameworkState state,
                                              const std::tuple<std::vector<int>, std::uint32_t>& list)
{
    forcedBorderColorListNotification->notify({state, list});
}

void CommandInputUIData::addForcedTextColor(EToolbarFrameworkState state, int first, int second, int third, int fourth)
{
    forcedTextColorNotification->notify({state, first, second, third, fourth});
}

void CommandInputUIData::addForcedTextColor(EToolbarFrameworkState state, std::uint32_t color)
{
    addForcedTextColor(state, byteOf(color, 0), byteOf(color, 1), byteOf(color, 2), byteOf(color, 3));
}

void CommandInputUIData::addForcedTextColor(EToolbarFrameworkState state,
                                            const std::tuple<std::vector<int>, std::uint32_t>& list)
{
    forcedTextColorListNotification->notify({state, list});
}

void CommandInputUIData::setInputControlVisiblity(bool visible, EInputControlVisibilityBehaviour behaviour)
{
    m_visibilityBehaviour = behaviour;
    m_inputControlVisible.set(visible);
}

void CommandInputUIData::setDontShowInCommandDialog()
{
    showInCommandDialogNotification->notify(false);
}

void CommandInputUIData::tabOrder(int order)
{
    if (order < 0 || order == m_tabOrder.get())
        return;
    m_tabOrder.set(order);
}

} // namespace Kv
