#pragma once
// Seeded damage for the texts the library reads, and a clock that bounds each round of feeding
// them in. A run takes its seed from KVTEST_DAMAGE_SEED and its round count from
// KVTEST_DAMAGE_ROUNDS, for longer runs; without them it draws a fresh seed and runs the test's
// own count.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <random>
#include <string>
#include <thread>

namespace KvTest {

inline constexpr const char* damageSeedVariable = "KVTEST_DAMAGE_SEED";
inline constexpr const char* damageRoundsVariable = "KVTEST_DAMAGE_ROUNDS";

struct DamageRun {
    std::uint64_t seed;
    int rounds;
    /// "seed S, R rounds", to print beside a failure.
    std::string describe() const;
};

/// The run the environment asks for, `defaultRounds` when it names no count.
DamageRun damageRun(int defaultRounds);

/// Damages texts by seeded random mutation: truncation, flipped bytes, stray quotes and brackets,
/// huge numbers, deep nesting, values of the wrong JSON kind, invalid UTF-8, cut and doubled spans.
class Damager {
public:
    explicit Damager(std::uint64_t seed)
        : m_random(seed)
    {
    }

    /// The sample with one to three mutations.
    std::string damaged(std::string sample);
    /// The same for a wide text, which may also receive code points no UTF-8 can carry.
    std::wstring damaged(const std::wstring& sample);

    /// A number in [0, count).
    std::size_t below(std::size_t count) { return std::uniform_int_distribution<std::size_t>(0, count - 1)(m_random); }
    bool oneIn(std::size_t count) { return below(count) == 0; }

private:
    void mutate(std::string& text);

    std::mt19937_64 m_random;
};

/// Bounds the time of each round. When a round runs over, the process prints the run, the round
/// and its input, and aborts; a sanitizer that ends the process prints them too.
class RoundClock {
public:
    RoundClock(std::string what, DamageRun run, std::chrono::seconds bound = std::chrono::seconds(20));
    ~RoundClock();
    RoundClock(const RoundClock&) = delete;
    RoundClock& operator=(const RoundClock&) = delete;

    void start(int round, const std::string& input);
    void stop();
    /// "what, seed S, R rounds: round N, input ...", for a failure message.
    std::string current() const;

private:
    void watch();

    const std::string m_what;
    const DamageRun m_run;
    const std::chrono::seconds m_bound;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_round = -1;
    std::string m_input;
    std::chrono::steady_clock::time_point m_deadline;
    bool m_ending = false;
    std::thread m_watcher;
};

/// The text with control characters and bytes beyond ASCII written as escapes, cut to a length
/// that a log line can hold.
std::string printable(const std::string& text);
std::string printable(const std::wstring& text);

} // namespace KvTest
