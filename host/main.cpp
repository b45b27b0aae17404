#include "HostProgram.h"

#include "Samples/SampleAddIn.h"

namespace {

// Before the libraries' constructors open their first file, which would take the number of a
// standard stream that the program was started without.
[[gnu::used, gnu::section(".preinit_array")]] void (*const s_holdStreams)() = &KvHost::holdClosedStandardStreams;

} // namespace

// The console host, with the sample commands built in.
int main(int argc, char** argv)
{
    return KvHost::runProgram(argc, argv, {KvHost::sampleAddIn()});
}
