// The libFuzzer entry of one target, named when the program is built.

#include "Targets/FuzzTarget.h"

#include "Host.h"
#include "Samples/SampleAddIn.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

const KvFuzz::Target& target()
{
    static const KvFuzz::Target* const found = KvFuzz::findTarget(KV_FUZZ_TARGET);
    if (!found) {
        std::fprintf(stderr, "No fuzz target %s\n", KV_FUZZ_TARGET);
        std::abort();
    }
    return *found;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (target().inHost) {
        auto* host = new KvHost::Host;
        host->addAddIn(KvHost::sampleAddIn());
        host->openSampleDesign();
        KvFuzz::host(host);
        // libFuzzer leaves through exit() only when all went well, and the host cannot close after
        // the thread's own state has gone; so the process ends there without tearing anything down.
        std::atexit([] { std::_Exit(0); });
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    target().run({reinterpret_cast<const char*>(data), size});
    KvFuzz::checkNoBugAlerts();
    return 0;
}
