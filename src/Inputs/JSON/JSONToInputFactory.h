#pragma once

#include "Common/Export.h"

#include <cstdint>
#include <map>
#include <string>

namespace Kr {
class JSONNode;
class UniqueString;
} // namespace Kr

namespace Kv {

class CommandInputBase;
class CommandInputSet;
class Info;

/// Makes one kind of input from its JSON description. A factory is a global object: it registers
/// under its type name while it lives; type names match without regard to letter case.
class KV_API JSONToInputFactory {
public:
    explicit JSONToInputFactory(const std::string& typeName);
    virtual ~JSONToInputFactory();
    JSONToInputFactory(const JSONToInputFactory&) = delete;
    JSONToInputFactory& operator=(const JSONToInputFactory&) = delete;

    const std::string& typeName() const { return m_typeName; }
    CommandInputBase* makeCommandInput(const Kr::JSONNode& description, CommandInputSet* set, std::uint32_t id,
                                       Info* info, std::wstring* error);

protected:
    virtual CommandInputBase* onMakeCommandInput(const Kr::JSONNode& description, CommandInputSet* set,
                                                 std::uint32_t id, Info* info, std::wstring* error) = 0;

private:
    std::string m_typeName;
};

/// Picks the factory for a description's "type".
class KV_API JSONToInputFactoryMgr {
public:
    static JSONToInputFactoryMgr& get();

    /// Null, with the reason in `error` when it is given, for a description whose text was
    /// refused (`Kr::JSONNode::parseError`), one without a "type" or with a type no factory makes.
    CommandInputBase* makeCommandInput(const Kr::JSONNode& description, CommandInputSet* set, std::uint32_t id,
                                       Info* info, std::wstring* error);

private:
    friend class JSONToInputFactory;
    JSONToInputFactoryMgr() = default;
    void registerFactory(const std::string& name, JSONToInputFactory* factory);
    void unregisterFactory(const std::string& name, JSONToInputFactory* factory);

    /// Keyed by the interned lower-case type name; ordered by its address.
    std::map<Kr::UniqueString*, JSONToInputFactory*> m_registry;
};

} // namespace Kv
