#pragma once
// A fuzz target takes one input of arbitrary bytes and checks what the library promises about
// reading it. A broken promise ends the process through `fail`, which libFuzzer takes as a finding
// and keeps the input, and which fails the corpus test that fed it.

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace KvHost {
class Host;
}

namespace KvFuzz {

using TargetFunction = void (*)(std::string_view input);

struct Target {
    /// The name of the target's corpus folder and of its fuzzer program.
    const char* name;
    TargetFunction run;
    /// Runs in a host with the sample design open, which whoever runs the target provides.
    bool inHost = false;
};

inline void PrintTo(const Target& target, std::ostream* out)
{
    *out << target.name;
}

/// Every target, in the order of the table.
const std::vector<Target>& targets();
/// The target of that name, or null.
const Target* findTarget(std::string_view name);

/// The host of the targets that run in one; set for as long as it lives.
KvHost::Host& host();
void host(KvHost::Host* host);

/// Prints the broken promise and the text it broke on, then aborts.
[[noreturn]] void fail(std::string_view promise, std::string_view text = {});
inline void check(bool holds, std::string_view promise, std::string_view text = {})
{
    if (!holds)
        fail(promise, text);
}
void check(bool holds, std::string_view promise, std::wstring_view text);
/// Fails when the input raised a bug alert.
void checkNoBugAlerts();

/// Splits an input into a leading choice byte and the rest; an empty input chooses 0.
struct Choice {
    unsigned char which;
    std::string_view rest;
};
inline Choice choose(std::string_view input)
{
    if (input.empty())
        return {0, input};
    return {static_cast<unsigned char>(input.front()), input.substr(1)};
}

// The targets of the table.
void expression(std::string_view input);
void line(std::string_view input);
void json(std::string_view input);
void xml(std::string_view input);
void jsonLogic(std::string_view input);
void presets(std::string_view input);
void placement(std::string_view input);
void inputs(std::string_view input);
void transcript(std::string_view input);

} // namespace KvFuzz
