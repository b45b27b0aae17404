#pragma once

// A group mode's handler for the tests in which the mode acts on the manager, its document or a
// definition as it is asked whether a command may run.

#include "CommandFramework/Definitions/CommandGroupMode.h"

#include <string>

namespace KvTest {

/// Does what `asked` does each time it is asked whether a command may run, and answers what that
/// returns; it is told the rest and does nothing. Its mode's enter and exit commands are named after
/// NAME. `asked` is a plain function, so that a clone shares nothing with the handler it copies.
/// After the work the handler reads the id and the context it was asked with and counts the asking,
/// as a client's handler goes on with what it was handed and its own state: a caller that handed it
/// what the work frees, or a handler that the work freed, is caught.
class ModeThatActs final : public Kv::CommandGroupModeHandler {
public:
    using Asked = int (*)();

    ModeThatActs(std::wstring name, Asked asked)
        : m_name(std::move(name))
        , m_asked(asked)
    {
    }

    int onCommandExecutableInMode(const std::wstring& id, const Kv::CommandContext& context) override
    {
        const int answer = m_asked();
        m_lastAsked = id;
        m_lastAccessPoint = context.accessPoint();
        ++m_askings;
        return answer;
    }
    void onCommandEndOutOfMode(const Kv::CommandDefinition*, const Kv::CommandContext*, int) override {}
    void onModeActivated(const std::wstring&) override {}
    void onModeDeactivated(const std::wstring&) override {}
    void getModeCommands(std::wstring* enter, std::wstring* exit) override
    {
        *enter = L"Enter" + m_name;
        *exit = L"Exit" + m_name;
    }
    CommandGroupModeHandler* clone() override { return new ModeThatActs(*this); }

private:
    std::wstring m_name;
    Asked m_asked;
    std::wstring m_lastAsked;
    std::wstring m_lastAccessPoint;
    int m_askings = 0;
};

} // namespace KvTest
