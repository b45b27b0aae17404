#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace KvTest {

/// Points every per-user folder at a fresh temporary folder of this process and installs the
/// listener that fails a test when it raises a bug alert it did not expect.
void installTestEnvironment();

/// The variable that carries the temporary root into a restarted test program.
inline constexpr const char* testRootVariable = "KVTEST_ROOT";

/// The environment that points every per-user folder into the temporary root, the root included.
std::vector<std::pair<std::string, std::string>> testFolderVariables();

/// The temporary root folder of this test process.
const std::filesystem::path& testRoot();

/// Declares that the running test expects bug alerts; the listener then leaves them alone.
void expectBugAlerts();

} // namespace KvTest
