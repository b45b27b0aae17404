/*
 * Keeps a registry of the live command-line actions: construction adds one, destruction removes
 * it, and lookups scan in order of construction. The mutex guards the list, not the actions in it,
 * so a pointer that was found is good only while its action lives.
 */
#include "Foundation/AddIns/CommandLineAction.h"

#include <algorithm>
#include <mutex>

namespace Kr {

namespace {

struct Registry {
    std::mutex mutex;
    std::vector<CommandLineAction*> actions;
};

Registry& registry()
{
    // Never destroyed: actions of libraries that unload late still leave it.
    static auto* instance = new Registry;
    return *instance;
}

// The match runs under the lock, so it must not make, destroy or look up an action.
template <class Match>
CommandLineAction* findFirst(Match match)
{
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    const auto it = std::find_if(r.actions.begin(), r.actions.end(), match);
    return it == r.actions.end() ? nullptr : *it;
}

} // namespace

CommandLineAction::CommandLineAction(std::string name, char letter, std::wstring description, EArgument argument,
                                     bool batch, bool hidden)
    : m_name(std::move(name))
    , m_letter(letter)
    , m_description(std::move(description))
    , m_argument(argument)
    , m_batch(batch)
    , m_hidden(hidden)
{
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.actions.push_back(this);
}

CommandLineAction::~CommandLineAction()
{
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    std::erase(r.actions, this);
}

bool CommandLineAction::execute(std::wstring parameters)
{
    // Stored before the run because `onExecute` takes no arguments and reads them through
    // `parameters()`.
    m_parameters = std::move(parameters);
    const bool result = onExecute();
    std::fill(m_parameters.begin(), m_parameters.end(), L'\0');
    m_parameters.clear();
    return result;
}

CommandLineAction* CommandLineAction::find(std::string_view name)
{
    return findFirst([name](const CommandLineAction* action) { return action->name() == name; });
}

CommandLineAction* CommandLineAction::findByLetter(char letter)
{
    // Actions without a letter hold 0, so the search would otherwise answer the first of those.
    if (!letter)
        return nullptr;
    return findFirst([letter](const CommandLineAction* action) { return action->letter() == letter; });
}

std::vector<CommandLineAction*> CommandLineAction::actions()
{
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    // A copy, so the caller can walk it while actions register or leave.
    return r.actions;
}

} // namespace Kr
