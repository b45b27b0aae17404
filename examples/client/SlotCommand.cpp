#include "SlotCommand.h"

#include "HeldInputs.h"
#include "OwnedInfo.h"
#include "Picks.h"

#include "CommandFramework/InteractiveCommand.h"
#include "Inputs/Choices/BoolValueCommandInput.h"
#include "Inputs/Choices/DropDownValueCommandInput.h"
#include "Inputs/CommandInputEvents.h"
#include "Inputs/CommandInputSet.h"
#include "Inputs/Selection/SelectionCommandInput.h"
#include "Inputs/Values/RealValueCommandInput.h"
#include "Manipulators/Linear/LinearManipulator.h"
#include "Sessions/ActiveAssetUtils.h"

#include "Model/Documents/Document.h"
#include "Model/Documents/Entity.h"
#include "Model/Paths/ObjectPath.h"
#include "Model/Selections/Selection.h"
#include "Model/Transactions/Request.h"

namespace MyCommands {

namespace {

class SlotCommand final : public Kv::InteractiveCommand {
public:
    SlotCommand(Kv::CommandDefinition* definition, const Kv::CommandContext* context)
        : Kv::InteractiveCommand(definition, context)
    {
        createCommandInputs();
    }

private:
    std::wstring onCommandTransactionName() const override { return L"Slot"; }

    Kv::CommandInputSet* onCreateCommandInputs() override
    {
        // A listener may destroy an input as it is made or from what a setter tells, or the whole
        // set: the command then holds nothing of what went, and goes on without it.
        Kv::CommandInputSet* inputs = Kv::CommandInputSet::make(this);
        m_plate = Kv::SelectionCommandInput::make(inputs, 0, ownedInfo(L"Plate", L"Plate"));
        setUp(m_plate, [](Kv::SelectionCommandInput& plate) { plate.requiredQuantity(true, 1); });
        // The last argument gives the length its distance handle.
        m_length = Kv::RealValueCommandInput::make(inputs, 1, ownedInfo(L"Length", L"Length"),
                                                   Kv::ActiveAssetUtils::makeLengthUnit(), true);
        setUp(m_length, [](Kv::RealValueCommandInput& length) { length.minimumValue(true, 0.0, false); });
        m_ends = Kv::DropDownValueCommandInput::make(inputs, 2, ownedInfo(L"Ends", L"Ends"));
        setUp(m_ends, [](Kv::DropDownValueCommandInput& ends) {
            // The list owns the items that are marked as needing deletion.
            ends.items({ownedInfo(L"Round", L"Round"), ownedInfo(L"Square", L"Square")});
            ends.value(L"Round");
        });
        m_through = Kv::BoolValueCommandInput::make(inputs, 3, ownedInfo(L"Through", L"Through"));
        setUp(m_through);
        return madeSet(inputs, m_plate, m_length, m_ends, m_through);
    }

    void onCommandInputEventSink(Kv::CommandInputEvent* event) override
    {
        // The handle stands on the picked point and moves up from it.
        if (auto* query = dynamic_cast<Kv::CommandInputManipulatorPlacementQueryEvent*>(event)) {
            auto* placement = dynamic_cast<Kv::LinearManipulatorPlacementData*>(query->getManipulatorPlacementData());
            if (placement && pick()) {
                placement->initialPosition = pick()->hitPoint();
                placement->direction = {0, 0, 1};
                placement->isPlacementDataFetched = true;
            }
        } else if (event->commandInput() == m_plate && pick()) {
            // The framework hid and disabled the length while the plate was missing; the drop-down
            // and the check box do not depend on the selection, and giving them back does no harm.
            // A listener of one of them may destroy any of them, or end the command: the walk keeps
            // each until it is done, skips those destroyed on the way and stops with the command.
            Kv::Lifetime::Walk<Kv::CommandInputBase> walk(*this);
            walk.keep(m_length);
            walk.keep(m_ends);
            walk.keep(m_through);
            walk.tell([](Kv::CommandInputBase* input) {
                input->enable();
                input->show();
            });
        }
    }

    // A listener may destroy an input of the command from inside what the input tells: the command
    // forgets it as it goes and carries on without it.
    void onPreDeleteCommandInput(Kv::CommandInputEvent* event) override
    {
        forgetIfGoing(m_plate, event);
        forgetIfGoing(m_length, event);
        forgetIfGoing(m_ends, event);
        forgetIfGoing(m_through, event);
    }

    void onClearCommandRequests(bool) override {}

    bool onValidateInputs(CommandInputStatus& status, bool) override
    {
        if (!plate())
            status = eSelectionDependentInputsUnusable;
        return status == eInputsValid && m_length && m_length->valid() && m_length->value() > 0;
    }

    void onExecuteCommandRequest(bool preview, Kr::Status& status) override
    {
        Kr::Entity* plate = this->plate();
        const double length = m_length->value();
        // The drop-down and the check box may have gone; the slot then has their defaults.
        const std::wstring ends = m_ends ? m_ends->value() : L"Round";
        const bool through = m_through && m_through->value();
        auto request = Kr::StrongRef<Kr::Request>(Kr::FunctionRequest::make([=](bool, Kr::Status&) {
            Kr::StrongRef<Kr::Entity> slot = plate->asset()->createEntity(Kr::EntityMetaType::find("Slot"), plate);
            slot->setValue("length", length);
            slot->setValue("ends", ends);
            slot->setValue("through", through);
            return true;
        }));
        std::vector<Kr::Request*> requests{request.get()};
        executeRequests(requests, preview, Kv::eRestartTransaction, status);
    }

    /// The one pick of the plate, or null.
    const Kr::LogicalSelection* pick() const { return m_plate ? onePick(*m_plate) : nullptr; }

    /// The picked entity, or null.
    Kr::Entity* plate() const { return m_plate ? pickedEntity(*m_plate) : nullptr; }

    // Owned by the command's set; null once destroyed.
    Kv::SelectionCommandInput* m_plate = nullptr;
    Kv::RealValueCommandInput* m_length = nullptr;
    Kv::DropDownValueCommandInput* m_ends = nullptr;
    Kv::BoolValueCommandInput* m_through = nullptr;
};

} // namespace

SlotDefinition::SlotDefinition()
    : Kv::CommandDefinition(ownedInfo(L"SlotCommand", L"Slot"), true)
{
}

Kv::CommandBase* SlotDefinition::onCreateCommand(Kv::CommandContext* context)
{
    return new SlotCommand(this, context);
}

} // namespace MyCommands
