#include "datamodel/EntityManager.h"

#include <map>
#include <mutex>

namespace Kv {

namespace {

struct FactoryMap {
    std::mutex mutex;
    std::map<const Kr::EntityMetaType*, EntityManager::Factory> factories;
};

FactoryMap& factoryMap()
{
    static FactoryMap map;
    return map;
}

} // namespace

EntityManager::EntityManager(AssetSession* session)
    : m_session(session)
{
}

EntityManager::~EntityManager() = default;

void EntityManager::registerFactory(const Kr::EntityMetaType* type, Factory factory)
{
    auto& map = factoryMap();
    std::lock_guard lock(map.mutex);
    map.factories[type] = std::move(factory);
}

EntityManager::Factory EntityManager::findFactory(const Kr::EntityMetaType* type)
{
    auto& map = factoryMap();
    std::lock_guard lock(map.mutex);
    const auto found = map.factories.find(type);
    return found == map.factories.end() ? Factory() : found->second;
}

} // namespace Kv
