#pragma once

#include <sys/resource.h>

#include <csignal>

namespace KvTest {

/// While it lives, no file of this process may grow beyond a few bytes: writes fail as on a
/// full disk, reads go on.
class FailingWrites {
public:
    FailingWrites()
    {
        std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_before);
        rlimit small = m_before;
        small.rlim_cur = 16;
        ::setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FailingWrites() { ::setrlimit(RLIMIT_FSIZE, &m_before); }
    FailingWrites(const FailingWrites&) = delete;
    FailingWrites& operator=(const FailingWrites&) = delete;

private:
    rlimit m_before{};
};

} // namespace KvTest
