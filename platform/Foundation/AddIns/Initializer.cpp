/*
 * Runs registered functions, at most once for each initialiser. Those made before `runAll` wait
 * for it unless they ask to run at once; those made after it has begun run in their own
 * constructor. Nothing here locks, so calls must not overlap between threads.
 */
#include "Foundation/AddIns/Initializer.h"

#include <algorithm>
#include <vector>

namespace Kr {

namespace {

struct Registry {
    std::vector<Initializer*> live;
    bool ran = false;
};

Registry& registry()
{
    static Registry instance;
    return instance;
}

} // namespace

Initializer::Initializer(std::string name, std::function<void()> function, bool runAtOnce)
    : m_name(std::move(name))
    , m_function(std::move(function))
{
    registry().live.push_back(this);
    if (runAtOnce || registry().ran)
        run();
}

Initializer::~Initializer()
{
    auto& live = registry().live;
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

void Initializer::run()
{
    if (m_done)
        return;
    // Set before the call, so that a function that gets back here through `runAll` is not run
    // again; one that throws counts as done too.
    m_done = true;
    if (m_function)
        m_function();
}

void Initializer::runAll()
{
    auto& state = registry();
    // Set before the loop, so that an initialiser made by a running function runs immediately.
    state.ran = true;
    // A function may make or destroy initialisers while it runs: look for the next one afresh.
    for (;;) {
        const auto next = std::find_if(state.live.begin(), state.live.end(),
                                       [](const Initializer* initializer) { return !initializer->done(); });
        if (next == state.live.end())
            return;
        (*next)->run();
    }
}

bool Initializer::ran()
{
    return registry().ran;
}

const Initializer* Initializer::find(const std::string& name)
{
    for (const Initializer* initializer : registry().live)
        if (initializer->name() == name)
            return initializer;
    return nullptr;
}

} // namespace Kr
