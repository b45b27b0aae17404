#include "Common/CompanionClassFactory.h"

#include <mutex>
#include <vector>

namespace Kv {

namespace {

struct Factories {
    std::mutex mutex;
    std::vector<const CompanionCreators*> listed;

    static Factories& get()
    {
        // Made by the first factory, so destroyed after every factory of this library; a library
        // that defines a factory of its own depends on this one and is unloaded before it.
        static Factories factories;
        return factories;
    }
};

} // namespace

CompanionCreators::CompanionCreators()
{
    auto& factories = Factories::get();
    const std::lock_guard lock(factories.mutex);
    factories.listed.push_back(this);
}

CompanionCreators::CompanionCreators(const CompanionCreators&)
    : CompanionCreators()
{
}

CompanionCreators::~CompanionCreators()
{
    auto& factories = Factories::get();
    const std::lock_guard lock(factories.mutex);
    std::erase(factories.listed, this);
}

bool CompanionCreators::any(const std::function<bool(const void*)>& test)
{
    auto& factories = Factories::get();
    const std::lock_guard lock(factories.mutex);
    for (const CompanionCreators* factory : factories.listed)
        if (factory->anyOfThis(test))
            return true;
    return false;
}

} // namespace Kv
