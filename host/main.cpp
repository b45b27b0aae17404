#include "HostProgram.h"

int main(int argc, char** argv)
{
    return KvHost::runProgram(argc, argv);
}
