/*
 * Keeps a `OneDGridData` value in step with a one-direction grid handle and ties the handle's life
 * to the input's. The handle is made inside an interactive command from the descriptions kept by
 * the constructor. Begin, end, enable and disable are passed on to each grid handle, and each move
 * of the handle copies its grid into the value. `gridManipulators` looks at existing handles only,
 * so a method that needs them must have them made first.
 */
#include "Inputs/Values/OneDGridCommandInput.h"

#include "Common/CompanionClassFactoryImpl.h"
#include "Inputs/CommandInputSet.h"
#include "Inputs/Values/ManipulatorDragSink.h"
#include "Inputs/Values/ValueInputHandles.h"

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
    return input->postCreation() ? input : nullptr;
}

// Keeps the order of the existing handles and leaves out those that `asOneDGrid` does not
// recognize. Before any handle is made the result is empty.
std::vector<OneDGridManipulator*> OneDGridCommandInput::gridManipulators() const
{
    std::vector<OneDGridManipulator*> grids;
    for (Manipulator* manipulator : getExistingManipulators())
        if (OneDGridManipulator* grid = ValueInputHandles::get().asOneDGrid(manipulator))
            grids.push_back(grid);
    return grids;
}

std::vector<CommandInputBase*> OneDGridCommandInput::childCommandInputs()
{
    // Called for its effect: it makes the handles when there are none, which the loop below would
    // not do.
    getManipulators();
    std::vector<CommandInputBase*> inputs;
    for (OneDGridManipulator* grid : gridManipulators())
        ValueInputHandles::get().childCommandInputs(*grid, inputs);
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
    if (Manipulator* grid = ValueInputHandles::get().makeOneDGrid(*command, m_distanceInfo, m_countInfo,
                                                                  m_directionTypeInfo, m_groupInfo, m_withSeparator))
        manipulators.push_back(grid);
}

void OneDGridCommandInput::onBegin()
{
    // Makes the handles first; otherwise the loop would find nothing to begin.
    beginUsingManipulator(true);
    for (OneDGridManipulator* grid : gridManipulators())
        ValueInputHandles::get().begin(*grid);
}

void OneDGridCommandInput::onEnd()
{
    // Each grid must end before `endUsingManipulator` destroys the handles it is reached through.
    for (OneDGridManipulator* grid : gridManipulators())
        ValueInputHandles::get().end(*grid);
    endUsingManipulator();
}

void OneDGridCommandInput::onEnabled()
{
    UsesManipulator::onEnabled(true);
    for (OneDGridManipulator* grid : gridManipulators())
        ValueInputHandles::get().enable(*grid);
}

void OneDGridCommandInput::onDisabled()
{
    UsesManipulator::onDisabled();
    for (OneDGridManipulator* grid : gridManipulators())
        ValueInputHandles::get().disable(*grid);
}

void OneDGridCommandInput::showByCount(OneDGridManipulator& handle)
{
    const ValueInputHandles& kinds = ValueInputHandles::get();
    // A count of 1 hides the handle and a count of 2 shows it. Visibility is written just when it
    // differs from what is wanted.
    const bool wanted = kinds.gridData(handle).countParam().value() >= 2;
    if (kinds.visible(handle) != wanted)
        kinds.visible(handle, wanted, false);
}

void OneDGridCommandInput::onManipulatorEventSink(ManipulatorEvent* event)
{
    // The beginning and the end of a drag open and close one change bracket, so the moves between
    // them belong to a single change.
    ManipulatorDragSink::follow(
        event, [this] { beginChange(); },
        [this](Manipulator& handle) {
            OneDGridManipulator* grid = ValueInputHandles::get().asOneDGrid(&handle);
            if (!grid)
                return;
            // Stored the unforced way, so a move that leaves the grid equal changes nothing.
            value(ValueInputHandles::get().gridData(*grid), false);
            showByCount(*grid);
        },
        [this] { endChange(); });
}

} // namespace Kv
