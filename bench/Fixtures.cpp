/*
 * Builds the objects that the measures work on and drives one full extrude cycle through the host.
 * Inputs and tables are made in two steps, construction and then `postCreation`, which their
 * `make` functions keep together. `extrudeCycle` sends text commands to the host, then drags the
 * handle directly; it finds that handle through the "Distance" input of the active command. The
 * drag relies on `HandleGraphics::install` having been called before, since that companion sets
 * the handle's active bit and answers its visibility query.
 */
#include "Fixtures.h"

#include "Host.h"

#include "CommandFramework/Manager/CommandMgr.h"
#include "Inputs/Values/RealValueCommandInput.h"
#include "Manipulators/Linear/LinearManipulator.h"
#include "presets/CommandPreset.h"

namespace KvBench {

Kv::Info* makeInfo(const std::wstring& key)
{
    auto* info = new Kv::Info(key, key, static_cast<Kr::ImageSetResource*>(nullptr));
    info->markAsNeedingDeletion(true);
    return info;
}

PlainInput* PlainInput::make(Kv::CommandInputSet* set, const std::wstring& key)
{
    auto* input = new PlainInput(set, makeInfo(key));
    // Runs after the constructor, when virtual calls reach the overrides of `PlainInput`.
    input->postCreation();
    return input;
}

InputListener::InputListener(const Kv::CommandInputBase* input)
{
    Kv::CommandInputEventSource::get().subscribe(this, input);
}

InputListener::~InputListener()
{
    // Ends every subscription of this site, so that the source does not keep a pointer to a
    // destroyed listener.
    Kv::CommandInputEventSource::get().unsubscribeAll(this);
}

BenchDefinition::BenchDefinition(const std::wstring& id, Factory factory)
    : Kv::CommandDefinition(makeInfo(id), true)
    , m_factory(std::move(factory))
{
}

BenchDefinition::~BenchDefinition() = default;

Kv::CommandBase* BenchDefinition::onCreateCommand(Kv::CommandContext* context)
{
    // An empty factory yields null here; calling it would throw `std::bad_function_call`.
    return m_factory ? m_factory(this, context) : nullptr;
}

HandleGraphics::HandleGraphics(Kv::Manipulator* manipulator)
    : Kv::ScCompanion<Kv::Manipulator>(manipulator)
{
    if (!manipulator)
        return;
    // The last visibility asked for is kept in `m_shown` and handed back to the query below; until
    // the first notification the answer is false.
    observe(manipulator->m_visibilityNotification,
            [this](Kv::Manipulator::structVisiblity visibility) { m_shown = visibility.show; });
    observe(manipulator->m_visibleQueryNotification, [this](bool& visible) { visible = m_shown; });
    observe(manipulator->m_activeNotification, [this](bool on) {
        auto* handle = getNotifier();
        const auto states = handle->states();
        // Changes the active bit alone and keeps the handle's other states.
        handle->states(on ? states | Kv::Manipulator::activeStateBit : states & ~Kv::Manipulator::activeStateBit);
    });
}

void HandleGraphics::install()
{
    // The static's initializer runs on the first call only, so repeated calls do not add a second
    // creator.
    static const bool installed = [] {
        Kv::CompanionClassFactoryForManipulator::get().addCreator(
            [](Kv::Manipulator* manipulator) { return Kv::createCompanionOnce<HandleGraphics>(manipulator); });
        return true;
    }();
    (void)installed;
}

// Null passes down the chain: without a manager, an active command that is interactive, or an
// input set, the result is null.
Kv::RealValueCommandInput* extrudeDistance(KvHost::Host& host)
{
    Kv::CommandMgr* manager = host.commandManager();
    auto* command = dynamic_cast<Kv::InteractiveCommand*>(manager ? manager->activeCommand() : nullptr);
    Kv::CommandInputSet* inputs = command ? command->commandInputSet() : nullptr;
    return inputs ? dynamic_cast<Kv::RealValueCommandInput*>(inputs->getInputMatchingKey(L"Distance", false)) : nullptr;
}

Kv::LinearManipulator* extrudeHandle(KvHost::Host& host)
{
    Kv::RealValueCommandInput* distance = extrudeDistance(host);
    return distance && !distance->getExistingManipulators().empty()
             ? dynamic_cast<Kv::LinearManipulator*>(distance->getExistingManipulators().front())
             : nullptr;
}

// Each step is run before `took` is consulted, so a failed step does not skip the later ones and
// the cancel at the end is still tried.
bool extrudeCycle(KvHost::Host& host)
{
    bool took = host.run(L"Commands.Start ExtrudeCommand").succeeded();
    took = host.run(L"Commands.SetSelections Profile \"Design/Plate:1\" (0,0,5)").succeeded() && took;
    took = host.run(L"Commands.SetDouble Distance 0 (12 mm) ()").succeeded() && took;
    Kv::LinearManipulator* handle = extrudeHandle(host);
    if (handle) {
        handle->activateManipulator();
        handle->beginChanges();
        handle->distance(2.0);
        host.drain();
        handle->endChanges();
        const Kv::RealValueCommandInput* distance = extrudeDistance(host);
        // Looks the input up again after the drag and compares exactly: the 2.0 set on the handle
        // must have replaced the typed length unchanged.
        took = distance && distance->value() == 2.0 && took;
    }
    took = host.run(L"Commands.Start CancelCommand").succeeded() && took;
    return handle && took;
}

OneCellRow::OneCellRow(Kv::TableCIWrapper* table, std::wstring key)
    : Kv::TableCIRowData(table)
    , m_key(std::move(key))
{
}

void OneCellRow::onCreateRowDataCommandInputs(int)
{
    auto* input = PlainInput::make(getTableCommandCIInputSet(), m_key);
    // The present row count serves as the new row's index, which places the cell below the
    // existing rows.
    addCommandInput(input, getTable()->tableCI()->rows(), 0, false, nullptr, 1, false);
}

OneCellTable::OneCellTable(Kv::CommandInputSet* set)
    : Kv::TableCIWrapper(set, false, false, false, L"", nullptr, nullptr, nullptr, false)
{
}

std::shared_ptr<OneCellTable> OneCellTable::make(Kv::CommandInputSet* set)
{
    // The constructor is private, out of reach of `std::make_shared`, hence the plain `new`.
    auto table = std::shared_ptr<OneCellTable>(new OneCellTable(set));
    table->postCreation();
    return table;
}

void OneCellTable::append(const std::wstring& key)
{
    addRowData(std::make_shared<OneCellRow>(this, key), false);
}

std::shared_ptr<NumberAdaptor> NumberAdaptor::attach(Kv::CommandPresets* presets, double number)
{
    std::shared_ptr<NumberAdaptor> adaptor(new NumberAdaptor(presets, number));
    presets->addAdaptor(adaptor);
    return adaptor;
}

bool NumberAdaptor::onSavePresetVaues(const boost::uuids::uuid& id)
{
    // Stores a single entry: attached with 5.0, the adaptor saves "Distance" with "value" 5.0
    // under the given preset.
    commandPresets()->preset(id)->addInputValues({{0, L"Distance", {{L"value", m_number}}}}, false);
    return true;
}

} // namespace KvBench
