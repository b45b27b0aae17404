#include "Common/Notification.h"

#include <mutex>

#ifdef __linux__
#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace Kv::NotificationDetail {

std::atomic<unsigned> handedOverCount{0};

namespace {

// Set in the count for good where no thread can be made to order its stores from outside: every
// end of an outermost firing then takes the slow way, whose read of the count is a
// read-modify-write ordered with that of the release.
constexpr unsigned OrderedEnds = 1u << 31;

// The notifications handed over and not freed yet, linked through their firing states.
std::mutex g_handedOverMutex;
FiringState* g_handedOver = nullptr;

/// Whether a release may order the stores of every other thread of the process, so that the end
/// of a firing, which runs far more often, needs no fence of its own.
bool barrierOnOtherThreads()
{
    static const bool available = [] {
#ifdef __linux__
        if (::syscall(SYS_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0)
            return true;
#endif
        handedOverCount.fetch_or(OrderedEnds, std::memory_order_seq_cst);
        return false;
    }();
    return available;
}

// Chosen as the library loads, before any firing could end without the read it is to take.
[[maybe_unused]] const bool g_barrierChosen = barrierOnOtherThreads();

/// Makes the stores of every other thread so far seen by the loads that follow here, and the
/// stores made here so far seen by the loads that follow on every other thread. Where that is not
/// to be had, the read-modify-writes of the count order the release and the end of the firing.
void orderOtherThreads()
{
#ifdef __linux__
    if (barrierOnOtherThreads())
        ::syscall(SYS_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0);
#endif
}

/// The link that points to `state`, or null when it is no longer in the list. Under the list's
/// mutex, and reads nothing of the states.
FiringState** linkTo(const FiringState& state)
{
    for (FiringState** link = &g_handedOver; *link; link = &(*link)->nextHandedOver)
        if (*link == &state)
            return link;
    return nullptr;
}

void unlink(FiringState** link)
{
    *link = (*link)->nextHandedOver;
    handedOverCount.fetch_sub(1, std::memory_order_relaxed);
}

} // namespace

void handOver(FiringState& state, NotificationBase& notification) noexcept
{
    state.handedOver = &notification;
    {
        const std::lock_guard<std::mutex> lock(g_handedOverMutex);
        state.nextHandedOver = g_handedOver;
        g_handedOver = &state;
        handedOverCount.fetch_add(1, std::memory_order_acq_rel);
    }
    // Either the firing thread sees the count raised when its firing ends, or the end of its
    // firing is seen here: the notification is then freed by whoever unlinks it first. Once
    // unlinked by the firing thread it may be freed already, so the depth is read only while it
    // is still in the list.
    orderOtherThreads();
    bool ended = false;
    {
        const std::lock_guard<std::mutex> lock(g_handedOverMutex);
        FiringState** const link = linkTo(state);
        if (link && state.depth.load(std::memory_order_acquire) == 0) {
            unlink(link);
            ended = true;
        }
    }
    if (ended)
        delete &notification;
}

void freeHandedOver() noexcept
{
    if (handedOverCount.load(std::memory_order_relaxed) & OrderedEnds) {
        if ((handedOverCount.fetch_add(0, std::memory_order_acq_rel) & ~OrderedEnds) == 0)
            return;
    }
    // A notification still fired further out on this thread stays for the end of that firing.
    const void* const thread = currentThread();
    FiringState* ended = nullptr;
    {
        const std::lock_guard<std::mutex> lock(g_handedOverMutex);
        for (FiringState** link = &g_handedOver; *link;) {
            FiringState& state = **link;
            if (state.thread.load(std::memory_order_relaxed) == thread
                && state.depth.load(std::memory_order_relaxed) == 0) {
                unlink(link);
                state.nextHandedOver = ended;
                ended = &state;
            } else {
                link = &state.nextHandedOver;
            }
        }
    }
    // Freeing one may release others, which then come back here or are handed over in turn.
    while (ended) {
        FiringState* const next = ended->nextHandedOver;
        delete ended->handedOver;
        ended = next;
    }
}

} // namespace Kv::NotificationDetail
