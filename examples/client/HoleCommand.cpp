#include "HoleCommand.h"

#include "HeldInputs.h"
#include "OwnedInfo.h"
#include "Picks.h"

#include "CommandFramework/InteractiveCommand.h"
#include "Inputs/CommandInputEvents.h"
#include "Inputs/CommandInputSet.h"
#include "Inputs/Selection/SelectionCommandInput.h"
#include "Inputs/Values/RealValueCommandInput.h"
#include "Sessions/ActiveAssetUtils.h"

#include "Model/Documents/Document.h"
#include "Model/Documents/Entity.h"
#include "Model/Paths/ObjectPath.h"
#include "Model/Selections/Selection.h"
#include "Model/Transactions/Request.h"

namespace MyCommands {

namespace {

class HoleCommand final : public Kv::InteractiveCommand {
public:
    HoleCommand(Kv::CommandDefinition* definition, const Kv::CommandContext* context)
        : Kv::InteractiveCommand(definition, context)
    {
        createCommandInputs();
    }

private:
    std::wstring onCommandTransactionName() const override { return L"Hole"; }

    Kv::CommandInputSet* onCreateCommandInputs() override
    {
        // A listener may destroy an input as it is made or from what a setter tells, or the whole
        // set: the command then holds nothing of what went, and goes on without it.
        Kv::CommandInputSet* inputs = Kv::CommandInputSet::make(this);
        m_plate = Kv::SelectionCommandInput::make(inputs, 0, ownedInfo(L"Plate", L"Plate"));
        setUp(m_plate, [](Kv::SelectionCommandInput& plate) { plate.requiredQuantity(true, 1); });
        m_diameter = Kv::RealValueCommandInput::make(inputs, 1, ownedInfo(L"Diameter", L"Diameter"),
                                                     Kv::ActiveAssetUtils::makeLengthUnit());
        setUp(m_diameter, [](Kv::RealValueCommandInput& diameter) { diameter.minimumValue(true, 0.0, false); });
        return madeSet(inputs, m_plate, m_diameter);
    }

    // While the plate is missing the framework hides and disables the diameter, which depends on the
    // selection as every number input does; it is the command that gives it back.
    void onCommandInputEventSink(Kv::CommandInputEvent* event) override
    {
        if (event->commandInput() == m_plate && plate() && m_diameter) {
            // A listener of the enabling may destroy the diameter: its goodbye then cleared it.
            m_diameter->enable();
            if (m_diameter)
                m_diameter->show();
        }
    }

    // A listener may destroy an input of the command from inside what the input tells: the command
    // forgets it as it goes and carries on without it.
    void onPreDeleteCommandInput(Kv::CommandInputEvent* event) override
    {
        forgetIfGoing(m_plate, event);
        forgetIfGoing(m_diameter, event);
    }

    void onClearCommandRequests(bool) override {}

    bool onValidateInputs(CommandInputStatus& status, bool) override
    {
        if (!plate())
            status = eSelectionDependentInputsUnusable;
        return status == eInputsValid && m_diameter && m_diameter->valid() && m_diameter->value() > 0;
    }

    // Every preview and the commit run the same request; each preview replaces the one before.
    void onExecuteCommandRequest(bool preview, Kr::Status& status) override
    {
        Kr::Entity* plate = this->plate();
        const double diameter = m_diameter->value();
        auto request = Kr::StrongRef<Kr::Request>(Kr::FunctionRequest::make([plate, diameter](bool, Kr::Status&) {
            plate->asset()->createEntity(Kr::EntityMetaType::find("Hole"), plate)->setValue("diameter", diameter);
            return true;
        }));
        std::vector<Kr::Request*> requests{request.get()};
        executeRequests(requests, preview, Kv::eRestartTransaction, status);
    }

    /// The one picked entity, or null.
    Kr::Entity* plate() const { return m_plate ? pickedEntity(*m_plate) : nullptr; }

    // Owned by the command's set; null once destroyed.
    Kv::SelectionCommandInput* m_plate = nullptr;
    Kv::RealValueCommandInput* m_diameter = nullptr;
};

} // namespace

HoleDefinition::HoleDefinition()
    : Kv::CommandDefinition(ownedInfo(L"HoleCommand", L"Hole"), true)
{
}

Kv::CommandBase* HoleDefinition::onCreateCommand(Kv::CommandContext* context)
{
    return new HoleCommand(this, context);
}

} // namespace MyCommands
