#include "HostProgram.h"

#include "Samples/SampleAddIn.h"

// The console host, with the sample commands built in.
int main(int argc, char** argv)
{
    return KvHost::runProgram(argc, argv, {KvHost::sampleAddIn()});
}
