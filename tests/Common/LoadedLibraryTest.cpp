/*
 * Checks what the process offers once the library is loaded: interface names, the global session
 * registry, text commands and an option initialiser that has not run yet. The tests reach these
 * through process-wide registries and plain names, so a registration that gets lost shows up as a
 * missing name and not as a build error.
 */
#include "Foundation/AddIns/Initializer.h"
#include "Foundation/Object.h"
#include "Foundation/Text/TextCommandMgr.h"
#include "Foundation/UniqueString.h"
#include "Sessions/SessionMgr.h"
#include "Support/InstanceBodies.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// The match is exact, so a name needs its namespace, as in "Kv::Session".
bool registered(const std::string& name)
{
    const auto names = Kr::InterfaceRegister::registeredNames();
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

TEST(LoadedLibraryTest, CommandsSessionsAndSelectionsAreRegisteredFromLoadOn)
{
    for (const char* name : {"Kv::CommandBase", "Kv::CommandMgr", "Kv::CommandDefinition", "Kv::CommandGroup",
                             "Kv::Session", "Kv::AssetSession", "Kv::DocumentSession", "Kv::CommandSelectionFilter",
                             "Kv::SelectionSession", "Kv::Adorner", "Kv::AlertMessage"})
        EXPECT_TRUE(registered(name)) << name;
    EXPECT_NE(Kv::SessionMgr::get(0, true), nullptr) << "the global session registry exists";

    auto& commands = Kr::TextCommandMgr::get();
    EXPECT_EQ(commands.executeCommand(L"EIP.hideCommands false").exitCode(), 0);
    EXPECT_EQ(commands.executeCommand(L"Commands.Start").exitCode(), 1) << "known, and refusing a line without id";
}

// The initialisers run once a process, so the test has a process of its own.
KV_TEST_IN_AN_INSTANCE(LoadedLibraryTest, TheDataModelOptionsWaitForTheInitialisersAndTheirCommandIsThereFromLoadOn)
{
    const Kr::Initializer* initializer = Kr::Initializer::find("dmOptionGroupInitializer");
    ASSERT_NE(initializer, nullptr);
    // Has to come before runAll: without it the later check would also pass for an initialiser
    // that had already run at load.
    EXPECT_FALSE(initializer->done());
    Kr::Initializer::runAll();
    EXPECT_TRUE(initializer->done());
    EXPECT_EQ(Kr::TextCommandMgr::get().executeCommand(L"Options.ResilientSelections").code(), 0);
}

TEST(LoadedLibraryTest, TheCommonUnitsRegisterTheirInterfacesInLoadOrder)
{
    const char* const expected[] = {"Kv::MenuItem", "Kv::Utility::ShowTourGuideTask",
                                    "Kv::StatusAlertControllerCallback", "Kv::EnvironmentDefinition",
                                    "Kv::EnvironmentState"};
    const auto names = Kr::InterfaceRegister::registeredNames();
    auto previous = names.begin();
    for (const auto* name : expected) {
        const auto at = std::find(names.begin(), names.end(), name);
        // Stops the test here, so that the end iterator never becomes the position the next name
        // is compared with.
        ASSERT_NE(at, names.end()) << name;
        // Both iterators point into the one local list, so comparing them compares places in it.
        // Other names may stand between two expected ones; only the relative order counts.
        EXPECT_GE(at, previous) << name << " is registered before the one listed above it";
        previous = at;
        // The registered query answers for the class's own id.
        const auto query = Kr::InterfaceRegister::find(name);
        // A null query must end the test before the next line calls it.
        ASSERT_NE(query, nullptr) << name;
        EXPECT_TRUE(query(Kr::UniqueString::find(name), nullptr)) << name;
    }
}
