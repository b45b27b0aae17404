#pragma once
// The sample commands as an add-in that the console host builds in.

namespace Kr {
class IAddIn;
} // namespace Kr

namespace KvHost {

/// The add-in of the sample commands "AddHoleCommand" and "ExtrudeCommand": initialising it makes
/// their definitions (`SampleCommands`, `ExtrudeSample`), terminating it releases them, and either
/// may come more than once. One object for the process, never null; `kvhost` gives it to its host
/// before the add-ins of the command line.
Kr::IAddIn* sampleAddIn();

} // namespace KvHost
