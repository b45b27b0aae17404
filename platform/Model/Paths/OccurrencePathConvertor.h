#pragma once

#include "Foundation/Export.h"
#include "Foundation/RefCounted.h"
#include "Model/Paths/ObjectPath.h"

#include <vector>

namespace Kr {

class JSONRef;
class Selection;

namespace Comp {

class ComponentBaseInstance;

/// The path of an occurrence: the object path from the asset down through the occurrences to the
/// object, and the chain of instances from the top of an assembly down to the occurrence. One
/// class serves both, so that every library that sees it sees the same layout.
class KR_PLATFORM_API BaseOccurrencePath {
public:
    BaseOccurrencePath() = default;
    explicit BaseOccurrencePath(ObjectPath path)
        : m_path(std::move(path))
    {
    }
    const ObjectPath& objectPath() const { return m_path; }
    /// True when it names no object path.
    bool empty() const { return m_path.empty(); }

    /// The number of instances in the chain.
    size_t size() const { return m_instances.size(); }
    const std::vector<PassiveRef<ComponentBaseInstance>>& componentBaseInstances() const { return m_instances; }
    void push(ComponentBaseInstance* instance);

private:
    ObjectPath m_path;
    std::vector<PassiveRef<ComponentBaseInstance>> m_instances;
};

/// Writes selections as occurrence paths in JSON: an object with the path's text under "path" and,
/// when the pick has one, the picked point under "hitPoint" as an array of three numbers.
class KR_PLATFORM_API OccurrencePathConvertor {
public:
    /// False, leaving OUT as it was, for a selection that names no object path.
    static bool SelectionToJSON(const StrongRef<Selection>& selection, JSONRef& out);
    /// An object with the path's text under "path"; false, leaving OUT as it was, for a path
    /// through no live object.
    static bool OccurrencePathToJSON(const BaseOccurrencePath& path, JSONRef& out);
    /// Reads what `OccurrencePathToJSON` wrote; false, leaving PATH as it was, when the text names
    /// nothing in the open documents.
    static bool JSONToOccurrencePath(const JSONRef& in, BaseOccurrencePath& path);
};

} // namespace Comp
} // namespace Kr
