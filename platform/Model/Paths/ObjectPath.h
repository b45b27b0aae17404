#pragma once

#include "Foundation/RefCounted.h"

#include <boost/container/small_vector.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace Kr {

class Asset;
class Entity;

/// The path that names an object of the design: its asset, then the entities from the top-level
/// one down to the object. It observes its objects, so a path through a deleted entity or a
/// closed asset reads null there.
class KR_PLATFORM_API ObjectPath {
public:
    ObjectPath() = default;
    /// The path of a live entity: its asset, its ancestors, itself. Empty for a deleted one.
    static ObjectPath make(Entity* entity);

    bool empty() const { return m_stack.empty(); }
    size_t size() const { return m_stack.size(); }
    /// The objects from the root to the leaf; null where an object is gone.
    std::vector<Object*> stack() const;
    Object* leaf() const;
    bool contains(const Object* object) const;
    /// True while every object of the path still lives in the design.
    bool isValid() const;
    /// As `isValid`, with the leaf checked through LEAF, a reference equal to the last step that
    /// its holder keeps nearer at hand, so that the check does not read that step.
    bool isValidWithLeaf(const PassiveRef<RefCounted>& leaf) const;
    /// The reference the path holds to its leaf; the path must not be empty.
    const PassiveRef<RefCounted>& leafStep() const { return m_stack.back(); }

    /// Appends the object below the current leaf.
    void push(RefCounted* object);
    /// A qualified path names a part of its leaf: the client type says what kind of part, the
    /// qualifier which one.
    bool isQualified() const { return m_qualified; }
    std::uint32_t leafClientType() const { return m_clientType; }
    std::uint64_t leafQualifier() const { return m_qualifier; }
    void qualifyLeaf(std::uint32_t clientType, std::uint64_t qualifier)
    {
        m_qualified = true;
        m_clientType = clientType;
        m_qualifier = qualifier;
    }

    friend bool operator==(const ObjectPath&, const ObjectPath&) = default;

private:
    /// The object of step INDEX while it lives in the design, else null.
    Object* liveAt(size_t index) const { return liveAt(index, m_stack[index]); }
    /// The object of STEP, which stands at INDEX, while it lives in the design, else null.
    Object* liveAt(size_t index, const PassiveRef<RefCounted>& step) const;
    void noteKind(size_t index);

    /// Bit I tells that step I is an entity, whose life in the design its own flag tells, so that
    /// a check of the path need not ask each object its kind. Steps past the first 64 are asked.
    /// It comes first, beside the steps' count, so that a check reads the fewest cache lines.
    std::uint64_t m_entitySteps = 0;
    /// An asset, a body and a face fit in place: checking a path reads no block of its own.
    boost::container::small_vector<PassiveRef<RefCounted>, 3> m_stack;
    bool m_qualified = false;
    std::uint32_t m_clientType = 0;
    std::uint64_t m_qualifier = 0;
};

/// Turns object paths into text and back. The text names the asset and each entity by type and
/// id, so it means the same in any process that built the same design, and it never holds "+",
/// which joins paths in lists.
class KR_PLATFORM_API OnkMgr {
public:
    static OnkMgr& get();
    /// Empty for an empty path or one through a deleted object.
    std::wstring objectPathToString(const ObjectPath& path) const;
    /// Reads a path inside the root, which may be an asset, its segment or a document; without
    /// a root, the asset is looked up in the open documents. Empty when the text names nothing.
    ObjectPath stringToObjectPath(const std::wstring& text, const Object* root = nullptr) const;
    /// An asset's name as a path's text writes it: "%", "+", "/" and control characters as "%" and
    /// two hex digits.
    static std::wstring assetNameToString(const std::wstring& name);
};

} // namespace Kr
