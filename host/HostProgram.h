#pragma once
// The command line of the console host.

#include "Foundation/Text/TextCommandResult.h"

#include <string>
#include <vector>

namespace Kr {
class IAddIn;
} // namespace Kr

namespace KvHost {

class Host;

/// Runs `kvhost [--add-in LIBRARY]... [--record FILE] [--ACTION [TEXT]]... [TRANSCRIPT | -]`:
/// starts a host with the built-in add-ins and then the add-in of each library given, in that
/// order, opens the sample design, runs the library's command-line actions in the order given,
/// then the transcript's lines (from standard input for "-"), and prints what the text commands
/// answer, then the design and its undo entries. A command still open when the lines end is
/// cancelled before the design is printed, with a word on standard error ("the command
/// HoleCommand was still open; it was cancelled", or "...; it stayed open as it was cancelled" for
/// one that refused to go or threw). Answers the exit code: 0 when every line ran, 1
/// after the first failure, which is reported on standard error as "FILE:LINE: message" once the
/// open command is cancelled, and 2 for a command line, an add-in or a file that cannot be used, or
/// a sample design out of whose opening a listener threw ("kvhost: opening the sample design threw:
/// ...", and nothing more runs);
/// an add-in that cannot be loaded is reported with its path and why before anything runs, and
/// one whose `terminate` throws is reported when the host closes. An output (the log, the
/// recording, the file of an executed text) that is the same file as the transcript or an add-in
/// is refused before anything is opened for writing; one that cannot be written, the standard
/// output included, is reported with its reason, and a log is said to hold the results only once
/// it does. Each user message that the application would show is written on standard error too,
/// once, as one line of its kind and text ("Warning: The file ... could not be read. ...").
/// What client code throws while the host cancels its commands or closes (a listener of a closing
/// document or of a message left open, a command's end) is reported as "kvhost: closing the
/// document Sample threw: ...", the other add-ins still end, and the exit code is not 0. When the
/// library of an add-in that this run loaded stays loaded (something of it is still registered
/// after its `terminate`), or a listener kept a design open as the host closed, the process ends
/// inside this call, with the same exit code once everything is written, so that no static object
/// of that library, nor the design, is destroyed after the framework's.
int runProgram(int argc, char** argv, const std::vector<Kr::IAddIn*>& builtInAddIns = {});

/// Runs one line of a transcript on HOST, as `runProgram` does. While the transcript records, a line
/// that failed before its command ran, such as an unknown command, an open quote or a command that
/// is not available, is recorded too, whatever else its run wrote, so that the recording fails where
/// the run failed.
Kr::TextCommandResult runLine(Host& host, const std::wstring& line);

/// Keeps each standard stream that the process was started without open on a file that refuses
/// writes, so that a file opened later does not take its number and receive the stream's lines,
/// and a line written to it fails, as `runProgram` then reports. `runProgram` calls it first; a
/// program calls it before anything opens a file (kvhost does before the libraries' constructors).
void holdClosedStandardStreams();

} // namespace KvHost
