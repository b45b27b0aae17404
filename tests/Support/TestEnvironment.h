#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace KvTest {

/// Points every per-user folder at a fresh temporary folder of this process and installs the
/// listener that fails a test when it raises a bug alert it did not expect.
void installTestEnvironment();

/// The variable that carries the temporary root into a restarted test program.
inline constexpr const char* testRootVariable = "KVTEST_ROOT";
/// Set beside it when the program made the root for itself, which it then removes at its end.
inline constexpr const char* testRootOwnerVariable = "KVTEST_OWNS_ROOT";

/// Whether this process made its temporary root, rather than being given it by another.
bool ownsTestRoot();

/// The entries of BASE ("NAME=value", ending in null) with VARIABLES set over them, each once, and
/// without those whose name LEFTOUT answers true for: the environment of a program started anew.
std::vector<std::string> environmentWith(char** base, const std::vector<std::pair<std::string, std::string>>& variables,
                                         const std::function<bool(std::string_view)>& leftOut = {});

/// The temporary root folder of this test process.
const std::filesystem::path& testRoot();

/// The environment that points every per-user folder into ROOT, the root included, making the
/// folders.
std::vector<std::pair<std::string, std::string>> testFolderVariables(const std::filesystem::path& root = testRoot());

/// Declares that the running test expects bug alerts; the listener then leaves them alone.
void expectBugAlerts();

/// Process-wide state that tests of a program change and that no test can own (the live messages,
/// the remembered values, a singleton's items): before each test the function notes what it needs
/// and answers what puts it back, which runs once the test and its fixture are gone. So a program
/// also passes when it runs whole, in any order, as it does one test a process. Made at load, by
/// the test file whose area the state is:
///
///     const KvTest::RestoredAfterEachTest messages{[] { return [] { endEveryMessage(); }; }};
struct RestoredAfterEachTest {
    using Restore = std::function<void()>;
    explicit RestoredAfterEachTest(std::function<Restore()> note);
};

/// Puts back, once the running test and its fixture are gone, what the test changed in passing
/// (a creator added to a shared factory the first time a helper is asked for it): the same as a
/// `RestoredAfterEachTest` for state that only some tests change, from inside the test.
void restoreAfterThisTest(RestoredAfterEachTest::Restore restore);

/// Puts FILE of the per-user folders back as it is now, once the running test is gone: the same
/// bytes, or no file. A test that writes damaged settings there leaves them to no later reader,
/// such as a host that a later test starts and whose warnings it compares.
void restoreFileAfterThisTest(const std::filesystem::path& file);

} // namespace KvTest
