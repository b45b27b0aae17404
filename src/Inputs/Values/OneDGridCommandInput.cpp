#include "Inputs/Values/OneDGridCommandInput.h"

#include "Common/CompanionClassFactoryImpl.h"
#include "Inputs/CommandInputSet.h"
#include "Inputs/Values/ManipulatorDragSink.h"
#include "Manipulators/Patterns/OneDGridManipulator.h"

KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::OneDGridCommandInput);

namespace Kv {

template class CommandInput<OneDGridData>;

OneDGridCommandInput::OneDGridCommandInput(CommandInputSet* set, std::uint8_t id, Info* info, Info* distanceInfo,
                                           Info* countInfo, Info* directionTypeInfo, Info* groupInfo,
                                           bool withSeparator)
    : CommandInput<OneDGridData>(set, id, info)
    , m_countInfo(countInfo)
    , m_distanceInfo(distanceInfo)
    , m_directionTypeInfo(directionTypeInfo)
    , m_groupInfo(groupInfo)
    , m_withSeparator(withSeparator)
{
    queueCompanionCreation<OneDGridCommandInput>();
}

OneDGridCommandInput::~OneDGridCommandInput() = default;

OneDGridCommandInput* OneDGridCommandInput::make(CommandInputSet* set, std::uint8_t id, Info* info, Info* distanceInfo,
                                                 Info* countInfo, Info* directionTypeInfo, Info* groupInfo,
                                                 bool withSeparator)
{
    auto* input =
        new OneDGridCommandInput(set, id, info, distanceInfo, countInfo, directionTypeInfo, groupInfo, withSeparator);
    input->postCreation();
    return input;
}

std::vector<OneDGridManipulator*> OneDGridCommandInput::gridManipulators() const
{
    std::vector<OneDGridManipulator*> grids;
    for (Manipulator* manipulator : getExistingManipulators())
        if (Kr::queryInterface<DistanceManipulator>(manipulator))
            if (auto* grid = ManipulatorDragSink::handleAs<OneDGridManipulator>(*manipulator))
                grids.push_back(grid);
    return grids;
}

std::vector<CommandInputBase*> OneDGridCommandInput::childCommandInputs()
{
    getManipulators();
    std::vector<CommandInputBase*> inputs;
    for (OneDGridManipulator* grid : gridManipulators())
        grid->childCommandInputs(inputs);
    return inputs;
}

OneDGridManipulator* OneDGridCommandInput::getOneDGridManipulator() const
{
    const auto grids = gridManipulators();
    return grids.empty() ? nullptr : grids.front();
}

void OneDGridCommandInput::createManipulators(std::vector<Manipulator*>& manipulators)
{
    InteractiveCommandBase* command = commandInputSet() ? commandInputSet()->command() : nullptr;
    if (!command)
        return;
    if (auto* grid = OneDGridManipulator::make(command, m_distanceInfo, m_countInfo, m_directionTypeInfo, m_groupInfo,
                                               m_withSeparator))
        manipulators.push_back(grid);
}

void OneDGridCommandInput::onBegin()
{
    beginUsingManipulator(true);
    for (OneDGridManipulator* grid : gridManipulators())
        grid->begin();
}

void OneDGridCommandInput::onEnd()
{
    for (OneDGridManipulator* grid : gridManipulators())
        grid->end();
    endUsingManipulator();
}

void OneDGridCommandInput::onEnabled()
{
    UsesManipulator::onEnabled(true);
    for (OneDGridManipulator* grid : gridManipulators())
        grid->enable();
}

void OneDGridCommandInput::onDisabled()
{
    UsesManipulator::onDisabled();
    for (OneDGridManipulator* grid : gridManipulators())
        grid->disable();
}

void OneDGridCommandInput::showByCount(OneDGridManipulator& handle)
{
    const bool wanted = handle.gridData().countParam().value() >= 2;
    if (handle.visible() != wanted)
        handle.visible(wanted, false);
}

void OneDGridCommandInput::onManipulatorEventSink(ManipulatorEvent* event)
{
    ManipulatorDragSink::follow(
        event, [this] { beginChange(); },
        [this](Manipulator& handle) {
            if (!Kr::queryInterface<DistanceManipulator>(&handle))
                return;
            auto* grid = ManipulatorDragSink::handleAs<OneDGridManipulator>(handle);
            if (!grid)
                return;
            value(grid->gridData(), false);
            showByCount(*grid);
        },
        [this] { endChange(); });
}

} // namespace Kv
