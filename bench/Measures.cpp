// The measures that Google Benchmark times. Each figure is one iteration's real time; a measure
// that cannot be set up skips with the reason, which the table reports.

#include "Environment.h"
#include "Fixtures.h"
#include "Signals.h"

#include "Host.h"

#include "CommandFramework/Definitions/CommandDefinitionMgr.h"
#include "CommandFramework/Manager/CommandMgr.h"
#include "Inputs/Values/RealValueCommandInput.h"
#include "Manipulators/Linear/LinearManipulator.h"
#include "Sessions/AssetSession.h"
#include "Sessions/Environments/EnvironmentDefinition.h"
#include "datamodel/EntityDM.h"
#include "datamodel/EntityManager.h"
#include "presets/CommandPreset.h"
#include "presets/CommandPresetsOptions.h"

#include "Foundation/Events/DelayedEvent.h"
#include "Foundation/TextConversion.h"
#include "Model/Design/DesignTypes.h"
#include "Model/Documents/Document.h"
#include "Model/Paths/ObjectPath.h"
#include "Model/Selections/Selection.h"
#include "Replication/DataCatalog.h"

#include <benchmark/benchmark.h>
#include <boost/signals2/signal.hpp>
#include <boost/uuid/random_generator.hpp>

#include <QCoreApplication>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace KvBench {

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::wstring numbered(const wchar_t* stem, std::int64_t i)
{
    return stem + std::to_wstring(i);
}

/// Times each iteration of a run that is timed by hand, and reports the fastest of them with the
/// run, in `fastestIterationCounter`: a moment's load on the machine slows some iterations of a run
/// and speeds none, and every iteration does the whole work of the size.
class IterationTimes {
public:
    explicit IterationTimes(benchmark::State& state)
        : m_state(state)
    {
    }
    IterationTimes(const IterationTimes&) = delete;
    IterationTimes& operator=(const IterationTimes&) = delete;
    ~IterationTimes()
    {
        if (m_fastest > 0)
            m_state.counters[fastestIterationCounter] = m_fastest * 1e9;
    }

    void start() { m_start = Clock::now(); }
    void stop()
    {
        const double seconds = secondsSince(m_start);
        m_state.SetIterationTime(seconds);
        if (m_fastest <= 0 || seconds < m_fastest)
            m_fastest = seconds;
    }

private:
    benchmark::State& m_state;
    Clock::time_point m_start;
    double m_fastest = 0;
};

// ---------------------------------------------------------------------------------------------
// Notifications against Qt signals and Boost.Signals2

/// What one subscriber adds to, on a cache line of its own: a counter that happened to share the
/// line of a mechanism's own data would measure where the heap put it.
struct alignas(64) Sum {
    long long value = 0;
};

void fireNotification(benchmark::State& state, const std::shared_ptr<Kv::Notification<int>>& notification)
{
    std::vector<Sum> sums(static_cast<std::size_t>(state.range(0)));
    for (auto& sum : sums)
        notification->subscribe(&sum, [&sum](int value) { sum.value += value; });
    for (auto _ : state)
        notification->notify(1);
    benchmark::DoNotOptimize(sums.data());
}

/// The library's own notifications are made by `make`.
void notificationNotify(benchmark::State& state)
{
    fireNotification(state, Kv::Notification<int>::make());
}

/// A client's made by `std::make_shared`, whose firings each hold a reference.
void sharedNotificationNotify(benchmark::State& state)
{
    fireNotification(state, std::make_shared<Kv::Notification<int>>());
}

/// What a notification is measured against first: the same callbacks, each a `std::function`,
/// called one after the other.
void bareFunctions(benchmark::State& state)
{
    std::vector<Sum> sums(static_cast<std::size_t>(state.range(0)));
    std::vector<std::function<void(int)>> functions;
    for (auto& sum : sums)
        functions.emplace_back([&sum](int value) { sum.value += value; });
    for (auto _ : state)
        for (const auto& function : functions)
            function(1);
    benchmark::DoNotOptimize(sums.data());
}

void qtSignal(benchmark::State& state)
{
    Sender sender;
    std::vector<std::unique_ptr<Receiver>> receivers;
    for (std::int64_t i = 0; i < state.range(0); ++i) {
        receivers.push_back(std::make_unique<Receiver>());
        QObject::connect(&sender, &Sender::fired, receivers.back().get(), &Receiver::take, Qt::DirectConnection);
    }
    for (auto _ : state)
        Q_EMIT sender.fired(1);
    benchmark::DoNotOptimize(receivers.front()->sum);
}

void boostSignal(benchmark::State& state)
{
    boost::signals2::signal<void(int)> signal;
    std::vector<Sum> sums(static_cast<std::size_t>(state.range(0)));
    for (auto& sum : sums)
        signal.connect([&sum](int value) { sum.value += value; });
    for (auto _ : state)
        signal(1);
    benchmark::DoNotOptimize(sums.data());
}

// ---------------------------------------------------------------------------------------------
// One input event among many subscribed inputs

void inputEvent(benchmark::State& state)
{
    const auto count = static_cast<std::size_t>(state.range(0));
    Kv::CommandInputSet* set = Kv::CommandInputSet::make(nullptr);
    std::vector<PlainInput*> inputs;
    std::vector<std::unique_ptr<InputListener>> listeners;
    for (std::size_t i = 0; i < count; ++i) {
        inputs.push_back(PlainInput::make(set, numbered(L"Input", static_cast<std::int64_t>(i))));
        listeners.push_back(std::make_unique<InputListener>(inputs.back()));
    }
    // The event is about one input, the one in the middle; the others are only subscribed. (Firing
    // at each input in turn measures the caches instead: every event then reaches cold memory.)
    const std::size_t changed = count / 2;
    for (auto _ : state) {
        Kv::CommandInputValueChangeEvent event(inputs[changed], Kv::ValueChangeContext::Changed);
        Kv::CommandInputEventSource::get().fireCommandInputEvent(&event);
    }
    long long heard = 0;
    for (const auto& listener : listeners)
        heard += listener->heard;
    if (heard != static_cast<long long>(state.iterations())
        || listeners[changed]->heard != static_cast<long long>(state.iterations()))
        state.SkipWithError("the input's listener alone did not hear every event once");
    listeners.clear();
    set->destroy();
}

// ---------------------------------------------------------------------------------------------
// Flush of ten changed wrappers among many

void wrapperFlush(benchmark::State& state)
{
    const auto count = static_cast<std::size_t>(state.range(0));
    KvHost::Host& application = host();
    Kr::Document* document = application.openDocument(L"Wrappers");
    Kr::Asset* asset = document->assets().front().get();
    auto catalog = std::make_unique<Pw::DataCatalog>();
    auto container = Kr::Design::createEntity<Kr::BREP::Bodies>(asset);
    std::vector<Kr::StrongRef<Kr::BREP::Body>> bodies;
    bodies.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        bodies.push_back(Kr::Design::createEntity<Kr::BREP::Body>(asset, container.get()));
        Kv::EntityManager::createDataModel(Kr::PassiveRef<Kr::Entity>(bodies.back().get()), catalog.get());
    }
    Kv::EntityManager::notifyAllDirtyEntities();
    constexpr std::size_t changed = 10;
    const std::size_t stride = count / changed;
    bool even = false;
    for (auto _ : state) {
        even = !even;
        for (std::size_t i = 0; i < changed; ++i)
            bodies[i * stride]->rename(even ? L"Even" : L"Odd");
        Kv::EntityManager::notifyAllDirtyEntities();
    }
    Kv::EntityManager* manager = application.activeSession()->entityManager();
    if (!manager->dataModel(Kr::PassiveRef<Kr::Entity>(bodies.front().get())))
        state.SkipWithError("the bodies have no wrappers");
    bodies.clear();
    container = {};
    catalog.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    application.closeDocument(document);
}

// ---------------------------------------------------------------------------------------------
// Ten times the work

/// A workspace that lists no command of its own.
class Workspace final : public Kv::EnvironmentDefinition {
public:
    Workspace()
        : Kv::EnvironmentDefinition(makeInfo(L"BenchEnvironment"), L"Bench environment")
    {
    }
};

void definitionStatePass(benchmark::State& state)
{
    std::vector<std::unique_ptr<BenchDefinition>> definitions;
    for (std::int64_t i = 0; i < state.range(0); ++i)
        definitions.push_back(
            std::make_unique<BenchDefinition>(numbered(L"StateCommand", i), BenchDefinition::Factory()));
    // The pass refreshes the definitions of the active session's environment: without one it runs
    // not at all.
    Workspace workspace;
    host().activeSession()->activateEnvironment(&workspace);
    Kv::CommandDefinitionMgr* manager = Kv::CommandDefinitionMgr::get();
    manager->environmentChanged();
    const long long askedBefore = BenchDefinition::applicabilityAsked;
    for (int i = 0; i < 3; ++i)
        manager->updateInputControls("kvbench", true);
    for (auto _ : state)
        manager->updateInputControls("kvbench", true);
    if (BenchDefinition::applicabilityAsked - askedBefore < state.range(0) * static_cast<long long>(state.iterations()))
        state.SkipWithError("the pass did not reach every definition");
    definitions.clear();
    manager->environmentChanged();
}

void batchSelection(benchmark::State& state)
{
    KvHost::Host& application = host();
    PickCommand* command = nullptr;
    BenchDefinition definition(L"PickCommand", [&](Kv::CommandDefinition* d, Kv::CommandContext* c) {
        command = new PickCommand(d, c);
        return command;
    });
    application.run(L"Commands.Start PickCommand");
    if (!command || application.commandManager()->activeCommand() != command) {
        state.SkipWithError("the pick command did not start");
        return;
    }
    Kr::Asset* asset = application.activeSession()->asset();
    Kr::SelectionList picks;
    for (std::int64_t i = 0; i < state.range(0); ++i) {
        Kr::Entity* face = asset->createEntity(Kr::EntityMetaType::find("Face")).get();
        picks.push_back(Kr::StrongRef<Kr::LogicalSelection>(Kr::LogicalSelection::make(Kr::ObjectPath::make(face))));
    }
    bool allHeld = true;
    // Every iteration adds the whole batch to an empty input: the fastest stands for the run, as a
    // page fault or a moment's load weighs on some iterations and not on the others.
    IterationTimes times(state);
    for (auto _ : state) {
        times.start();
        command->profile->addSelections(picks);
        times.stop();
        allHeld = allHeld && command->profile->value().size() == picks.size();
        command->profile->clearSelections();
    }
    application.cancelRunningCommand();
    if (!allHeld)
        state.SkipWithError("the input did not take every pick");
}

void dialog(benchmark::State& state)
{
    std::vector<std::wstring> keys;
    for (std::int64_t i = 0; i < state.range(0); ++i)
        keys.push_back(numbered(L"Input", i));
    bool allMade = true;
    IterationTimes times(state);
    for (auto _ : state) {
        times.start();
        Kv::CommandInputSet* set = Kv::CommandInputSet::make(nullptr);
        for (const auto& key : keys)
            PlainInput::make(set, key);
        const bool made = set->getInputCount() == static_cast<int>(keys.size());
        set->destroy();
        times.stop();
        allMade = allMade && made;
    }
    if (!allMade)
        state.SkipWithError("the set did not take every input");
}

void tableRows(benchmark::State& state)
{
    std::vector<std::wstring> keys;
    for (std::int64_t i = 0; i < state.range(0); ++i)
        keys.push_back(numbered(L"Row", i));
    bool allThere = true;
    IterationTimes times(state);
    for (auto _ : state) {
        Kv::CommandInputSet* set = Kv::CommandInputSet::make(nullptr);
        auto table = OneCellTable::make(set);
        times.start();
        for (const auto& key : keys)
            table->append(key);
        times.stop();
        allThere = allThere && table->tableCI()->rows() == static_cast<int>(keys.size());
        table.reset();
        set->destroy();
    }
    if (!allThere)
        state.SkipWithError("the table did not hold every row");
}

void presetSaveLoad(benchmark::State& state)
{
    boost::uuids::random_generator uuids;
    std::shared_ptr<Kv::CommandPresets> made = Kv::CommandPresets::make(uuids(), 0, false, false);
    Kv::CommandPresets* set = made.get();
    if (!set || !Kv::CommandPresetsOptions::get().addPresets(std::move(made))) {
        state.SkipWithError("the preset set could not be registered");
        return;
    }
    auto adaptor = NumberAdaptor::attach(set, 2.5);
    for (std::int64_t i = 0; i < state.range(0); ++i)
        set->addPreset(set->newId(), numbered(L"Preset ", i), false, true, true, false, false);
    const std::vector<Kv::CommandPreset*> presets = set->sortedUserPresets();
    if (presets.empty()) {
        state.SkipWithError("no preset was added");
        return;
    }
    // Saving one preset's values writes the set's file, merged with every other preset's record.
    const boost::uuids::uuid saved = presets.front()->id();
    bool sound = true;
    for (auto _ : state) {
        Kr::Status status;
        sound = set->savePreset(saved, false) && sound;
        sound = set->load(status) && sound;
    }
    if (!sound || set->sortedUserPresets().size() != static_cast<std::size_t>(state.range(0)))
        state.SkipWithError("the presets did not save and load back");
    set->clearAdaptors();
}

void replay(benchmark::State& state)
{
    KvHost::Host& application = host();
    const std::vector<std::wstring> cycle{
        L"Commands.Start ExtrudeCommand",
        L"Commands.SetSelections Profile \"Design/Plate:1\" (0,0,5)",
        L"Commands.SetDouble Distance 0 (12 mm) ()",
        L"Commands.Start CancelCommand",
    };
    std::vector<std::wstring> lines;
    for (std::int64_t i = 0; i < state.range(0); ++i)
        lines.push_back(cycle[static_cast<std::size_t>(i) % cycle.size()]);
    bool allRan = true;
    for (auto _ : state)
        for (const auto& line : lines)
            allRan = application.run(line).succeeded() && allRan;
    application.cancelRunningCommand();
    if (!allRan)
        state.SkipWithError("a replayed line failed");
}

/// Lines that each make an entity, in a design of their own: the design grows with every line.
void entityLines(benchmark::State& state)
{
    KvHost::Host& application = host();
    Kv::AssetSession* session = application.activeSession();
    Kr::Document* design = session && session->asset() ? session->asset()->document() : nullptr;
    const std::wstring line = L"Commands.Start AddHoleCommand Name string::Vent Diameter double::4";
    bool allRan = design != nullptr;
    for (auto _ : state) {
        Kr::Document* holes = application.openSampleDesign(L"Holes");
        const auto start = Clock::now();
        for (std::int64_t i = 0; i < state.range(0); ++i)
            allRan = application.run(line).succeeded() && allRan;
        state.SetIterationTime(secondsSince(start));
        allRan = holes && holes->activeAsset()->entities().size() > static_cast<std::size_t>(state.range(0)) && allRan;
        application.closeDocument(holes);
        if (design)
            application.setCurrent(design);
    }
    if (!allRan)
        state.SkipWithError("a line did not make its entity");
}

// ---------------------------------------------------------------------------------------------
// A drag step and a plain command

void extrudeDragStep(benchmark::State& state)
{
    KvHost::Host& application = host();
    HandleGraphics::install();
    application.run(L"Commands.Start ExtrudeCommand");
    application.run(L"Commands.SetSelections Profile \"Design/Plate:1\" (0,0,5)");
    Kv::RealValueCommandInput* distance = extrudeDistance(application);
    Kv::LinearManipulator* handle = extrudeHandle(application);
    if (!handle) {
        application.cancelRunningCommand();
        state.SkipWithError("the extrusion has no distance handle");
        return;
    }
    handle->activateManipulator();
    handle->beginChanges();
    bool far = false;
    bool followed = true;
    for (auto _ : state) {
        far = !far;
        const double to = far ? 2.0 : 1.0;
        handle->distance(to);
        application.drain();
        followed = followed && distance->value() == to;
    }
    handle->endChanges();
    application.cancelRunningCommand();
    if (!followed)
        state.SkipWithError("the input did not follow the handle");
}

void plainCommand(benchmark::State& state)
{
    KvHost::Host& application = host();
    BenchDefinition definition(L"PlainCommand",
                               [](Kv::CommandDefinition* d, Kv::CommandContext* c) { return new PlainCommand(d, c); });
    const long long before = PlainCommand::destroyed;
    for (auto _ : state) {
        definition.execute();
        application.drain();
    }
    if (PlainCommand::destroyed - before != static_cast<long long>(state.iterations()))
        state.SkipWithError("not every command was destroyed");
}

} // namespace

std::vector<std::vector<std::string>> registerMeasures(double minTime)
{
    std::vector<std::vector<std::string>> measures;
    // Registers a measure at each of its sizes (none: one run of its own name) and lists the
    // names of its runs, which the rounds of the program run in turn.
    const auto add = [&measures](const std::string& name, void (*measure)(benchmark::State&),
                                 std::initializer_list<std::int64_t> sizes) {
        benchmark::internal::Benchmark* registered = benchmark::RegisterBenchmark(name.c_str(), measure);
        std::vector<std::string> runs;
        for (const std::int64_t size : sizes) {
            registered->Arg(size);
            runs.push_back(name + "/" + std::to_string(size));
        }
        if (runs.empty())
            runs.push_back(name);
        measures.push_back(std::move(runs));
        return registered;
    };
    // Registers a growth measure that times each of its iterations, each size a run of its own
    // whose least time grows with the size: every size then runs about as many iterations as the
    // smallest, so that its fastest is drawn from as many and over a stretch of time as much longer
    // as its iterations are. With one least time for all, the smallest would run ten times as many
    // and its fastest fall further.
    const auto addTimedAlike = [&measures](const std::string& name, void (*measure)(benchmark::State&),
                                           std::initializer_list<std::int64_t> sizes, double leastTime) {
        std::vector<std::string> runs;
        for (const std::int64_t size : sizes) {
            benchmark::RegisterBenchmark(name.c_str(), measure)
                ->Arg(size)
                ->UseManualTime()
                ->MinTime(leastTime * static_cast<double>(size) / static_cast<double>(*sizes.begin()));
            runs.push_back(name + "/" + std::to_string(size));
        }
        measures.push_back(std::move(runs));
    };
    for (const auto& [name, measure] :
         {std::pair{"notify/Notification", &notificationNotify},
          std::pair{"notify/SharedNotification", &sharedNotificationNotify},
          std::pair{"notify/Function", &bareFunctions}, std::pair{"notify/QtSignal", &qtSignal},
          std::pair{"notify/Signals2", &boostSignal}})
        add(name, measure, {1, 8, 64})->MinTime(minTime);
    // Before the measures that leave entities in the design: the inputs' heap is the process's own.
    add("dialog", dialog, {100, 1000})->UseManualTime()->MinTime(minTime);
    addTimedAlike("tableRows", tableRows, {1000, 10000}, minTime);
    // After the dialog and the table rows: its ten thousand inputs and listeners, made and let go,
    // leave a heap of scattered free blocks, which would set the growth of theirs.
    add("inputEvent", inputEvent, {10, 10000})->MinTime(minTime);
    add("statePass", definitionStatePass, {100, 1000})->MinTime(minTime);
    addTimedAlike("batchSelection", batchSelection, {1000, 10000}, minTime);
    add("presets", presetSaveLoad, {10, 100})->MinTime(minTime);
    add("replay", replay, {100, 1000})->MinTime(minTime);
    add("entityLines", entityLines, {1000, 10000})->UseManualTime()->MinTime(minTime);
    add("dragStep", extrudeDragStep, {})->MinTime(minTime);
    add("plainCommand", plainCommand, {})->MinTime(minTime);
    // Last: its hundred thousand entities and wrappers leave a heap that would slow the others.
    add("wrapperFlush", wrapperFlush, {1000, 100000})->Iterations(2000);
    return measures;
}

} // namespace KvBench
