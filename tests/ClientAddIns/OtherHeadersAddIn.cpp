// An add-in library built against the headers of another version, as far as a host can tell: its
// entry stands beside the mark of version 9.0, not of the headers it is checked with. Nothing of it
// may run: its constructor and its entry end the process.

#include <cstdlib>

extern "C" __attribute__((visibility("default"))) const char KrAddInHeaders_9_0 = 0;

namespace {

struct Loading {
    Loading() { std::abort(); }
} s_loading;

} // namespace

extern "C" __attribute__((visibility("default"))) void* GetIAddIn()
{
    std::abort();
}
