#pragma once
// The command line of the console host.

namespace KvHost {

/// Runs `kvhost [--record FILE] [--ACTION [TEXT]]... [TRANSCRIPT | -]`: opens the sample design,
/// runs the library's command-line actions in the order given, then the transcript's lines (from
/// standard input for "-"), and prints what the text commands answer, then the design and its undo
/// entries. Answers the exit code: 0 when every line ran, 1 after the first failure, which is
/// reported on standard error as "FILE:LINE: message" once the open command is cancelled, and 2 for
/// a command line or a file that cannot be used.
int runProgram(int argc, char** argv);

} // namespace KvHost
