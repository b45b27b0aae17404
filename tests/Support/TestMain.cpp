// Every test program starts here: it gives the process folders of its own, so that no test reads
// or writes the user's settings, and fails any test that raises an unexpected bug alert.

#include "Support/InstanceBodies.h"
#include "Support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <unistd.h>

#ifdef __SANITIZE_THREAD__
#include <dlfcn.h>
#include <gnu/lib-names.h>
#include <sched.h>
#include <sys/syscall.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <cstdarg>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

const char* environmentValue(char** environment, const std::string& name)
{
    for (auto** entry = environment; entry && *entry; ++entry)
        if (std::strncmp(*entry, name.c_str(), name.size()) == 0 && (*entry)[name.size()] == '=')
            return *entry + name.size() + 1;
    return nullptr;
}

// The libraries' load-time constructors already read the user's settings, and the C library takes
// its environment only after this runs: so the program starts itself again, once, with the
// per-user folders pointing into a temporary folder of its own.
void restartWithTestFolders(int, char** argv, char** environment)
{
    if (environmentValue(environment, KvTest::testRootVariable))
        return;
    auto given = KvTest::testFolderVariables();
    given.emplace_back(KvTest::testRootOwnerVariable, "1");
    std::vector<std::string> variables = KvTest::environmentWith(environment, given);
    std::vector<char*> pointers;
    for (auto& variable : variables)
        pointers.push_back(variable.data());
    pointers.push_back(nullptr);
    ::execve("/proc/self/exe", argv, pointers.data());
    // Without a restart the folders are still set in main, only after loading.
}

[[gnu::section(".preinit_array"), gnu::used]] void (*restartEarly)(int, char**, char**) = &restartWithTestFolders;

} // namespace

#ifdef __SANITIZE_THREAD__
// Under the thread checker, a child that shares the program's memory until it runs another
// program or exits, its parent waiting meanwhile (CLONE_VM with CLONE_VFORK, as QProcess starts the
// host), starts as a plain fork instead. The checker's clone runs the child's half of its fork
// bookkeeping in that child, which then works on the parent's own memory and thread state: the
// calling thread's bookkeeping is undone twice, and from then on the checker no longer sees that
// thread's locks, so that a thread sharing data with it under a lock draws races that are none. A
// fork runs the same child function in a copy, which the checker follows, and ends with its
// status; what such a child writes stays in its copy, which a caller may not rely on after a vfork
// either. A child that shares the memory and runs beside its parent (CLONE_VM without CLONE_VFORK)
// must write where its parent reads, and the checker's clone of it ends the child at once with a
// fault or leaves the parent's locks unseen as above: it is made by the C library's own clone, past
// the checker. Such a child runs on its parent's thread as the checker keeps it, so that what it
// does is taken as that thread's and a race between the two goes unseen; its function must be one
// the checker leaves alone, calling none of the checker's own (an allocation, say), or the two
// tear that thread's bookkeeping apart and the program ends with a fault or hangs. Any other clone
// goes on to the checker's.
extern "C" int clone(int (*function)(void*), void* stack, int flags, void* argument, ...)
{
    va_list rest;
    va_start(rest, argument);
    auto* parentTid = va_arg(rest, pid_t*);
    void* tls = va_arg(rest, void*);
    auto* childTid = va_arg(rest, pid_t*);
    va_end(rest);
    using Clone = int (*)(int (*)(void*), void*, int, void*, pid_t*, void*, pid_t*);
    const bool beside = !(flags & CLONE_VFORK);
    // A child beside its parent may also have its id set and cleared in its memory, which the C
    // library's clone does as the system's; a fork could not.
    const int shared = CLONE_VM | CLONE_VFORK | CLONE_PIDFD | CLONE_PARENT_SETTID
                     | (beside ? CLONE_CHILD_SETTID | CLONE_CHILD_CLEARTID : 0);
    if (!(flags & CLONE_VM) || (flags & ~shared & ~CSIGNAL) || (flags & CSIGNAL) != SIGCHLD) {
        static const auto next = reinterpret_cast<Clone>(::dlsym(RTLD_NEXT, "clone"));
        return next(function, stack, flags, argument, parentTid, tls, childTid);
    }
    if (beside) {
        static const auto own = reinterpret_cast<Clone>(::dlsym(::dlopen(LIBC_SO, RTLD_LAZY | RTLD_NOLOAD), "clone"));
        return own(function, stack, flags, argument, parentTid, tls, childTid);
    }
    // What the C library's clone refuses makes no child here either: no function or stack, or the
    // pidfd and the child's id asked for in one place.
    if (!function || !stack || (flags & CLONE_PIDFD && flags & CLONE_PARENT_SETTID)) {
        errno = EINVAL;
        return -1;
    }
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(function(argument));
    if (child < 0)
        return -1;
    if (flags & CLONE_PARENT_SETTID)
        *parentTid = child;
    if (flags & CLONE_PIDFD) {
        const int descriptor = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
        if (descriptor < 0) {
            const int error = errno;
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
            errno = error;
            return -1;
        }
        *reinterpret_cast<int*>(parentTid) = descriptor;
    }
    return child;
}
#endif

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // An instance that a test started to play one of its bodies runs that body alone.
    if (const char* body = std::getenv(KvTest::instanceBodyVariable)) {
        const auto found = KvTest::instanceBodies().find(body);
        if (found == KvTest::instanceBodies().end())
            return 2;
        testing::RegisterTest("Instance", body, nullptr, nullptr, __FILE__, __LINE__, found->second);
        testing::GTEST_FLAG(filter) = std::string("Instance.") + body;
    }
    KvTest::installTestEnvironment();
    const int result = RUN_ALL_TESTS();
    // The folders of a run that passed go with it; those of a failed run stay to be looked at.
    if (KvTest::ownsTestRoot()) {
        if (result == 0) {
            std::error_code ignored;
            std::filesystem::remove_all(KvTest::testRoot(), ignored);
        } else {
            std::printf("The test folders are kept in %s\n", KvTest::testRoot().c_str());
        }
    }
    return result;
}
