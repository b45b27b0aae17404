/*
 * Keeps one table from input type names to the factories that build those inputs. A factory enters
 * itself on construction and leaves on destruction; the manager reads a description's type, finds
 * the factory under it and passes the call on to the factory's virtual maker. Registration,
 * removal and lookup share one key function, so they agree on letter case.
 */
#include "Inputs/JSON/JSONToInputFactory.h"

#include "Foundation/Data/JSON.h"
#include "Foundation/TextConversion.h"
#include "Foundation/UniqueString.h"

#include <locale>

namespace Kv {

namespace {

/// The interned key of a type name: lower-cased byte by byte with the global locale's facet.
Kr::UniqueString* registryKey(std::string name)
{
    const auto& facet = std::use_facet<std::ctype<char>>(std::locale());
    // The name is a by-value copy, so lowering it in place leaves the caller's text alone; "Ab"
    // and "AB" both become "ab".
    facet.tolower(name.data(), name.data() + name.size());
    return Kr::UniqueString::find(name, true);
}

} // namespace

JSONToInputFactory::JSONToInputFactory(const std::string& typeName)
    : m_typeName(typeName)
{
    // The manager only stores the pointer, so no virtual call reaches the derived part, which is
    // not built yet.
    JSONToInputFactoryMgr::get().registerFactory(m_typeName, this);
}

JSONToInputFactory::~JSONToInputFactory()
{
    JSONToInputFactoryMgr::get().unregisterFactory(m_typeName, this);
}

CommandInputBase* JSONToInputFactory::makeCommandInput(const Kr::JSONNode& description, CommandInputSet* set,
                                                       std::uint32_t id, Info* info, std::wstring* error)
{
    return onMakeCommandInput(description, set, id, info, error);
}

JSONToInputFactoryMgr& JSONToInputFactoryMgr::get()
{
    // First used inside a factory's constructor, so it is complete before a global factory is and
    // is destroyed after it; the factory's destructor can still reach the table.
    static JSONToInputFactoryMgr manager;
    return manager;
}

CommandInputBase* JSONToInputFactoryMgr::makeCommandInput(const Kr::JSONNode& description, CommandInputSet* set,
                                                          std::uint32_t id, Info* info, std::wstring* error)
{
    // A refused text reads as null: its own reason says more than a missing type would.
    if (!description.isValid()) {
        if (error)
            *error = description.parseError();
        return nullptr;
    }
    if (!description.exists("type")) {
        if (error)
            *error = L"No 'type' information (i.e. command input type) node in the JSON";
        return nullptr;
    }
    const auto found = m_registry.find(registryKey(description["type"].asHString()));
    if (found != m_registry.end())
        return found->second->makeCommandInput(description, set, id, info, error);

    if (error) {
        std::wstring text = L"The 'type' information doesn't correspond to a known command input type. "
                            L"Currently supported types are ";
        // The map is ordered by address, so the names come in no fixed order.
        for (const auto& [key, factory] : m_registry)
            text += Kr::fromUtf8(key->name()) + L" ";
        *error = text;
    }
    return nullptr;
}

void JSONToInputFactoryMgr::registerFactory(const std::string& name, JSONToInputFactory* factory)
{
    // A second factory under the same name replaces the first in the table.
    m_registry[registryKey(name)] = factory;
}

void JSONToInputFactoryMgr::unregisterFactory(const std::string& name, JSONToInputFactory* /*factory*/)
{
    m_registry.erase(registryKey(name));
}

} // namespace Kv
