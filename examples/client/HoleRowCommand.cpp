#include "HoleRowCommand.h"

#include "HeldInputs.h"
#include "OwnedInfo.h"
#include "Picks.h"

#include "CommandFramework/InteractiveCommand.h"
#include "Inputs/CommandInputEvents.h"
#include "Inputs/CommandInputSet.h"
#include "Inputs/Ranges/RangeSliderInputs.h"
#include "Inputs/Selection/SelectionCommandInput.h"
#include "Inputs/Tables/TableCommandInput.h"
#include "Inputs/Values/RealValueCommandInput.h"
#include "Sessions/ActiveAssetUtils.h"
#include "presets/CommandPresets.h"
#include "presets/CommandPresetsOptions.h"
#include "presets/SupportsCommandPresets.h"

#include "Model/Documents/Document.h"
#include "Model/Documents/Entity.h"
#include "Model/Paths/ObjectPath.h"
#include "Model/Selections/Selection.h"
#include "Model/Transactions/Request.h"

#include <boost/uuid/string_generator.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace MyCommands {

namespace {

class HoleRowCommand final : public Kv::InteractiveCommand, public Kv::SupportsCommandPresets {
    // The presets reach the command's other faces through its one query.
    KR_INTERFACE_MIXINS(MyCommands::HoleRowCommand, Kv::InteractiveCommand, Kv::SupportsCommandPresets)

public:
    HoleRowCommand(Kv::CommandDefinition* definition, const Kv::CommandContext* context)
        : Kv::InteractiveCommand(definition, context)
        , Kv::SupportsCommandPresets(HoleRowDefinition::presetsId())
    {
        createCommandInputs();
    }

private:
    static constexpr int maximumCount = 6;
    static constexpr int initialCount = 2;
    // The ids of the diameters follow the ids of the fixed inputs: "Diameter<n>" has the id
    // firstDiameterId + n - 1.
    static constexpr std::uint8_t firstDiameterId = 4;

    std::wstring onCommandTransactionName() const override { return L"Hole row"; }

    Kv::CommandInputSet* onCreateCommandInputs() override
    {
        // The command has no set until this answers: `commandInputSet()` is null here. A listener
        // may destroy an input as it is made or from what a setter tells, or the whole set: the
        // command then holds nothing of what went, and goes on without it.
        Kv::CommandInputSet* inputs = Kv::CommandInputSet::make(this);
        m_plate = Kv::SelectionCommandInput::make(inputs, 0, ownedInfo(L"Plate", L"Plate"));
        setUp(m_plate, [](Kv::SelectionCommandInput& plate) { plate.requiredQuantity(true, 1); });
        m_count = Kv::RangeCommandIntInput::make(inputs, 1, ownedInfo(L"Count", L"Count"), 1, maximumCount,
                                                 initialCount, nullptr);
        setUp(m_count, [](Kv::RangeCommandIntInput& count) { count.storeWithPresets(true); });
        m_spacing = Kv::RealValueCommandInput::make(inputs, 2, ownedInfo(L"Spacing", L"Spacing"),
                                                    Kv::ActiveAssetUtils::makeLengthUnit());
        setUp(m_spacing, [](Kv::RealValueCommandInput& spacing) {
            spacing.minimumValue(true, 0.0, false);
            spacing.value(1.0);
            spacing.storeWithPresets(true);
        });
        m_diameters = Kv::TableCommandInput::make(inputs, 3, ownedInfo(L"Diameters", L"Diameters"));
        setUp(m_diameters);
        // The rows there before the command begins are initialised with the set. A diameter that a
        // listener took away leaves no row; the rows stop with the table.
        for (int number = 1; number <= initialCount && m_diameters; ++number)
            addDiameter(inputs, static_cast<int>(m_diameterInputs.size()), number);
        Kv::CommandInputSet* made = madeSet(inputs, m_plate, m_count, m_spacing, m_diameters);
        if (!made)
            m_diameterInputs.clear();
        return made;
    }

    // The set is initialised before this runs: the default preset is applied to live inputs, and
    // its count refills the table as the user's would.
    void onBegin() override
    {
        Kv::InteractiveCommand::onBegin();
        captureDefaultValuesPreset(true, false);
        if (Kv::CommandPresets* presets = commandPresets())
            presets->loadDefaultPreset();
    }

    void onCommandInputEventSink(Kv::CommandInputEvent* event) override
    {
        if (auto* click = dynamic_cast<Kv::CommandInputCellClickedEvent*>(event);
            click && event->commandInput() == m_diameters) {
            // A table without a wrapper leaves the click to its command: the row clicked into
            // becomes the current one, as the dialog shows it.
            m_diameters->currentRow(click->row());
        } else if (event->commandInput() == m_count) {
            // A preset being applied walks the inputs it found when it began: the rows change
            // once it is done.
            if (!isPreviewSuspendedForBatchInputChange())
                refillDiameters();
        } else if (event->commandInput() == m_plate && plate()) {
            // The framework hid and disabled the inputs that depend on the selection (all but the
            // plate and the table) while the plate was missing. A listener of one of them may
            // destroy any of them, or end the command: the walk keeps each until it is done, skips
            // those destroyed on the way and stops with the command.
            Kv::Lifetime::Walk<Kv::CommandInputBase> walk(*this);
            walk.keep(m_count);
            walk.keep(m_spacing);
            for (Kv::CommandInputBase* diameter : m_diameterInputs)
                walk.keep(diameter);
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
        forgetIfGoing(m_count, event);
        forgetIfGoing(m_spacing, event);
        forgetIfGoing(m_diameters, event);
        std::erase(m_diameterInputs, event->commandInput());
    }

    void onPostBatchInputChange() override { refillDiameters(); }

    /// One diameter a hole: rows past the count go, new rows come with a diameter of 5 mm.
    void refillDiameters()
    {
        if (!m_count || !m_diameters)
            return;
        const auto count = static_cast<std::size_t>(m_count->value(0));
        if (m_diameterInputs.size() == count)
            return;
        while (m_diameterInputs.size() > count && m_diameters) {
            // The diameters are kept in the order of their rows: the last stands lowest, and its
            // row goes with it.
            Kv::RealValueCommandInput* last = m_diameterInputs.back();
            m_diameterInputs.pop_back();
            // A listener of the removal may destroy the diameter, or end the command: the calls
            // keep both until the command has looked.
            const Kv::Lifetime::Call kept(*last);
            const Kv::Lifetime::Call running(*this);
            if (const int row = rowOf(last); row >= 0)
                m_diameters->removeRow(row, 0.0);
            if (!running.lives())
                return;
            Kv::CommandInputEventSource::get().unsubscribe(this, last);
            if (kept.lives())
                last->destroyAdHoc();
            if (!running.lives())
                return;
        }
        while (m_diameterInputs.size() < count && m_diameters) {
            // A listener may have taken any diameter away: the new one goes below the last that is
            // left, and takes the first number none of them has, so that no two share an id.
            const int row = m_diameterInputs.empty() ? 0 : rowOf(m_diameterInputs.back()) + 1;
            Kv::RealValueCommandInput* diameter = addDiameter(commandInputSet(), row, freeNumber());
            if (!diameter)
                break;
            // An input made while the command runs is nobody's until it is announced to the
            // dialog, heard by the command and initialised: it would stay disabled, hidden and
            // invalid, and hold back the commit. A listener of its announcement may destroy it,
            // or end the command; the call keeps it until the command has looked.
            const Kv::Lifetime::Call kept(*diameter);
            const Kv::Lifetime::Call running(*this);
            diameter->createdAdHoc();
            if (!running.lives())
                return;
            if (!kept.lives())
                break;
            Kv::CommandInputEventSource::get().subscribe(this, diameter);
            // What the new input tells as it begins may reach the same listener: a row that it
            // takes away again stays empty until the count next changes, rather than being made
            // anew for ever.
            diameter->initialize();
            if (!running.lives())
                return;
            if (!kept.lives())
                break;
        }
        // The command's own changes preview only when it asks.
        preview();
    }

    /// Inserts the row "Diameter<number>" at ROW. Null when the set refuses the input, or a listener
    /// destroyed it as it was made, as it was set up or as its row was added.
    Kv::RealValueCommandInput* addDiameter(Kv::CommandInputSet* inputs, int row, int number)
    {
        const std::wstring key = L"Diameter" + std::to_wstring(number);
        auto* diameter = Kv::RealValueCommandInput::make(
            inputs, static_cast<std::uint8_t>(firstDiameterId + number - 1),
            ownedInfo(key, L"Diameter " + std::to_wstring(number)), Kv::ActiveAssetUtils::makeLengthUnit());
        setUp(diameter, [](Kv::RealValueCommandInput& made) {
            made.minimumValue(true, 0.0, false);
            made.value(0.5);
        });
        if (!diameter)
            return nullptr;
        // A listener of the new cell may destroy the diameter, or the table with the cells it holds:
        // the diameters of the rows before went with it, unheard while the command makes its inputs.
        const Kv::Lifetime::Call kept(*diameter);
        setUp(m_diameters, [&](Kv::TableCommandInput& table) { table.addCommandInput(diameter, row, 0); });
        if (!m_diameters)
            m_diameterInputs.clear();
        if (!kept.lives() || !m_diameters)
            return nullptr;
        m_diameterInputs.push_back(diameter);
        return diameter;
    }

    /// The row of the diameter in the table, or -1.
    int rowOf(const Kv::CommandInputBase* diameter) const
    {
        int row = -1, column = 0, rowSpan = 0, columnSpan = 0;
        return m_diameters && m_diameters->position(diameter, row, column, rowSpan, columnSpan) ? row : -1;
    }

    /// The first number that no diameter left has: at most one more than there are.
    int freeNumber() const
    {
        int number = 1;
        while (std::any_of(m_diameterInputs.begin(), m_diameterInputs.end(),
                           [number](const auto* diameter) { return diameter->id() == firstDiameterId + number - 1; }))
            ++number;
        return number;
    }

    void onClearCommandRequests(bool) override {}

    bool onValidateInputs(CommandInputStatus& status, bool) override
    {
        if (!plate())
            status = eSelectionDependentInputsUnusable;
        bool valid = status == eInputsValid && m_spacing && m_spacing->valid() && m_spacing->value() > 0;
        for (const Kv::RealValueCommandInput* diameter : m_diameterInputs)
            valid = valid && diameter->valid() && diameter->value() > 0;
        return valid;
    }

    // The holes stand in a row along x, the spacing apart.
    void onExecuteCommandRequest(bool preview, Kr::Status& status) override
    {
        Kr::Entity* plate = this->plate();
        const double spacing = m_spacing->value();
        std::vector<double> diameters;
        for (const Kv::RealValueCommandInput* diameter : m_diameterInputs)
            diameters.push_back(diameter->value());
        auto request = Kr::StrongRef<Kr::Request>(Kr::FunctionRequest::make([=](bool, Kr::Status&) {
            for (std::size_t index = 0; index < diameters.size(); ++index) {
                Kr::StrongRef<Kr::Entity> hole = plate->asset()->createEntity(Kr::EntityMetaType::find("Hole"), plate);
                hole->setValue("diameter", diameters[index]);
                hole->setValue("offset", static_cast<double>(index) * spacing);
            }
            return true;
        }));
        std::vector<Kr::Request*> requests{request.get()};
        executeRequests(requests, preview, Kv::eRestartTransaction, status);
    }

    /// The one picked entity, or null.
    Kr::Entity* plate() const { return m_plate ? pickedEntity(*m_plate) : nullptr; }

    // Owned by the command's set; null once destroyed.
    Kv::SelectionCommandInput* m_plate = nullptr;
    Kv::RangeCommandIntInput* m_count = nullptr;
    Kv::RealValueCommandInput* m_spacing = nullptr;
    Kv::TableCommandInput* m_diameters = nullptr;
    std::vector<Kv::RealValueCommandInput*> m_diameterInputs;
};

} // namespace

HoleRowDefinition::HoleRowDefinition()
    : Kv::CommandDefinition(ownedInfo(L"HoleRowCommand", L"Hole row"), true)
{
    // Handed over whole, the set is shared inside the library, which owns it from now on.
    if (!Kv::CommandPresets::get(presetsId()))
        Kv::CommandPresetsOptions::get().addPresets(Kv::CommandPresets::make(presetsId(), 0, false, false));
}

HoleRowDefinition::~HoleRowDefinition()
{
    if (const Kv::CommandPresets* presets = Kv::CommandPresets::get(presetsId()))
        Kv::CommandPresetsOptions::get().removePresets(presets);
}

const boost::uuids::uuid& HoleRowDefinition::presetsId()
{
    static const boost::uuids::uuid id = boost::uuids::string_generator()("3F9A6C12-7B4E-4D85-A2C1-5E8B0D97F463");
    return id;
}

Kv::CommandBase* HoleRowDefinition::onCreateCommand(Kv::CommandContext* context)
{
    return new HoleRowCommand(this, context);
}

} // namespace MyCommands
