/*
 * Holds the target table, the host that targets share and the checks that end the process. Whoever
 * runs a target with inHost set hands over the host first; the target then fetches it through
 * host().
 */
#include "Targets/FuzzTarget.h"

#include "Foundation/AppLog.h"
#include "Foundation/TextConversion.h"

#include <cstdio>
#include <cstdlib>

namespace KvFuzz {

const std::vector<Target>& targets()
{
    // Only transcript sets inHost. The table is static and const, so pointers to its entries stay
    // valid.
    static const std::vector<Target> table = {
        {"expression", &expression},       {"line", &line},       {"json", &json},           {"xml", &xml},
        {"jsonlogic", &jsonLogic},         {"presets", &presets}, {"placement", &placement}, {"inputs", &inputs},
        {"transcript", &transcript, true},
    };
    return table;
}

namespace {
KvHost::Host* g_host = nullptr;
}

KvHost::Host& host()
{
    check(g_host != nullptr, "a target that runs in a host has one");
    return *g_host;
}

void host(KvHost::Host* host)
{
    // Stores the pointer without owning it; null withdraws the host.
    g_host = host;
}

const Target* findTarget(std::string_view name)
{
    for (const Target& target : targets())
        if (name == target.name)
            return &target;
    return nullptr;
}

void fail(std::string_view promise, std::string_view text)
{
    // A string_view need not end in a null, so the length is passed along.
    std::fprintf(stderr, "Broken promise: %.*s\n", static_cast<int>(promise.size()), promise.data());
    if (!text.empty())
        std::fprintf(stderr, "  on: %.*s\n", static_cast<int>(text.size()), text.data());
    std::fflush(stderr);
    std::abort();
}

void check(bool holds, std::string_view promise, std::wstring_view text)
{
    // The text is converted only on failure.
    if (!holds)
        fail(promise, Kr::toUtf8(text));
}

void checkNoBugAlerts()
{
    const std::vector<Kr::BugAlert> alerts = Kr::bugAlerts();
    if (alerts.empty())
        return;
    // Only the first alert is reported, since fail does not return.
    const Kr::BugAlert& alert = alerts.front();
    fail("no bug alert",
         alert.condition + " in " + alert.function + " at " + alert.file + ":" + std::to_string(alert.line));
}

} // namespace KvFuzz
