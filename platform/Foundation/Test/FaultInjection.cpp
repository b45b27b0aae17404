/*
 * Runs one countdown shared by all threads: arming resets it, and the question that reaches the
 * target records its operation and disarms.
 */
#include "Foundation/Test/FaultInjection.h"

namespace Kr {

namespace {

std::atomic<std::uint64_t> target{0};
std::atomic<std::uint64_t> count{0};
/// The injected operation plus one; 0 while none was.
std::atomic<int> failed{0};

} // namespace

std::atomic<bool> FaultInjection::s_armed{false};

void FaultInjection::failNth(std::uint64_t n)
{
    s_armed.store(false);
    target.store(n);
    count.store(0);
    failed.store(0);
    s_armed.store(n != 0);
}

bool FaultInjection::countDown(Operation operation)
{
    // With a target of 3, successive questions find 0, 1 and 2 here; the third makes 2 + 1 == 3
    // and fails.
    if (count.fetch_add(1) + 1 != target.load())
        return false;
    failed.store(static_cast<int>(operation) + 1);
    s_armed.store(false);
    return true;
}

std::uint64_t FaultInjection::asked()
{
    return count.load();
}

std::optional<FaultInjection::Operation> FaultInjection::injected()
{
    const int operation = failed.load();
    return operation ? std::optional<Operation>(static_cast<Operation>(operation - 1)) : std::nullopt;
}

} // namespace Kr
