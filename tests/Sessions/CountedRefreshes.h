#pragma once
// A pass-through of the command framework's answers to the sessions, for the tests that note what
// the sessions ask of it: the refreshes of the definitions' states, the post-activations of the
// command managers.

#include "Sessions/SessionCommands.h"

#include <functional>
#include <map>
#include <string>
#include <utility>

/// The command framework's answers to the sessions, passed on unchanged; a test's kind notes the few
/// it overrides.
class FrameworkPassedOn : public Kv::SessionCommands {
public:
    FrameworkPassedOn()
        : m_framework(Kv::SessionCommands::get())
    {
    }

    void makeCommandMgr(Kv::AssetSession* session, Kv::CommandMgr*& made) override
    {
        m_framework.makeCommandMgr(session, made);
    }
    void destroyCommandMgr(Kv::CommandMgr* manager) override { m_framework.destroyCommandMgr(manager); }
    void begin(Kv::CommandMgr* manager) override { m_framework.begin(manager); }
    void activate(Kv::CommandMgr* manager) override { m_framework.activate(manager); }
    void postActivate(Kv::CommandMgr* manager) override { m_framework.postActivate(manager); }
    void suspend(Kv::CommandMgr* manager) override { m_framework.suspend(manager); }
    void resume(Kv::CommandMgr* manager) override { m_framework.resume(manager); }
    void end(Kv::CommandMgr* manager) override { m_framework.end(manager); }
    void cancelActiveCommand(Kv::CommandMgr* manager) override { m_framework.cancelActiveCommand(manager); }
    void afterCalls(Kv::CommandMgr* manager, std::function<void()> work) override
    {
        m_framework.afterCalls(manager, std::move(work));
    }
    bool idle() override { return m_framework.idle(); }
    void cancelRunningCommand() override { m_framework.cancelRunningCommand(); }
    void invalidateDefinitionStates(const char* caller) override { m_framework.invalidateDefinitionStates(caller); }

private:
    Kv::SessionCommands& m_framework;
};

/// The command framework's answers to the sessions, passed on unchanged, with a count of the
/// refreshes of the definitions' states that each caller asked for.
class CountedRefreshes final : public FrameworkPassedOn {
public:
    explicit CountedRefreshes(std::map<std::string, int>& asked)
        : m_asked(asked)
    {
    }

    void invalidateDefinitionStates(const char* caller) override
    {
        ++m_asked[caller];
        FrameworkPassedOn::invalidateDefinitionStates(caller);
    }

private:
    std::map<std::string, int>& m_asked;
};
