#include "Selections/AdornedSelectionSession.h"

#include "Foundation/AppLog.h"
#include "Model/Selections/Selection.h"

#include <algorithm>

namespace Kv {

AdornedSelectionSession::AdornedSelectionSession(SelectionMgr* manager, Kr::StrongRef<Kr::LogicalSelection> selection)
    : SelectionSession(manager, std::move(selection))
{
}

AdornedSelectionSession::~AdornedSelectionSession() = default;

AdornedSelectionSessionFactoryBase::AdornedSelectionSessionFactoryBase(bool isStatic)
    : m_isStatic(isStatic)
{
    AdornedSelectionSessionFactoryMgr::get().registerFactory(this);
}

AdornedSelectionSessionFactoryBase::AdornedSelectionSessionFactoryBase(const AdornedSelectionSessionFactoryBase& other)
    : m_isStatic(other.m_isStatic)
{
}

AdornedSelectionSessionFactoryBase&
AdornedSelectionSessionFactoryBase::operator=(const AdornedSelectionSessionFactoryBase& other)
{
    m_isStatic = other.m_isStatic;
    return *this;
}

AdornedSelectionSessionFactoryBase::~AdornedSelectionSessionFactoryBase()
{
    AdornedSelectionSessionFactoryMgr::get().unregisterFactory(this);
}

AdornedSelectionSessionFactoryMgr& AdornedSelectionSessionFactoryMgr::get()
{
    static AdornedSelectionSessionFactoryMgr instance;
    return instance;
}

SelectionSession*
AdornedSelectionSessionFactoryMgr::getSelectionSession(SelectionMgr* manager,
                                                       const Kr::StrongRef<Kr::Selection>& selection) const
{
    // A factory may make or destroy factories while it is asked: walk copies of the lists and ask
    // only those still registered.
    const auto registered = [](const Factories& factories, const AdornedSelectionSessionFactoryBase* factory) {
        return std::find(factories.begin(), factories.end(), factory) != factories.end();
    };
    const Factories dynamicFactories = m_dynamicFactories;
    for (auto factory = dynamicFactories.rbegin(); factory != dynamicFactories.rend(); ++factory)
        if (registered(m_dynamicFactories, *factory))
            if (SelectionSession* session = (*factory)->getSelectionSession(manager, selection))
                return session;

    const Kr::UniqueString* kind = selection ? selection->getInterfaceId() : nullptr;
    const auto cached = m_cache.find(kind);
    if (cached != m_cache.end())
        if (SelectionSession* session = cached->second->getSelectionSession(manager, selection))
            return session;

    const Factories staticFactories = m_staticFactories;
    for (auto factory = staticFactories.rbegin(); factory != staticFactories.rend(); ++factory) {
        if (!registered(m_staticFactories, *factory))
            continue;
        if (SelectionSession* session = (*factory)->getSelectionSession(manager, selection)) {
            if (registered(m_staticFactories, *factory)) {
                const std::lock_guard lock(m_cacheMutex);
                m_cache[kind] = *factory;
            }
            return session;
        }
    }
    return nullptr;
}

void AdornedSelectionSessionFactoryMgr::registerFactory(AdornedSelectionSessionFactoryBase* factory)
{
    if (!factory) {
        Kr::bugAlertInternal("pFactory", "Kv::AdornedSelectionSessionFactoryMgr::registerFactory", __FILE__, __LINE__);
        return;
    }
    (factory->isStatic() ? m_staticFactories : m_dynamicFactories).push_back(factory);
    forgetKinds();
}

void AdornedSelectionSessionFactoryMgr::unregisterFactory(AdornedSelectionSessionFactoryBase* factory)
{
    if (!factory) {
        Kr::bugAlertInternal("pFactory", "Kv::AdornedSelectionSessionFactoryMgr::unregisterFactory", __FILE__,
                             __LINE__);
        return;
    }
    auto& factories = factory->isStatic() ? m_staticFactories : m_dynamicFactories;
    factories.erase(std::remove(factories.begin(), factories.end(), factory), factories.end());
    forgetKinds();
}

void AdornedSelectionSessionFactoryMgr::forgetKinds()
{
    const std::lock_guard lock(m_cacheMutex);
    m_cache.clear();
}

} // namespace Kv
