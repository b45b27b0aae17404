#pragma once

#include <filesystem>

namespace KvTest {

/// Points every per-user folder at a fresh temporary folder of this process and installs the
/// listener that fails a test when it raises a bug alert it did not expect.
void installTestEnvironment();

/// Points every per-user folder at the temporary folder of this process. Runs before the libraries
/// load too, since loading reads the user's settings.
void installTestFolders();

/// The temporary root folder of this test process.
const std::filesystem::path& testRoot();

/// Declares that the running test expects bug alerts; the listener then leaves them alone.
void expectBugAlerts();

} // namespace KvTest
