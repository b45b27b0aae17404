// kvbench [--check] [Google Benchmark's options]: runs the measures, then prints each target of
// the library beside the figure measured in this run. With --check it exits with 1 when a target
// is missed or a measure could not be taken.

#include "Allocations.h"
#include "Environment.h"
#include "Fixtures.h"

#include "Host.h"
#include "Samples/SampleAddIn.h"

#include "CommandFramework/Manager/CommandMgr.h"
#include "Inputs/CommandInputSet.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <fcntl.h>
#include <linux/perf_event.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace KvBench {
/// Each measure runs for at least MIN_TIME seconds. Answers the measures in the order they are to
/// run, each with the names of the runs of its sizes.
std::vector<std::vector<std::string>> registerMeasures(double minTime);
} // namespace KvBench

namespace {

/// Keeps each run's real time per iteration, in nanoseconds, or why it could not be taken: the
/// fastest iteration where the measure reports it, the mean of the run otherwise. Of a measure
/// repeated, the fastest repetition stands: a moment's load on the machine slows a run and never
/// speeds one, so that it does not decide a ratio.
class Collector : public benchmark::ConsoleReporter {
public:
    /// The program runs the measures in rounds, each a run of its own: the machine is described
    /// once.
    bool ReportContext(const Context& context) override
    {
        return std::exchange(m_described, true) || ConsoleReporter::ReportContext(context);
    }

    struct Figure {
        double nanoseconds = 0;
        std::string error;
    };
    std::map<std::string, Figure> figures;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const auto& run : runs) {
            if (run.run_type != Run::RT_Iteration)
                continue;
            Figure figure;
            if (run.error_occurred)
                figure.error = run.error_message;
            else if (const auto fastest = run.counters.find(KvBench::fastestIterationCounter);
                     fastest != run.counters.end())
                figure.nanoseconds = fastest->second.value;
            else if (run.iterations > 0)
                figure.nanoseconds = run.real_accumulated_time * 1e9 / static_cast<double>(run.iterations);
            const auto& name = run.run_name;
            const auto [kept, first] =
                figures.try_emplace(name.function_name + (name.args.empty() ? "" : "/" + name.args), figure);
            if (!first && kept->second.error.empty()
                && (!figure.error.empty() || figure.nanoseconds < kept->second.nanoseconds))
                kept->second = figure;
        }
        ConsoleReporter::ReportRuns(runs);
    }

private:
    bool m_described = false;
};

/// The runs that the filter given on the command line selects, as Google Benchmark reads it: an
/// extended regular expression searched in the run's name, a leading '-' for the runs it does not
/// match; empty or "all" for every run.
class Filter {
public:
    /// Throws `std::regex_error` for an expression that cannot be read.
    explicit Filter(const std::string& text)
        : m_negative(!text.empty() && text.front() == '-')
        , m_all(text.empty() || text == "all")
        , m_expression(m_all ? std::string(".") : text.substr(m_negative ? 1 : 0), std::regex::extended)
    {
    }

    /// RUN as the table names it, "dialog/100"; matched with a slash after it, as the figures'
    /// own names go on after one.
    bool selects(const std::string& run) const
    {
        return m_all || std::regex_search(run + "/", m_expression) != m_negative;
    }

private:
    bool m_negative;
    bool m_all;
    std::regex m_expression;
};

/// Runs every measure the filter selects, REPETITIONS times, in rounds: a measure's sizes one after
/// the other, round after round, before the next measure begins. A moment's load on the machine
/// thus falls on a round of both sizes rather than on the repetitions of one size alone, and the
/// measures keep their order, which decides what each finds left on the heap.
void runInRounds(const std::vector<std::vector<std::string>>& measures, const Filter& filter, int repetitions,
                 Collector& collector)
{
    for (const auto& sizes : measures) {
        std::vector<std::string> runs;
        for (const auto& run : sizes)
            if (filter.selects(run))
                runs.push_back(run);
        for (int round = 0; round < repetitions; ++round)
            for (const auto& run : runs)
                benchmark::RunSpecifiedBenchmarks(&collector, "^" + run + "/");
    }
}

/// One line of the table: the figure as text, and whether it meets its target; no value when the
/// measure was not taken.
struct Line {
    std::string measure;
    std::string figure;
    std::string target;
    std::optional<bool> met;
};

std::string printed(const char* format, double a, double b = 0, double c = 0)
{
    char text[160];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

std::string duration(double nanoseconds)
{
    if (nanoseconds < 1e3)
        return printed("%.1f ns", nanoseconds);
    if (nanoseconds < 1e6)
        return printed("%.2f us", nanoseconds / 1e3);
    return printed("%.2f ms", nanoseconds / 1e6);
}

class Table {
public:
    explicit Table(const Collector& collector)
        : m_collector(collector)
    {
    }

    /// The figure of a run, or a line that says why there is none.
    const Collector::Figure* figure(const std::string& name, const std::string& measure, const std::string& target)
    {
        const auto found = m_collector.figures.find(name);
        if (found == m_collector.figures.end()) {
            notMeasured(measure, target, "not run");
            return nullptr;
        }
        if (!found->second.error.empty()) {
            notMeasured(measure, target, found->second.error);
            return nullptr;
        }
        return &found->second;
    }

    /// The notification beside the bare calls of as many `std::function`s, a Qt signal and
    /// Boost.Signals2, all with the same subscribers.
    void notifyLine(int subscribers)
    {
        const std::string measure = "Kv::Notification::notify, " + std::to_string(subscribers)
                                  + (subscribers == 1 ? " subscriber" : " subscribers");
        const std::string target = "<= 2 x bare, <= 0.5 x Qt and Signals2";
        const std::string arg = "/" + std::to_string(subscribers);
        const auto* kv = figure("notify/Notification" + arg, measure, target);
        const auto* bare = kv ? figure("notify/Function" + arg, measure, target) : nullptr;
        const auto* qt = bare ? figure("notify/QtSignal" + arg, measure, target) : nullptr;
        const auto* boost = qt ? figure("notify/Signals2" + arg, measure, target) : nullptr;
        if (!boost)
            return;
        const double toBare = kv->nanoseconds / bare->nanoseconds;
        const double toSignals = kv->nanoseconds / std::min(qt->nanoseconds, boost->nanoseconds);
        // A client's notification made by std::make_shared is shown beside them; the target is
        // the library's.
        const auto shared = m_collector.figures.find("notify/SharedNotification" + arg);
        const std::string sharedFigure = shared == m_collector.figures.end() || !shared->second.error.empty()
                                           ? std::string()
                                           : "; std::make_shared " + duration(shared->second.nanoseconds) + ": "
                                                 + printed("%.2f x", shared->second.nanoseconds / bare->nanoseconds);
        add({measure,
             duration(kv->nanoseconds) + " (bare " + duration(bare->nanoseconds) + ": " + printed("%.2f x", toBare)
                 + "; Qt " + duration(qt->nanoseconds) + ", Signals2 " + duration(boost->nanoseconds) + ": "
                 + printed("%.2f x", toSignals) + sharedFigure + ")",
             target, toBare <= 2 && toSignals <= 0.5});
    }

    /// The time of one of the ITEMS that a run of the measure did.
    void itemTimeLine(const std::string& measure, const std::string& name, int items, double limitNanoseconds)
    {
        const std::string target = "< " + duration(limitNanoseconds);
        if (const auto* taken = figure(name + "/" + std::to_string(items), measure, target)) {
            const double each = taken->nanoseconds / items;
            add({measure, duration(each), target, each < limitNanoseconds});
        }
    }

    void ratioLine(const std::string& measure, const std::string& name, int small, int large, double limit)
    {
        const std::string target = printed("<= %.0f x", limit);
        const auto* few = figure(name + "/" + std::to_string(small), measure, target);
        const auto* many = few ? figure(name + "/" + std::to_string(large), measure, target) : nullptr;
        if (!many)
            return;
        const double ratio = many->nanoseconds / few->nanoseconds;
        add({measure,
             printed("%.2f x", ratio) + " (" + duration(many->nanoseconds) + " / " + duration(few->nanoseconds) + ")",
             target, ratio <= limit});
    }

    void timeLine(const std::string& measure, const std::string& name, double limitNanoseconds)
    {
        const std::string target = "< " + duration(limitNanoseconds);
        if (const auto* taken = figure(name, measure, target))
            add({measure, duration(taken->nanoseconds), target, taken->nanoseconds < limitNanoseconds});
    }

    void add(Line line) { m_lines.push_back(std::move(line)); }
    void append(const Table& other) { m_lines.insert(m_lines.end(), other.m_lines.begin(), other.m_lines.end()); }
    void notMeasured(const std::string& measure, const std::string& target, const std::string& why)
    {
        m_lines.push_back({measure, "not measured: " + why, target, std::nullopt});
    }

    /// Prints the table; answers whether every target was met.
    bool print() const
    {
        std::size_t widths[2] = {7, 6};
        for (const auto& line : m_lines) {
            widths[0] = std::max(widths[0], line.measure.size());
            widths[1] = std::max(widths[1], line.figure.size());
        }
        const auto row = [&](const std::string& a, const std::string& b, const std::string& c, const std::string& d) {
            std::printf("%-*s  %-*s  %-30s %s\n", static_cast<int>(widths[0]), a.c_str(), static_cast<int>(widths[1]),
                        b.c_str(), c.c_str(), d.c_str());
        };
        std::printf("\n");
        row("Measure", "Figure", "Target", "");
        bool all = true;
        for (const auto& line : m_lines) {
            const bool met = line.met.value_or(false);
            all = all && met;
            row(line.measure, line.figure, line.target, met ? "ok" : "MISS");
        }
        std::fflush(stdout);
        return all;
    }

private:
    const Collector& m_collector;
    std::vector<Line> m_lines;
};

/// The peak resident memory of a traced child that is stopped at its exit, in kilobytes; 0 when
/// it cannot be read.
long peakKilobytesOf(pid_t child)
{
    std::FILE* file = std::fopen(("/proc/" + std::to_string(child) + "/status").c_str(), "r");
    if (!file)
        return 0;
    long kilobytes = 0;
    char line[256];
    while (std::fgets(line, sizeof line, file))
        if (std::sscanf(line, "VmHWM: %ld kB", &kilobytes) == 1)
            break;
    std::fclose(file);
    return kilobytes;
}

/// What a traced run of a program took: its wall time, its peak resident memory and, where the
/// machine counts them, the instructions it ran in user space.
struct TracedRun {
    double milliseconds = 0;
    long peakKilobytes = 0;
    std::optional<long long> instructions;
};

/// A counter of the instructions that the process runs in user space, from now on; -1 when the
/// machine offers none.
int instructionCounter(pid_t process)
{
    perf_event_attr attributes{};
    attributes.type = PERF_TYPE_HARDWARE;
    attributes.size = sizeof attributes;
    attributes.config = PERF_COUNT_HW_INSTRUCTIONS;
    attributes.exclude_kernel = 1;
    attributes.exclude_hv = 1;
    attributes.inherit = 1;
    return static_cast<int>(::syscall(SYS_perf_event_open, &attributes, process, -1, -1, PERF_FLAG_FD_CLOEXEC));
}

/// Runs the program on a transcript (an empty standard input by default), traced so that its peak
/// memory is read from its own image just before it exits: the resource usage of a child counts
/// the memory of the process it was forked from. The instructions are counted from the loaded
/// image to that exit. Nothing when the program did not run to a clean end.
std::optional<TracedRun> runTraced(const std::filesystem::path& program, const std::string& transcript = "-")
{
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        ::execl(program.c_str(), program.c_str(), transcript.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (child < 0)
        return std::nullopt;
    TracedRun run;
    int counter = -1;
    bool optionsSet = false;
    for (;;) {
        int status = 0;
        if (::waitpid(child, &status, 0) != child)
            break;
        if (WIFEXITED(status) || WIFSIGNALED(status)) {
            if (counter >= 0)
                ::close(counter);
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || run.peakKilobytes == 0)
                return std::nullopt;
            run.milliseconds =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            return run;
        }
        int pass = 0;
        if (!optionsSet) {
            // The stop after the program image was loaded.
            ::ptrace(PTRACE_SETOPTIONS, child, nullptr, reinterpret_cast<void*>(PTRACE_O_TRACEEXIT));
            optionsSet = true;
            counter = instructionCounter(child);
        } else if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
            run.peakKilobytes = peakKilobytesOf(child);
            long long counted = 0;
            if (counter >= 0 && ::read(counter, &counted, sizeof counted) == sizeof counted)
                run.instructions = counted;
        } else {
            pass = WSTOPSIG(status);
        }
        ::ptrace(PTRACE_CONT, child, nullptr, reinterpret_cast<void*>(static_cast<long>(pass)));
    }
    if (counter >= 0)
        ::close(counter);
    return std::nullopt;
}

/// Runs the console host on an empty transcript as a child process, five times: the median wall
/// time and the largest peak resident memory.
void measureHostStart(Table& table)
{
    const std::string measure = "kvhost on an empty transcript";
    const std::string target = "< 50 ms and < 60 MB";
    const auto program = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "kvhost";
    if (!std::filesystem::exists(program)) {
        table.notMeasured(measure, target, program.string() + " is not built");
        return;
    }
    std::vector<double> walls;
    long peakKilobytes = 0;
    for (int run = 0; run < 5; ++run) {
        const auto taken = runTraced(program);
        if (!taken) {
            table.notMeasured(measure, target, "kvhost did not run to a clean end, or could not be traced");
            return;
        }
        walls.push_back(taken->milliseconds);
        peakKilobytes = std::max(peakKilobytes, taken->peakKilobytes);
    }
    std::sort(walls.begin(), walls.end());
    const double wall = walls[walls.size() / 2];
    const double megabytes = static_cast<double>(peakKilobytes) / 1024.0;
    table.add({measure, printed("%.1f ms, %.1f MB", wall, megabytes), target, wall < 50 && megabytes < 60});
}

/// Runs the client's own measures of a notification (bench/client, built against the installed
/// package by tools/bench) and sets each firing beside the bare calls of that program.
void measureClientNotify(Table& table, int repetitions)
{
    const std::string target = "<= 2 x bare";
    const auto program =
        std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "client" / "kvbench-client";
    const auto measure = [](int subscribers) {
        return "Kv::Notification::notify in a client's program, " + std::to_string(subscribers)
             + (subscribers == 1 ? " subscriber" : " subscribers");
    };
    std::map<std::string, double> figures;
    if (std::filesystem::exists(program)) {
        std::string command = program.string();
        // As the project's own measures: as many runs, the fastest standing.
        command += " --benchmark_format=csv --benchmark_min_time=0.1 --benchmark_repetitions="
                 + std::to_string(repetitions) + " 2>/dev/null";
        if (std::FILE* output = ::popen(command.c_str(), "r")) {
            char line[512];
            while (std::fgets(line, sizeof line, output)) {
                char name[128];
                long long iterations = 0;
                double realTime = 0;
                if (std::sscanf(line, "\"%127[^\"]\",%lld,%lf", name, &iterations, &realTime) == 3) {
                    double& kept = figures.try_emplace(name, realTime).first->second;
                    kept = std::min(kept, realTime);
                }
            }
            ::pclose(output);
        }
    }
    for (const int subscribers : {1, 8, 64}) {
        const std::string arg = std::to_string(subscribers);
        const auto kv = figures.find("notify/Notification/" + arg);
        const auto bare = figures.find("notify/Function/" + arg);
        if (kv == figures.end() || bare == figures.end()) {
            table.notMeasured(measure(subscribers), target,
                              program.string() + " is not built or did not run; tools/bench builds it");
            continue;
        }
        const double ratio = kv->second / bare->second;
        table.add({measure(subscribers),
                   duration(kv->second) + " (bare " + duration(bare->second) + ": " + printed("%.2f x", ratio) + ")",
                   target, ratio <= 2});
    }
}

/// A transcript of LINES lines that each add a hole to the host's design.
std::string holeTranscript(int lines)
{
    const std::string transcript = KvBench::benchRoot() + "/holes-" + std::to_string(lines) + ".txt";
    if (std::FILE* file = std::fopen(transcript.c_str(), "w")) {
        for (int i = 0; i < lines; ++i)
            std::fputs("Commands.Start AddHoleCommand Name string::Vent Diameter double::4\n", file);
        std::fclose(file);
    }
    return transcript;
}

/// Runs the console host on 1,000 and on 3,000 lines that each add a hole, then list the design,
/// REPETITIONS times each: what each line past the first thousand adds, in instructions where the
/// machine counts them and otherwise in time, the fewest and the fastest of the runs standing.
void measureHostLineWork(Table& table, int repetitions)
{
    const std::string measure = "kvhost, the work of a line that adds a hole, 3,000 against 1,000";
    const auto program = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "kvhost";
    std::map<int, TracedRun> fewest;
    bool counted = true;
    for (const int lines : {1000, 3000}) {
        const std::string transcript = holeTranscript(lines);
        for (int run = 0; run < repetitions; ++run) {
            const auto taken = std::filesystem::exists(program) ? runTraced(program, transcript) : std::nullopt;
            if (!taken) {
                table.notMeasured(measure, "<= 75,000 instructions",
                                  "kvhost is not built or did not run the transcript to a clean end");
                return;
            }
            counted = counted && taken->instructions.has_value();
            auto [kept, first] = fewest.try_emplace(lines, *taken);
            if (!first) {
                kept->second.milliseconds = std::min(kept->second.milliseconds, taken->milliseconds);
                if (taken->instructions && kept->second.instructions)
                    kept->second.instructions = std::min(*kept->second.instructions, *taken->instructions);
            }
        }
    }
    const double perLineNanoseconds = (fewest[3000].milliseconds - fewest[1000].milliseconds) * 1e6 / 2000.0;
    if (!counted) {
        // Without a counter of instructions the time stands for them, against the time that an
        // entity's line takes in the library's own process.
        table.add({measure + " (no instruction counter: by time)", duration(perLineNanoseconds), "< 30.00 us",
                   perLineNanoseconds < 30e3});
        return;
    }
    const double perLine = static_cast<double>(*fewest[3000].instructions - *fewest[1000].instructions) / 2000.0;
    table.add({measure, printed("%.0f instructions (", perLine) + duration(perLineNanoseconds) + ")",
               "<= 75,000 instructions", perLine <= 75000});
}

/// Runs the console host on 1,000 and on 10,000 lines that each add a hole to its design, which it
/// then prints: the peak memory that each line past the first thousand adds.
void measureHostLines(Table& table)
{
    const std::string measure = "kvhost, the memory of a line that adds a hole, 10,000 against 1,000";
    const std::string target = "<= 2 KB a line";
    const auto program = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "kvhost";
    if (!std::filesystem::exists(program)) {
        table.notMeasured(measure, target, program.string() + " is not built");
        return;
    }
    std::map<int, long> peaks;
    for (const int lines : {1000, 10000}) {
        const auto taken = runTraced(program, holeTranscript(lines));
        if (!taken) {
            table.notMeasured(measure, target, "kvhost did not run the transcript to a clean end");
            return;
        }
        peaks[lines] = taken->peakKilobytes;
    }
    const double perLine = static_cast<double>(peaks[10000] - peaks[1000]) * 1024.0 / 9000.0;
    table.add({measure,
               printed("%.0f bytes (%.1f MB to ", perLine, static_cast<double>(peaks[1000]) / 1024.0)
                   + printed("%.1f MB)", static_cast<double>(peaks[10000]) / 1024.0),
               target, perLine <= 2048});
}

/// Starts and cancels held commands: the resident memory after 100,000 against after 10,000.
void measureCommandMemory(Table& table, KvHost::Host& host)
{
    const std::string measure = "memory, 100,000 against 10,000 started and cancelled commands";
    const std::string target = "within 5%";
    KvBench::BenchDefinition definition(
        L"HeldCommand", [](Kv::CommandDefinition* d, Kv::CommandContext* c) { return new KvBench::HeldCommand(d, c); });
    const auto startAndCancel = [&](int count) {
        for (int i = 0; i < count; ++i) {
            definition.execute();
            host.drain();
            if (!host.commandManager() || !host.commandManager()->activeCommand())
                return false;
            host.cancelRunningCommand();
        }
        return true;
    };
    if (!startAndCancel(10000)) {
        table.notMeasured(measure, target, "a held command did not start");
        return;
    }
    const long long after10k = KvBench::residentBytes();
    startAndCancel(90000);
    const long long after100k = KvBench::residentBytes();
    if (after10k <= 0 || after100k <= 0) {
        table.notMeasured(measure, target, "the resident memory cannot be read");
        return;
    }
    const double growth = static_cast<double>(after100k - after10k) / static_cast<double>(after10k);
    table.add({measure,
               printed("%+.1f%% (%.1f MB to %.1f MB)", growth * 100, static_cast<double>(after10k) / 1048576.0,
                       static_cast<double>(after100k) / 1048576.0),
               target, growth <= 0.05});
}

/// Makes a hundred plain inputs that nobody subscribes to: the allocations and the bytes asked of
/// the heap for each, its description and its place in the set included.
void measureInputAllocations(Table& table)
{
    const std::string measure = "one input made, with no subscriber";
    const std::string target = "<= 12 allocations, <= 2 KB";
    constexpr int count = 100;
    std::vector<std::wstring> keys;
    for (int i = 0; i < count; ++i)
        keys.push_back(L"Input" + std::to_wstring(i));
    Kv::CommandInputSet* set = Kv::CommandInputSet::make(nullptr);
    long long allocations = 0;
    long long bytes = 0;
    {
        const KvBench::AllocationCount counted;
        for (const auto& key : keys)
            KvBench::PlainInput::make(set, key);
        allocations = counted.allocations();
        bytes = counted.bytes();
    }
    const bool made = set->getInputCount() == count;
    set->destroy();
    if (!made) {
        table.notMeasured(measure, target, "the set did not take every input");
        return;
    }
    const double each = static_cast<double>(allocations) / count;
    const double eachBytes = static_cast<double>(bytes) / count;
    table.add(
        {measure, printed("%.1f allocations, %.0f bytes", each, eachBytes), target, each <= 12 && eachBytes <= 2048});
}

/// Works the sample command through again and again, as a long session does: the time and the
/// resident memory of 10,000 more cycles against those of the first 1,000.
void measureLongSession(Table& table, KvHost::Host& host)
{
    const std::string measure = "a long session, 10,000 against 1,000 cycles of \"ExtrudeCommand\"";
    const std::string target = "<= 15 x and within 5%";
    KvBench::HandleGraphics::install();
    // The nanoseconds that COUNT cycles take; negative when a step did not take.
    const auto cycles = [&](int count) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < count; ++i)
            if (!KvBench::extrudeCycle(host)) {
                host.cancelRunningCommand();
                return -1.0;
            }
        return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    };
    const double few = cycles(1000);
    const long long afterFew = KvBench::residentBytes();
    const double many = few > 0 ? cycles(10000) : -1.0;
    const long long afterMany = KvBench::residentBytes();
    if (many <= 0) {
        table.notMeasured(measure, target, "a step of the sample command did not take");
        return;
    }
    if (afterFew <= 0 || afterMany <= 0) {
        table.notMeasured(measure, target, "the resident memory cannot be read");
        return;
    }
    const double ratio = many / few;
    const double growth = static_cast<double>(afterMany - afterFew) / static_cast<double>(afterFew);
    table.add({measure,
               printed("%.2f x (", ratio) + duration(many / 10000) + " / " + duration(few / 1000)
                   + printed(" a cycle), %+.1f%% (%.1f MB to ", growth * 100, static_cast<double>(afterFew) / 1048576.0)
                   + printed("%.1f MB)", static_cast<double>(afterMany) / 1048576.0),
               target, ratio <= 15 && growth <= 0.05});
}

} // namespace

int main(int argc, char** argv)
{
    bool check = false;
    // A minimum time given on the command line is the least time of the measures run by time, when
    // profiling one; the growth measures timed alike stretch it with their size.
    double minTime = 0.1;
    // Each timed measure runs five times unless told otherwise, and its fastest run is its figure;
    // the client's program runs as often.
    int repetitions = 5;
    std::string filterText;
    std::vector<char*> arguments;
    for (int i = 0; i < argc; ++i) {
        if (i > 0 && std::strcmp(argv[i], "--check") == 0)
            check = true;
        else if (i > 0 && std::strncmp(argv[i], "--benchmark_min_time=", 21) == 0)
            minTime = std::atof(argv[i] + 21);
        else if (i > 0 && std::strncmp(argv[i], "--benchmark_repetitions=", 24) == 0)
            repetitions = std::max(1, std::atoi(argv[i] + 24));
        else if (i > 0 && std::strncmp(argv[i], "--benchmark_filter=", 19) == 0)
            filterText = argv[i] + 19;
        else if (i > 0
                 && (std::strncmp(argv[i], "--benchmark_display_aggregates_only", 35) == 0
                     || std::strncmp(argv[i], "--benchmark_report_aggregates_only", 34) == 0)) {
            // The figures are read from each run, which these would hide.
            std::fprintf(stderr, "kvbench: %s is not taken: every run is read for its figure\n", argv[i]);
            return 2;
        } else
            arguments.push_back(argv[i]);
    }
    std::optional<Filter> filter;
    try {
        filter.emplace(filterText);
    } catch (const std::regex_error&) {
        std::fprintf(stderr, "kvbench: the filter %s is not a regular expression\n", filterText.c_str());
        return 2;
    }
    // The rounds repeat the runs; each is a single one for Google Benchmark.
    std::string repeated = "--benchmark_repetitions=1";
    arguments.push_back(repeated.data());
    int count = static_cast<int>(arguments.size());
    arguments.push_back(nullptr);
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data()))
        return 2;

    QCoreApplication application(count, arguments.data());
    bool met = false;
    {
        KvHost::Host host;
        host.addAddIn(KvHost::sampleAddIn());
        host.openSampleDesign(L"Design");
        KvBench::host(&host);
        // Measured first, while this process holds only the host: the figures of memory must not
        // include what the other measures leave behind.
        Collector collector;
        Table table(collector);
        Table early(collector);
        // These measures are not Google Benchmark's runs; a filter selects them by these names, so
        // that one measure can be taken alone, as under a profiler.
        const auto measureIfSelected = [&filter](const char* name, const auto& measure) {
            if (filter->selects(name))
                measure();
        };
        measureIfSelected("hostStart", [&] { measureHostStart(early); });
        measureIfSelected("hostLines", [&] { measureHostLines(early); });
        measureIfSelected("hostLineWork", [&] { measureHostLineWork(early, repetitions); });
        measureIfSelected("commandMemory", [&] { measureCommandMemory(early, host); });
        measureIfSelected("inputAllocations", [&] { measureInputAllocations(early); });
        measureIfSelected("longSession", [&] { measureLongSession(early, host); });

        runInRounds(KvBench::registerMeasures(minTime), *filter, repetitions, collector);

        table.notifyLine(1);
        table.notifyLine(8);
        table.notifyLine(64);
        measureIfSelected("clientNotify", [&] { measureClientNotify(table, repetitions); });
        table.ratioLine("one input event, among 10,000 against 10 subscribed inputs", "inputEvent", 10, 10000, 2);
        table.ratioLine("flush of 10 changed wrappers, among 100,000 against 1,000", "wrapperFlush", 1000, 100000, 2);
        table.ratioLine("state pass, 1,000 against 100 definitions", "statePass", 100, 1000, 15);
        table.ratioLine("batch selection into an input, 10,000 against 1,000", "batchSelection", 1000, 10000, 13);
        table.ratioLine("making and destroying a dialog, 1,000 against 100 inputs", "dialog", 100, 1000, 12);
        table.ratioLine("appending table rows, 10,000 against 1,000", "tableRows", 1000, 10000, 12);
        table.ratioLine("preset save and load, 100 against 10 presets", "presets", 10, 100, 15);
        table.ratioLine("replay, 1,000 against 100 lines", "replay", 100, 1000, 15);
        table.ratioLine("lines that make entities, 10,000 against 1,000", "entityLines", 1000, 10000, 15);
        table.itemTimeLine("a line that makes an entity, a second document open", "entityLines", 1000, 30e3);
        table.timeLine("one drag step of \"ExtrudeCommand\"", "dragStep", 100e3);
        table.timeLine("one plain command, from execute to destroyed", "plainCommand", 50e3);
        table.append(early);
        met = table.print();
        KvBench::host(nullptr);
    }
    benchmark::Shutdown();
    return check && !met ? 1 : 0;
}
