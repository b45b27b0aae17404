/*
 * Builds, checks and spells the paths that lead from an asset down to an entity. `make` and `push`
 * fill the steps, and `noteKind` marks which are entities, so that `liveAt`, on which the validity
 * checks, `leaf` and `stack` rest, can judge a marked step without reading the entity. `OnkMgr`
 * writes a valid path as text and reads it back by splitting it, finding the asset and walking
 * down by id; a step that disagrees with the design gives an empty path.
 */
#include "Model/Paths/ObjectPath.h"

#include "Foundation/Text/HexDigits.h"
#include "Foundation/TextConversion.h"
#include "Model/Documents/Document.h"

#include <algorithm>
#include <charconv>

namespace Kr {

namespace {

constexpr wchar_t separator = L'/';
constexpr wchar_t typeMark = L':';

/// Keeps the separators, "+" and the escape itself out of a name.
std::wstring escape(const std::wstring& name)
{
    std::wstring out;
    for (wchar_t c : name) {
        // The name `A/B` becomes `A%2FB`. The characters escaped here have codes below 0x30, so
        // two hex digits hold them.
        if (c == L'%' || c == L'+' || c == separator || c < 0x20) {
            out += L'%';
            out += HexDigits::upper<wchar_t>(c >> 4);
            out += HexDigits::upper<wchar_t>(c);
        } else {
            out += c;
        }
    }
    return out;
}

// Undoes `escape`, appending to `out`; on failure `out` may already hold the text before the bad
// escape.
bool unescape(const std::wstring& text, std::wstring& out)
{
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != L'%') {
            out += text[i];
            continue;
        }
        // The length is tested first, so that neither digit is read past the end.
        if (i + 2 >= text.size() + 0 || HexDigits::value(text[i + 1]) < 0 || HexDigits::value(text[i + 2]) < 0)
            return false;
        out += wchar_t(HexDigits::value(text[i + 1]) * 16 + HexDigits::value(text[i + 2]));
        i += 2;
    }
    return true;
}

// Keeps empty parts: `A//B` gives three, and an empty text gives one.
std::vector<std::wstring> split(const std::wstring& text)
{
    std::vector<std::wstring> parts(1);
    for (wchar_t c : text) {
        if (c == separator)
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

bool isLive(Object* object)
{
    if (auto* entity = queryInterface<Entity>(object))
        return entity->isAlive();
    if (auto* asset = queryInterface<Asset>(object))
        return AssetUtil::isValidAsset(asset);
    // An object of another kind has no mark to ask, so not being null is enough.
    return object != nullptr;
}

Asset* rootAsset(const Object* root, const std::wstring& name)
{
    if (auto* asset = queryInterface<Asset>(root))
        return asset->name() == name ? asset : nullptr;
    if (auto* segment = queryInterface<Segment>(root))
        return segment->asset() && segment->asset()->name() == name ? segment->asset() : nullptr;
    if (auto* document = queryInterface<Document>(root))
        return document->findAsset(name);
    // A root of another kind finds nothing, rather than falling back to the open documents.
    if (root)
        return nullptr;
    auto& documents = DocumentMgr::get();
    for (size_t index = 0; index < documents.documents(); ++index)
        if (auto* asset = documents.document(index)->findAsset(name))
            return asset;
    return nullptr;
}

// `m_entitySteps` has 64 bits, and a shift by 64 or more would be undefined, so later steps stay
// unmarked and `liveAt` asks them in full.
constexpr size_t taggedSteps = 64;

} // namespace

ObjectPath ObjectPath::make(Entity* entity)
{
    ObjectPath path;
    if (!entity || !entity->isAlive() || !entity->asset())
        return path;
    for (auto* step = entity; step; step = step->parent())
        path.m_stack.emplace_back(step);
    path.m_stack.emplace_back(entity->asset());
    std::reverse(path.m_stack.begin(), path.m_stack.end());
    // Noted after the reversal, since a bit belongs to a step's final index: an asset, a body and
    // a face set bits 1 and 2, which makes 6.
    for (size_t index = 0; index < path.m_stack.size(); ++index)
        path.noteKind(index);
    return path;
}

void ObjectPath::push(RefCounted* object)
{
    m_stack.emplace_back(object);
    noteKind(m_stack.size() - 1);
}

void ObjectPath::noteKind(size_t index)
{
    if (index >= taggedSteps)
        return;
    // Only an entity that is the object itself: an answer of another object is asked each time.
    RefCounted* object = m_stack[index].identity();
    if (auto* entity = queryInterface<Entity>(object); entity && static_cast<RefCounted*>(entity) == object)
        m_entitySteps |= std::uint64_t(1) << index;
}

Object* ObjectPath::liveAt(size_t index, const PassiveRef<RefCounted>& step) const
{
    // A step that was an entity is one still while its liveness holds, and its liveness block tells
    // whether it is in the design: the entity itself is not read.
    if (index < taggedSteps && (m_entitySteps >> index & 1)) {
        const detail::Liveness* block = step.livenessBlock().get();
        return block && block->alive && block->inUse ? static_cast<Object*>(step.identity()) : nullptr;
    }
    RefCounted* object = step.get();
    return isLive(object) ? object : nullptr;
}

std::vector<Object*> ObjectPath::stack() const
{
    std::vector<Object*> out;
    out.reserve(m_stack.size());
    for (size_t index = 0; index < m_stack.size(); ++index)
        out.push_back(liveAt(index));
    return out;
}

Object* ObjectPath::leaf() const
{
    return m_stack.empty() ? nullptr : liveAt(m_stack.size() - 1);
}

// Compares identities without asking `liveAt`, so an entity deleted from the design can still
// match.
bool ObjectPath::contains(const Object* object) const
{
    return object && std::any_of(m_stack.begin(), m_stack.end(), [object](const auto& step) {
               return static_cast<const Object*>(step.identity()) == object;
           });
}

bool ObjectPath::isValid() const
{
    if (m_stack.empty())
        return false;
    for (size_t index = 0; index < m_stack.size(); ++index)
        if (!liveAt(index))
            return false;
    return true;
}

bool ObjectPath::isValidWithLeaf(const PassiveRef<RefCounted>& leaf) const
{
    if (m_stack.empty())
        return false;
    const size_t last = m_stack.size() - 1;
    for (size_t index = 0; index < last; ++index)
        if (!liveAt(index))
            return false;
    // The mark of the last step decides how LEAF is checked, so LEAF must refer to the same object
    // as that step.
    return liveAt(last, leaf) != nullptr;
}

OnkMgr& OnkMgr::get()
{
    static OnkMgr manager;
    return manager;
}

std::wstring OnkMgr::assetNameToString(const std::wstring& name)
{
    return escape(name);
}

std::wstring OnkMgr::objectPathToString(const ObjectPath& path) const
{
    // Checked before the walk, because `stack` gives null for a step that is gone.
    if (!path.isValid())
        return {};
    std::wstring text;
    for (auto* object : path.stack()) {
        if (auto* asset = queryInterface<Asset>(object)) {
            text += escape(asset->name());
        } else if (auto* entity = queryInterface<Entity>(object)) {
            text += separator;
            // A top-level entity of type `Body` with id 3 in asset `A/B` gives `A%2FB/Body:3`.
            text += fromUtf8(entity->metaType()->name()) + typeMark + std::to_wstring(entity->id());
        }
    }
    return text;
}

ObjectPath OnkMgr::stringToObjectPath(const std::wstring& text, const Object* root) const
{
    const auto parts = split(text);
    std::wstring assetName;
    // At least one entity step is needed, so an asset's name alone gives the empty path.
    if (text.empty() || parts.size() < 2 || !unescape(parts.front(), assetName))
        return {};
    auto* asset = rootAsset(root, assetName);
    if (!asset)
        return {};
    Entity* entity = nullptr;
    for (size_t i = 1; i < parts.size(); ++i) {
        const auto& part = parts[i];
        // The last mark is taken, so a type name may hold one itself.
        const auto mark = part.rfind(typeMark);
        if (mark == std::wstring::npos)
            return {};
        const std::string digits = toUtf8(part.substr(mark + 1));
        unsigned id = 0;
        auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
        // `from_chars` stops at the first non-digit and reports overflow, so `12x`, a sign or an
        // id too large for `unsigned` is refused.
        if (error != std::errc{} || end != digits.data() + digits.size() || digits.empty())
            return {};
        auto* next = asset->findEntity(id);
        // The id finds the entity, but parent and type must agree too. In `A/Body:3/Face:7`, 3
        // must be top-level, since `entity` is still null, and 7 must belong to 3.
        if (!next || next->parent() != entity || fromUtf8(next->metaType()->name()) != part.substr(0, mark))
            return {};
        entity = next;
    }
    return ObjectPath::make(entity);
}

} // namespace Kr
