// A random walk through the console host: commands started, typed into, picked, dragged, nested,
// committed and cancelled, steps undone and redone, entities deleted, windows switched and
// documents closed, with requests that fail at random. After every step nothing is left broken:
// no bug alert, no transaction open once a document's commands have ended, and a cancelled
// command leaves the design as it found it.
//
// The seeded walks share KV_WALK_TOTAL steps (100,000 by default; 1000000 for a long run) and run
// as tests of their own, side by side. The single walk takes its seed from KV_WALK_SEED (a fixed
// one by default) and its length from KV_WALK_STEPS, to run again the walk that a failure names:
// every failure names the seed and the step. Each walk ends itself, naming both, when it runs past
// KV_WALK_SECONDS (by default a generous time for its length) or KV_WALK_MEGABYTES of memory.

#include "Support/HostFixture.h"
#include "Support/ManipulatorGraphics.h"
#include "Support/Watchdog.h"

#include "Samples/ExtrudeCommand.h"
#include "Samples/SampleCommands.h"

#include "CommandFramework/Commands/Command.h"
#include "CommandFramework/Interactive/InteractiveCommand.h"
#include "Inputs/CommandInputSet.h"
#include "Inputs/Values/RealValueCommandInput.h"
#include "Manipulators/Linear/DistanceManipulator.h"
#include "Sessions/AssetSession.h"
#include "Sessions/SessionMgr.h"

#include "Foundation/AppLog.h"
#include "Model/Selections/Selection.h"
#include "Model/Transactions/Request.h"
#include "Model/Transactions/Transaction.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <thread>

using KvTest::TestCommandDefinition;

namespace {

constexpr unsigned kDefaultSeed = 20240611;
constexpr int kDefaultSteps = 400;
/// The seeds of the walks that run side by side; 11 and 111 once found a stale active handle.
constexpr unsigned kSeeds[] = {11, 111, 1, 2, 3, 4, 5, 20240611};
constexpr unsigned long long kDefaultTotalSteps = 100000;
/// The time a walk may take by default, far above what a sanitizer build under load needs.
constexpr unsigned long long kSecondsPerThousandSteps = 50;
constexpr unsigned long long kLeastSeconds = 120;
constexpr unsigned long long kDefaultMegabytes = 3072;
/// The last steps a failure names.
constexpr std::size_t kStepsShown = 30;

unsigned long long setting(const char* name, unsigned long long fallback)
{
    const char* text = std::getenv(name);
    return text && *text ? std::strtoull(text, nullptr, 10) : fallback;
}

/// What the process holds in memory now, in megabytes.
unsigned long long residentMegabytes()
{
    std::ifstream statm("/proc/self/statm");
    unsigned long long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * static_cast<unsigned long long>(::sysconf(_SC_PAGESIZE)) / (1024 * 1024);
}

/// Ends the process when a walk runs past its time or its memory, naming the seed and the step it
/// was at: a step that hangs or runs away cannot end the walk in any other way.
class Watchdog {
public:
    Watchdog(unsigned long long seed, int steps)
        : m_seed(seed)
        , m_seconds(setting(
              "KV_WALK_SECONDS",
              std::max(kLeastSeconds, kSecondsPerThousandSteps * static_cast<unsigned long long>(steps) / 1000)))
        , m_megabytes(setting("KV_WALK_MEGABYTES", kDefaultMegabytes))
        , m_deadline(std::chrono::steady_clock::now() + std::chrono::seconds(m_seconds))
    {
    }

    void at(int step) { m_step.store(step, std::memory_order_relaxed); }

private:
    std::string overrun() const
    {
        const unsigned long long megabytes = residentMegabytes();
        if (std::chrono::steady_clock::now() > m_deadline)
            return stopped("ran past its " + std::to_string(m_seconds) + " s");
        if (megabytes > m_megabytes)
            return stopped("holds " + std::to_string(megabytes) + " MB, past its " + std::to_string(m_megabytes)
                           + " MB");
        return {};
    }

    std::string stopped(const std::string& why) const
    {
        const int step = m_step.load(std::memory_order_relaxed);
        return "walk KV_WALK_SEED=" + std::to_string(m_seed) + " KV_WALK_STEPS=" + std::to_string(step + 1) + " " + why
             + " at step " + std::to_string(step);
    }

    const unsigned long long m_seed;
    const unsigned long long m_seconds;
    const unsigned long long m_megabytes;
    const std::chrono::steady_clock::time_point m_deadline;
    std::atomic<int> m_step{0};
    KvTest::Watchdog m_dog{std::chrono::milliseconds(100), [this] { return overrun(); }};
};

/// The ids of the commands whose designs the walk compares at their end.
bool watched(const std::wstring& id)
{
    return id == L"ExtrudeCommand" || id == L"AddHoleCommand" || id == L"HeldCommand" || id == L"FlakyCommand";
}

std::wstring idOf(const Kv::CommandBase* command)
{
    return command && command->commandDefinition() ? command->commandDefinition()->id() : std::wstring();
}

/// A plain command that adds a hole to the first plate through a request that fails when the
/// walk's coin says so, after it has changed the design.
class FlakyCommand final : public Kv::Command {
public:
    FlakyCommand(Kv::CommandDefinition* definition, const Kv::CommandContext* context, bool fails)
        : Kv::Command(definition, context)
        , m_fails(fails)
    {
    }

private:
    std::wstring onCommandTransactionName() const override { return L"Flaky hole"; }

    void onExecute(Kr::Status& status) override
    {
        Kr::Asset* asset = assetSession() ? assetSession()->asset() : nullptr;
        Kr::Entity* plate =
            asset ? asset->firstEntity(Kr::EntityMetaType::find(KvHost::SampleCommands::plateType())) : nullptr;
        if (!plate) {
            status.addError(L"There is no plate");
            return;
        }
        const bool fails = m_fails;
        auto request = Kr::StrongRef<Kr::Request>(
            Kr::FunctionRequest::make([asset, plate, fails](bool, Kr::Status& requestStatus) {
                Kr::StrongRef<Kr::Entity> hole =
                    asset->createEntity(Kr::EntityMetaType::find(KvHost::SampleCommands::holeType()), plate);
                hole->setValue("diameter", 1.0);
                if (fails)
                    requestStatus.addError(L"The flaky request failed");
                return !fails;
            }));
        std::vector<Kr::Request*> requests{request.get()};
        executeRequests(requests, false, Kv::eJoinTransaction, status);
    }

    bool m_fails;
};

/// Remembers each watched command's design as it begins, and compares it at the command's end:
/// a cancelled command must give it back. A command that completes with a change takes away the
/// comparison of the commands running in the same document, which then cannot hold.
class DesignWatch final : public Kv::CommandEventSite {
public:
    DesignWatch() { Kv::CommandEventSource::get().subscribe(this, true); }
    ~DesignWatch() override { Kv::CommandEventSource::get().unsubscribe(this); }

    /// When set, the next end of a watched command closes that command's document from the
    /// post-end event, as a listener of the application may.
    bool closeAtNextEnd = false;
    int compared = 0;

private:
    struct Begun {
        Kr::Document* document;
        std::optional<Kr::DesignSnapshot> design;
    };

    static Kr::Document* documentOf(const Kv::CommandBase* command)
    {
        Kv::AssetSession* session = command->assetSession();
        Kr::Asset* asset = session && Kv::SessionMgr::assetSessionExists(session) ? session->asset() : nullptr;
        return Kr::AssetUtil::isValidAsset(asset) ? asset->document() : nullptr;
    }

    void commandPreBegin(Kv::CommandPreBeginEvent* event) override
    {
        m_begun.erase(event->command());
        if (!watched(idOf(event->command())))
            return;
        if (Kr::Document* document = documentOf(event->command()))
            m_begun[event->command()] = {document, document->snapshot()};
    }

    void commandEnd(Kv::CommandEndEvent* event) override
    {
        const auto found = m_begun.find(event->command());
        if (found == m_begun.end())
            return;
        const Begun begun = found->second;
        m_begun.erase(found);
        if (!begun.design || !Kr::DocumentMgr::get().isValid(begun.document))
            return;
        const Kr::DesignSnapshot now = begun.document->snapshot();
        if (event->reason() == Kv::CommandBase::eCancelled) {
            ++compared;
            EXPECT_EQ(now.toString(), begun.design->toString())
                << "the cancelled " << Kr::toUtf8(idOf(event->command())) << " changed the design";
        } else if (now != *begun.design) {
            for (auto& [command, other] : m_begun)
                if (other.document == begun.document)
                    other.design.reset();
        }
    }

    void commandPostEnd(Kv::CommandPostEndEvent* event) override
    {
        if (!closeAtNextEnd || !watched(idOf(event->command())))
            return;
        if (Kr::Document* document = documentOf(event->command())) {
            closeAtNextEnd = false;
            Kr::DocumentMgr::get().closeDocument(document);
        }
    }

    std::map<const Kv::CommandBase*, Begun> m_begun;
};

class RandomWalk : public ::testing::Test {
protected:
    RandomWalk()
        : RandomWalk(setting("KV_WALK_SEED", kDefaultSeed), static_cast<int>(setting("KV_WALK_STEPS", kDefaultSteps)))
    {
    }
    RandomWalk(unsigned long long seed, int steps)
        : m_seed(seed)
        , m_steps(steps)
        , m_random(m_seed)
        , m_held(L"HeldCommand")
        , m_flaky(L"FlakyCommand",
                  [this](Kv::CommandDefinition* definition, Kv::CommandContext* context) -> Kv::CommandBase* {
                      return new FlakyCommand(definition, context, coin(0.5));
                  })
        , m_host(std::make_unique<KvHost::Host>())
    {
        KvTest::installManipulatorGraphics();
        m_host->addAddIn(KvHost::sampleAddIn());
        m_host->openSampleDesign(L"Sample0");
    }
    ~RandomWalk() override
    {
        m_watch.closeAtNextEnd = false;
        m_host.reset();
    }

    struct Step {
        const char* name;
        int weight;
        /// False when the step does not apply now; the walk then picks another.
        std::function<bool()> take;
    };

    void walk()
    {
        const std::vector<Step> steps = allSteps();
        int total = 0;
        for (const Step& step : steps)
            total += step.weight;
        // Only the steps a failure names are kept: a long walk must not grow with its length.
        std::deque<const char*> trail;
        int taken = 0;
        Watchdog watchdog(m_seed, m_steps);
        for (int n = 0; n < m_steps && !HasFailure(); ++n) {
            watchdog.at(n);
            const Step* chosen = nullptr;
            do {
                int ticket = pick(0, total - 1);
                for (const Step& step : steps)
                    if ((ticket -= step.weight) < 0) {
                        chosen = &step;
                        break;
                    }
                SCOPED_TRACE(trace(n, chosen->name));
                if (!chosen->take())
                    chosen = nullptr;
            } while (!chosen);
            trail.push_back(chosen->name);
            if (trail.size() > kStepsShown)
                trail.pop_front();
            ++taken;
            SCOPED_TRACE(trace(n, chosen->name));
            checkAfterStep();
        }
        if (HasFailure()) {
            std::ostringstream steps;
            for (std::size_t i = 0; i < trail.size(); ++i)
                steps << " " << taken - static_cast<int>(trail.size() - i) << ":" << trail[i];
            ADD_FAILURE() << "walk KV_WALK_SEED=" << m_seed << " KV_WALK_STEPS=" << taken << " failed at step "
                          << taken - 1 << " after" << steps.str();
        }
        std::cout << "walk of seed " << m_seed << ": " << taken << " steps, " << m_watch.compared
                  << " cancelled commands compared\n";
    }

private:
    std::string trace(int n, const char* name) const
    {
        return "KV_WALK_SEED=" + std::to_string(m_seed) + " step " + std::to_string(n) + " (" + name + ")";
    }

    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }
    bool coin(double chance) { return std::bernoulli_distribution(chance)(m_random); }
    template <class T>
    const T& oneOf(const std::vector<T>& choices)
    {
        return choices[static_cast<std::size_t>(pick(0, static_cast<int>(choices.size()) - 1))];
    }

    Kr::Document* currentDocument() const
    {
        Kv::AssetSession* session = m_host->activeSession();
        Kr::Asset* asset = session ? session->asset() : nullptr;
        return Kr::AssetUtil::isValidAsset(asset) ? asset->document() : nullptr;
    }

    static bool runsACommand(Kv::CommandMgr* manager)
    {
        if (!manager)
            return false;
        if (!manager->nonStackedCommands().empty() || manager->hasCommandRunning())
            return true;
        for (Kv::CommandBase* command : manager->commandStack())
            if (idOf(command) != Kv::CommandDefinition::selectCommandId())
                return true;
        return false;
    }

    bool idle() const { return !runsACommand(m_host->commandManager()) && !runsACommand(Kv::CommandMgr::get()); }

    Kv::RealValueCommandInput* distance() const
    {
        Kv::CommandMgr* manager = m_host->commandManager();
        auto* command = dynamic_cast<Kv::InteractiveCommand*>(manager ? manager->activeCommand() : nullptr);
        Kv::CommandInputSet* inputs = command ? command->commandInputSet() : nullptr;
        return inputs ? dynamic_cast<Kv::RealValueCommandInput*>(inputs->getInputMatchingKey(L"Distance", false))
                      : nullptr;
    }

    Kv::DistanceManipulator* handle() const
    {
        Kv::RealValueCommandInput* input = distance();
        if (!input || input->getExistingManipulators().empty())
            return nullptr;
        return dynamic_cast<Kv::DistanceManipulator*>(input->getExistingManipulators().front());
    }

    /// Runs a line that may fail. A command line that fails leaves the design as it was, when no
    /// other command ran: one that did may redo its preview as it resumes.
    void type(const std::wstring& line)
    {
        Kr::Document* document = currentDocument();
        const std::optional<Kr::DesignSnapshot> before =
            document && idle() ? std::optional<Kr::DesignSnapshot>(document->snapshot()) : std::nullopt;
        const Kr::TextCommandResult result = m_host->run(line);
        if (result.succeeded() || !line.starts_with(L"Commands.Start") || !before
            || !Kr::DocumentMgr::get().isValid(document))
            return;
        EXPECT_EQ(document->snapshot().toString(), before->toString())
            << "the failing line " << Kr::toUtf8(line) << " changed the design: " << Kr::toUtf8(result.message());
    }

    void openOne() { m_host->openSampleDesign(L"Sample" + std::to_wstring(++m_opened)); }

    std::vector<Step> allSteps()
    {
        return {
            {"start extrude", 8, [this] { return type(L"Commands.Start ExtrudeCommand"), true; }},
            {"start hole", 4,
             [this] {
                 type(oneOf<std::wstring>({
                     L"Commands.Start AddHoleCommand Name string::Vent Diameter double::4",
                     L"Commands.Start AddHoleCommand Name string::Vent Diameter double::0",
                     L"Commands.Start AddHoleCommand Diameter double::2",
                     L"Commands.Start AddHoleCommand Name string::\"A \\\"quoted\\\" vent\" Diameter double::1.5",
                 }));
                 return true;
             }},
            {"start held", 4, [this] { return type(L"Commands.Start HeldCommand"), true; }},
            {"start flaky", 4, [this] { return type(L"Commands.Start FlakyCommand"), true; }},
            {"type distance", 10,
             [this] {
                 if (!distance())
                     return false;
                 type(oneOf<std::wstring>({
                     L"Commands.SetDouble Distance 0 (12 mm) ()",
                     L"Commands.SetDouble Distance 0 (2 * 5 mm) ()",
                     L"Commands.SetDouble Distance 0 (max(1 mm, 3 mm)) ()",
                     L"Commands.SetDouble Distance 0 (2 cm) (depth)",
                     L"Commands.SetDouble Distance 0 (depth * 2) ()",
                     L"Commands.SetDouble Distance 1.5 () ()",
                     L"Commands.SetDouble Distance 0 (10 mm +) ()",
                     L"Commands.SetDouble Distance 0 (-3 mm) ()",
                     L"Commands.SetDouble Distance 0 (1 / 0 mm) ()",
                     L"Commands.SetDouble Distance 0 (nothing * 2) ()",
                     L"Commands.SetDouble Distance wide () ()",
                 }));
                 return true;
             }},
            {"pick", 8,
             [this] {
                 if (!distance())
                     return false;
                 type(oneOf<std::wstring>({
                     L"Commands.SetSelections Profile \"Design/Plate:1\" (0,0,5)",
                     L"Commands.SetSelections Profile \"Design/Plate:1\" (0,0,5)",
                     L"Commands.SetSelections Profile \"Design/Hole:2\" (1,1,5)",
                     L"Commands.SetSelections Profile \"Design/Plate:9\" (0,0,5)",
                     L"Commands.SetSelections Profile",
                 }));
                 return true;
             }},
            {"drag", 8,
             [this] {
                 Kv::DistanceManipulator* dragged = handle();
                 KvTest::ManipulatorGraphics* graphics = dragged ? KvTest::ManipulatorGraphics::of(dragged) : nullptr;
                 if (!graphics || !graphics->shown())
                     return false;
                 const double a = pick(-5, 40) / 4.0, b = pick(-5, 40) / 4.0;
                 graphics->drag({a, b});
                 m_host->drain();
                 return true;
             }},
            {"drag and let go midway", 2,
             [this] {
                 Kv::DistanceManipulator* dragged = handle();
                 KvTest::ManipulatorGraphics* graphics = dragged ? KvTest::ManipulatorGraphics::of(dragged) : nullptr;
                 if (!graphics || !graphics->shown())
                     return false;
                 // The drag is never ended: the next step finds the handle in the middle of it.
                 dragged->activateManipulator();
                 dragged->beginChanges();
                 dragged->distance(pick(1, 20) / 4.0);
                 m_host->drain();
                 return true;
             }},
            {"commit", 8, [this] { return type(L"Commands.Start CommitCommand"), true; }},
            {"cancel", 6, [this] { return type(L"Commands.Start CancelCommand"), true; }},
            {"cancel from the host", 2, [this] { return m_host->cancelRunningCommand(), true; }},
            {"undo", 5,
             [this] {
                 Kr::Document* document = currentDocument();
                 if (!document || !idle())
                     return false;
                 document->transactionMgr()->undo();
                 m_host->drain();
                 return true;
             }},
            {"redo", 3,
             [this] {
                 Kr::Document* document = currentDocument();
                 if (!document || !idle())
                     return false;
                 document->transactionMgr()->redo();
                 m_host->drain();
                 return true;
             }},
            {"delete an entity", 3,
             [this] {
                 Kr::Document* document = currentDocument();
                 if (!document || !idle() || document->activeAsset()->entities().empty())
                     return false;
                 Kr::Asset* asset = document->activeAsset();
                 Kr::Entity* doomed = oneOf(asset->entities());
                 Kr::TransactionMgr* transactions = document->transactionMgr();
                 transactions->start(L"Delete", "Delete");
                 asset->deleteEntity(doomed);
                 transactions->commit();
                 m_host->drain();
                 return true;
             }},
            {"switch window", 3,
             [this] {
                 m_host->switchWindow(Kv::SessionMgr::activeSessionMgrIndex() == 0 ? 1 : 0);
                 return true;
             }},
            {"switch document", 4,
             [this] {
                 auto& documents = Kr::DocumentMgr::get();
                 if (documents.documents() == 0)
                     return false;
                 m_host->setCurrent(
                     documents.document(static_cast<std::size_t>(pick(0, int(documents.documents()) - 1))));
                 return true;
             }},
            {"close the document", 3,
             [this] {
                 Kr::Document* document = currentDocument();
                 if (!document)
                     return false;
                 m_host->closeDocument(document);
                 return true;
             }},
            {"close the document as a command ends", 2,
             [this] {
                 if (m_watch.closeAtNextEnd || !currentDocument())
                     return false;
                 m_watch.closeAtNextEnd = true;
                 return true;
             }},
            {"open a document", 3,
             [this] {
                 if (Kr::DocumentMgr::get().documents() >= 4)
                     return false;
                 openOne();
                 return true;
             }},
        };
    }

    void checkAfterStep()
    {
        // The list comes back by value: each alert is read from this one copy.
        const std::vector<Kr::BugAlert> alerts = Kr::bugAlerts();
        for (std::size_t i = m_alerts; i < alerts.size(); ++i)
            ADD_FAILURE() << "bug alert: " << alerts[i].condition << " in " << alerts[i].function << " at "
                          << alerts[i].file << ":" << alerts[i].line;
        m_alerts = alerts.size();
        auto& documents = Kr::DocumentMgr::get();
        for (std::size_t i = 0; i < documents.documents(); ++i) {
            Kr::Document* document = documents.document(i);
            bool running = false;
            for (const auto& asset : document->assets())
                if (Kv::AssetSession* session = Kv::SessionMgr::assetSession(asset.get()))
                    running = running || runsACommand(session->commandManager());
            if (running)
                continue;
            Kr::TransactionMgr* transactions = document->transactionMgr();
            EXPECT_EQ(transactions->currentTransaction(), transactions->sessionTransaction())
                << "a transaction stays open in " << Kr::toUtf8(document->displayName()) << " with no command running";
        }
        // The walk goes on in an open document, as a user whose last window emptied opens another.
        if (documents.documents() == 0)
            openOne();
    }

    const unsigned long long m_seed;
    const int m_steps;
    std::mt19937_64 m_random;
    // Outlive the host, which ends the commands still running as it closes the documents.
    TestCommandDefinition m_held;
    TestCommandDefinition m_flaky;
    DesignWatch m_watch;
    std::unique_ptr<KvHost::Host> m_host;
    std::size_t m_alerts = Kr::bugAlerts().size();
    int m_opened = 0;
};

class SeededWalk : public RandomWalk, public ::testing::WithParamInterface<unsigned> {
protected:
    SeededWalk()
        : RandomWalk(GetParam(), static_cast<int>(setting("KV_WALK_TOTAL", kDefaultTotalSteps) / std::size(kSeeds)))
    {
    }
};

} // namespace

TEST_F(RandomWalk, LeavesNoAlertNoOpenTransactionAndNoTraceOfACancelledCommand)
{
    walk();
}

TEST_P(SeededWalk, LeavesNoAlertNoOpenTransactionAndNoTraceOfACancelledCommand)
{
    walk();
}

INSTANTIATE_TEST_SUITE_P(Seeds, SeededWalk, ::testing::ValuesIn(kSeeds),
                         [](const ::testing::TestParamInfo<unsigned>& seed) { return std::to_string(seed.param); });
