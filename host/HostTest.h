#pragma once
// The console host as a GoogleTest fixture, for tests that drive commands as the application does:
// the project's own tests and a client's. Header only; the test program links GoogleTest itself.

#include "Host.h"

#include "CommandFramework/Commands/CommandBase.h"
#include "CommandFramework/Manager/CommandMgr.h"

#include "Foundation/Text/TextCommandResult.h"
#include "Foundation/TextConversion.h"
#include "Model/Documents/Document.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace KvHost {

/// A host with its add-ins added and the sample design open and current. The add-ins come first,
/// in the order given: objects that the test keeps alive until the fixture has gone, or the shared
/// libraries of clients, loaded as `kvhost --add-in` loads them. A library that cannot be loaded
/// fails the test with its path and why. The host, its documents and its add-ins go with the fixture.
class HostTest : public ::testing::Test {
protected:
    explicit HostTest(const std::vector<std::filesystem::path>& libraries = {})
        : HostTest(std::vector<Kr::IAddIn*>{}, libraries)
    {
    }
    HostTest(const std::vector<Kr::IAddIn*>& addIns, const std::vector<std::filesystem::path>& libraries)
        : m_host(std::make_unique<Host>())
    {
        for (Kr::IAddIn* addIn : addIns)
            m_host->addAddIn(addIn);
        for (const auto& library : libraries) {
            const std::wstring why = m_host->loadAddIn(library);
            if (!why.empty())
                ADD_FAILURE() << "Cannot load the add-in " << library.string() << ": " << Kr::toUtf8(why);
        }
        m_design = m_host->openSampleDesign();
    }

    Host& host() { return *m_host; }
    Kr::Document* design() const { return m_design; }

    /// Runs a text-command line and expects it to succeed; answers what it answered.
    Kr::TextCommandResult run(const std::wstring& line)
    {
        Kr::TextCommandResult result = m_host->run(line);
        EXPECT_TRUE(result.succeeded()) << Kr::toUtf8(line) << ": " << Kr::toUtf8(result.message());
        return result;
    }

    /// The command on top of the active session's stack, or null.
    Kv::CommandBase* activeCommand() const
    {
        Kv::CommandMgr* manager = m_host->commandManager();
        return manager ? manager->activeCommand() : nullptr;
    }

    /// The design as `kvhost` prints it: one entity a line, then the undo entries.
    std::string described() const { return Kr::toUtf8(Host::describe(m_design)); }

private:
    std::unique_ptr<Host> m_host;
    Kr::Document* m_design = nullptr;
};

} // namespace KvHost
