#include "DamagedText.h"

#include "Foundation/TextConversion.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <type_traits>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#include <sanitizer/common_interface_defs.h>
#define KVTEST_SANITIZED 1
#endif

namespace KvTest {

namespace {

constexpr std::size_t kPrintedLength = 400;

const char* const kHugeNumbers[] = {"1e308",
                                    "-1e309",
                                    "1e-400",
                                    "18446744073709551616",
                                    "-9223372036854775809",
                                    "4294967296",
                                    "2147483648",
                                    "NaN",
                                    "-inf",
                                    "0x7fffffff",
                                    "123456789012345678901234567890123456789"};
const char* const kStrays[] = {"\"", "'", "\\", "\\\"", "(", ")",  "[",  "]",    "{", "}",
                               ",",  ":", "=",  "::",   " ", "\t", "\n", "\r\n", "#"};
const char* const kWrongKinds[] = {"null",     "true", "false", "[]",   "{}",         "\"\"",
                                   "\"text\"", "0",    "-1",    "[[]]", "{\"a\":{}}", "[null]"};
const char* const kInvalidUtf8[] = {"\xff",     "\xfe\xff", "\xc3", "\xe2\x82", "\xed\xa0\x80", "\xf4\x90\x80\x80",
                                    "\xc0\xaf", "\x80",     "\x01"};

std::string nested(std::size_t depth, const char* open)
{
    std::string text;
    for (std::size_t i = 0; i < depth; ++i)
        text += open;
    return text;
}

RoundClock* g_running = nullptr;

#ifdef KVTEST_SANITIZED
void printRunningRound()
{
    if (g_running)
        std::fprintf(stderr, "\nDamaged input that ended the process: %s\n", g_running->current().c_str());
}
#endif

template <class Char>
std::string printableOf(const std::basic_string<Char>& text)
{
    std::string out;
    for (const Char c : text) {
        const auto code = static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<Char>>(c));
        if (out.size() > kPrintedLength) {
            out += "...";
            break;
        }
        if (code >= 0x20 && code < 0x7f && code != '\\') {
            out += static_cast<char>(code);
        } else {
            char escape[16];
            std::snprintf(escape, sizeof escape, code <= 0xff ? "\\x%02x" : "\\u{%x}", code);
            out += escape;
        }
    }
    return out;
}

} // namespace

std::string DamageRun::describe() const
{
    return std::string(damageSeedVariable) + "=" + std::to_string(seed) + ", " + damageRoundsVariable + "="
         + std::to_string(rounds);
}

DamageRun damageRun(int defaultRounds)
{
    DamageRun run{0, defaultRounds};
    if (const char* seed = std::getenv(damageSeedVariable); seed && *seed)
        run.seed = std::strtoull(seed, nullptr, 10);
    else
        run.seed = std::random_device()();
    if (const char* rounds = std::getenv(damageRoundsVariable); rounds && *rounds)
        run.rounds = std::max(1, std::atoi(rounds));
    return run;
}

std::string Damager::damaged(std::string sample)
{
    const std::size_t mutations = 1 + below(3);
    for (std::size_t i = 0; i < mutations; ++i)
        mutate(sample);
    return sample;
}

std::wstring Damager::damaged(const std::wstring& sample)
{
    std::wstring text = Kr::fromUtf8(damaged(Kr::toUtf8(sample)));
    if (oneIn(4)) {
        // Lone surrogates, code points beyond Unicode and a NUL, which only a wide text holds.
        const wchar_t strays[] = {wchar_t(0xD800), wchar_t(0xDFFF), wchar_t(0x110000), wchar_t(0x7FFFFFFF), L'\0'};
        text.insert(below(text.size() + 1), 1, strays[below(std::size(strays))]);
    }
    return text;
}

void Damager::mutate(std::string& text)
{
    const std::size_t at = below(text.size() + 1);
    const auto pick = [this](const auto& list) { return std::string(list[below(std::size(list))]); };
    switch (below(10)) {
    case 0: text.resize(at); break;
    case 1:
        if (!text.empty())
            text[below(text.size())] ^= static_cast<char>(1u << below(8));
        break;
    case 2: text.insert(at, pick(kStrays)); break;
    case 3: text.insert(at, pick(kHugeNumbers)); break;
    case 4: {
        const char* const opens[] = {"[", "{\"a\":", "(", "-(", "<a>", "\"", "sin("};
        text.insert(at, nested(oneIn(2) ? 70 : 5000 + below(20000), opens[below(std::size(opens))]));
        break;
    }
    case 5: {
        // A value of another kind where one starts: after a colon, a comma or an opening bracket.
        const std::size_t from = text.find_first_of(":,[", at);
        if (from == std::string::npos)
            text.insert(at, pick(kWrongKinds));
        else {
            const std::size_t end = text.find_first_of(",]}", from + 1);
            text.replace(from + 1, (end == std::string::npos ? text.size() : end) - from - 1, pick(kWrongKinds));
        }
        break;
    }
    case 6: text.insert(at, pick(kInvalidUtf8)); break;
    case 7: text.erase(at, below(text.size() - at + 1)); break;
    case 8: text.insert(at, text.substr(below(text.size() + 1), below(64))); break;
    default: text.insert(at, std::string(1, static_cast<char>(below(256)))); break;
    }
}

RoundClock::RoundClock(std::string what, DamageRun run, std::chrono::seconds bound)
    : m_what(std::move(what))
    , m_run(run)
    , m_bound(bound)
    , m_watcher([this] { watch(); })
{
    g_running = this;
#ifdef KVTEST_SANITIZED
    __sanitizer_set_death_callback(&printRunningRound);
#endif
    std::cerr << m_what << ": " << m_run.describe() << std::endl;
}

RoundClock::~RoundClock()
{
    {
        std::lock_guard guard(m_mutex);
        m_ending = true;
    }
    m_changed.notify_all();
    m_watcher.join();
    g_running = nullptr;
}

void RoundClock::start(int round, const std::string& input)
{
    {
        std::lock_guard guard(m_mutex);
        m_round = round;
        m_input = input;
        m_deadline = std::chrono::steady_clock::now() + m_bound;
    }
    m_changed.notify_all();
}

void RoundClock::stop()
{
    std::lock_guard guard(m_mutex);
    m_round = -1;
}

std::string RoundClock::current() const
{
    std::lock_guard guard(m_mutex);
    return m_what + ", " + m_run.describe() + ": round " + std::to_string(m_round) + ", input \"" + m_input + "\"";
}

void RoundClock::watch()
{
    std::unique_lock guard(m_mutex);
    while (!m_ending) {
        if (m_round < 0) {
            m_changed.wait(guard);
            continue;
        }
        const int round = m_round;
        if (m_changed.wait_until(guard, m_deadline) == std::cv_status::timeout && m_round == round && !m_ending) {
            guard.unlock();
            std::fprintf(stderr, "\nA round ran over %lld s: %s\n", static_cast<long long>(m_bound.count()),
                         current().c_str());
            std::abort();
        }
    }
}

std::string printable(const std::string& text)
{
    return printableOf(text);
}

std::string printable(const std::wstring& text)
{
    return printableOf(text);
}

} // namespace KvTest
