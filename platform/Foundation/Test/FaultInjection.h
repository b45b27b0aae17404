#pragma once

#include "Foundation/Export.h"

#include <atomic>
#include <cstdint>
#include <optional>

namespace Kr {

/// One countdown that makes an operation of the platform fail as it can fail on its own: a change
/// request that is run, a transaction that is committed, a file that is written. Tests arm it to
/// fail the first operation, then the second, and so on, and see that nothing breaks.
///
/// Off unless armed; while off, asking costs one relaxed atomic load. Each armed countdown fails
/// one operation and then is spent: the operations after it run as usual. Any thread may ask.
///
///     Kr::FaultInjection::failNth(3);
///     runTheRoad();                       // the third request, commit or write fails
///     if (!Kr::FaultInjection::injected())
///         ;                               // the road has fewer than three operations
///     Kr::FaultInjection::disarm();
class KR_PLATFORM_API FaultInjection {
public:
    enum class Operation { Request, TransactionCommit, FileWrite };

    /// Arms the countdown: the nth operation asked from now on fails (1 is the next one). 0 disarms.
    static void failNth(std::uint64_t n);
    static void disarm() { failNth(0); }

    /// True when this operation is to fail; the operation then fails as its own failure would.
    static bool fails(Operation operation) { return s_armed.load(std::memory_order_relaxed) && countDown(operation); }

    /// The operations asked since the countdown was armed.
    static std::uint64_t asked();
    /// The operation that failed since the countdown was armed, if one did.
    static std::optional<Operation> injected();

private:
    static bool countDown(Operation operation);

    static std::atomic<bool> s_armed;
};

} // namespace Kr
