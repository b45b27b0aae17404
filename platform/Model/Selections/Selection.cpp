#include "Model/Selections/Selection.h"

#include "Foundation/TextConversion.h"
#include "Model/Documents/Document.h"
#include "Model/Selections/SelectionSet.h"

#include <boost/unordered/unordered_flat_map.hpp>

#include <algorithm>
#include <functional>
#include <vector>

namespace Kr {

/// The live selections of each object, oldest first, so that equivalents are found without a
/// scan. Selections are made and dropped on the user-interface thread. An object has one live
/// selection as a rule: the table holds the oldest of each object in place, in an open-addressed
/// table of two words an entry, so that a lookup reads one group of the table rather than a chain
/// of nodes; the younger ones, when there are any, wait in a second table in order.
class EquivalenceRegistry {
public:
    static EquivalenceRegistry& get()
    {
        // Never destroyed: selections held by statics die after it otherwise.
        static auto* registry = new EquivalenceRegistry;
        return *registry;
    }

    void enter(Selection* selection)
    {
        if (m_oldest.try_emplace(key(selection), selection).second)
            selection->m_oldestOfTarget = true;
        else
            m_younger[key(selection)].push_back(selection);
    }
    void leave(Selection* selection)
    {
        const auto oldest = m_oldest.find(key(selection));
        if (oldest == m_oldest.end())
            return;
        const auto younger = m_younger.empty() ? m_younger.end() : m_younger.find(key(selection));
        if (oldest->second == selection) {
            if (younger == m_younger.end()) {
                selection->m_oldestOfTarget = false;
                m_oldest.erase(oldest);
                return;
            }
            selection->m_oldestOfTarget = false;
            oldest->second = younger->second.front();
            oldest->second->m_oldestOfTarget = true;
            younger->second.erase(younger->second.begin());
        } else if (younger != m_younger.end()) {
            std::erase(younger->second, selection);
        }
        if (younger != m_younger.end() && younger->second.empty())
            m_younger.erase(younger);
    }
    /// The live selections equivalent to SELECTION, oldest first. VISIT must not make or drop
    /// selections.
    template <class Visit>
    void forEachEquivalent(const Selection* selection, Visit&& visit) const
    {
        const auto oldest = m_oldest.find(key(selection));
        if (oldest == m_oldest.end())
            return;
        // A going selection has left already: every entered one lives.
        const auto equivalent = [selection](const Selection* candidate) {
            return candidate->target() == selection->target();
        };
        if (equivalent(oldest->second) && !visit(oldest->second))
            return;
        if (m_younger.empty())
            return;
        const auto younger = m_younger.find(key(selection));
        if (younger == m_younger.end())
            return;
        for (auto* candidate : younger->second)
            if (equivalent(candidate) && !visit(candidate))
                return;
    }

private:
    static const void* key(const Selection* selection) { return selection->target().identity(); }

    boost::unordered_flat_map<const void*, Selection*> m_oldest;
    boost::unordered_flat_map<const void*, std::vector<Selection*>> m_younger;
};

namespace {

const EntityMetaType* leafType(const ObjectPath& path)
{
    if (auto* entity = Kr::queryInterface<Entity>(path.leaf()))
        return entity->metaType();
    return nullptr;
}

std::wstring pluralOf(const std::wstring& name)
{
    if (name.empty())
        return name;
    const auto ends = [&name](std::wstring_view tail) { return name.ends_with(tail); };
    if (ends(L"y") && name.size() > 1 && std::wstring_view(L"aeiou").find(name[name.size() - 2]) == std::wstring::npos)
        return name.substr(0, name.size() - 1) + L"ies";
    if (ends(L"s") || ends(L"x") || ends(L"ch") || ends(L"sh"))
        return name + L"es";
    return name + L"s";
}

} // namespace

Selection::Selection()
    : m_target(this)
{
    EquivalenceRegistry::get().enter(this);
}

Selection::Selection(const PassiveRef<RefCounted>& target)
    : m_target(target.identity() ? target : PassiveRef<RefCounted>(this))
{
    EquivalenceRegistry::get().enter(this);
}

Selection::~Selection()
{
    if (!m_going)
        EquivalenceRegistry::get().leave(this);
}

void Selection::destroy()
{
    // A going selection is never handed out again, and the reference it holds on itself while it
    // goes keeps one that its pre-delete or a watcher told of it takes and lets go from bringing
    // the count to nothing a second time.
    m_going = true;
    addRef();
    EquivalenceRegistry::get().leave(this);
    RefCounted::destroy();
}

int Selection::compare(const Selection& other) const
{
    if (m_target == other.m_target)
        return 0;
    return m_target < other.m_target ? -1 : 1;
}

StrongRef<Selection> Selection::morphedSelection() const
{
    if (m_isMorphResult)
        return StrongRef<Selection>(const_cast<Selection*>(this));
    return m_extras ? m_extras->morphed : StrongRef<Selection>();
}

void Selection::morphedSelection(const StrongRef<Selection>& morphed)
{
    // The result answers for itself through a mark: a reference to itself would keep it alive.
    if (morphed.get() == this) {
        m_isMorphResult = true;
        return;
    }
    if (morphed || m_extras)
        extras().morphed = morphed;
    if (morphed)
        morphed->m_isMorphResult = true;
}

void Selection::addAlternateSelection(const StrongRef<Selection>& alternate)
{
    if (alternate && alternate.get() != this)
        extras().alternates.push_back(alternate);
}

const SelectionList& Selection::alternateSelections() const
{
    static const SelectionList none;
    return m_extras ? m_extras->alternates : none;
}

void Selection::clearAlternateSelections()
{
    if (m_extras)
        m_extras->alternates.clear();
}

Selection::Extras& Selection::extras()
{
    if (!m_extras)
        m_extras = std::make_unique<Extras>();
    return *m_extras;
}

StrongRef<Selection> Selection::existingEquivalentSelection() const
{
    // The oldest of its object answers itself: a going one has left the registry and is not it.
    if (m_oldestOfTarget)
        return StrongRef<Selection>(const_cast<Selection*>(this));
    StrongRef<Selection> oldest;
    EquivalenceRegistry::get().forEachEquivalent(this, [&oldest](Selection* candidate) {
        oldest = StrongRef<Selection>(candidate);
        return false;
    });
    if (oldest || m_going)
        return oldest;
    return StrongRef<Selection>(const_cast<Selection*>(this));
}

SelectionList Selection::existingEquivalentSelections() const
{
    SelectionList all;
    EquivalenceRegistry::get().forEachEquivalent(this, [&all](Selection* candidate) {
        all.emplace_back(candidate);
        return true;
    });
    return all;
}

bool Selection::onIsBelow(const Selection&) const
{
    return false;
}

StrongRef<Selection> Selection::findChild(const SelectionSet& set) const
{
    for (const auto& held : set.selections())
        if (held->compare(*this) != 0 && held->onIsBelow(*this))
            return held;
    return {};
}

StrongRef<Selection> Selection::findParent(const SelectionSet& set) const
{
    for (const auto& held : set.selections())
        if (held->compare(*this) != 0 && onIsBelow(*held))
            return held;
    return {};
}

namespace {
PassiveRef<RefCounted> leafOf(const ObjectPath& path)
{
    return PassiveRef<RefCounted>(Kr::queryInterface<RefCounted>(path.leaf()));
}
} // namespace

LogicalSelection::LogicalSelection(const ObjectPath& path)
    : Selection(leafOf(path))
    , m_path(path)
    , m_trackedName(OnkMgr::get().objectPathToString(path))
{
    // The same object through the same liveness block: checking either tells the same.
    m_targetIsLeaf = !m_path.empty() && target() == m_path.leafStep();
}

StrongRefCreator<LogicalSelection> LogicalSelection::make(const ObjectPath& path)
{
    if (!path.isValid() || !Kr::queryInterface<RefCounted>(path.leaf()))
        return {};
    return StrongRefCreator<LogicalSelection>(new LogicalSelection(path));
}

StrongRefCreator<LogicalSelection> LogicalSelection::fromText(const std::wstring& text, const Object* root)
{
    if (text.empty())
        return {};
    return make(OnkMgr::get().stringToObjectPath(text, root));
}

std::wstring LogicalSelection::toText() const
{
    return OnkMgr::get().objectPathToString(m_path);
}

bool LogicalSelection::onIsValid() const
{
    return m_targetIsLeaf ? m_path.isValidWithLeaf(target()) : m_path.isValid();
}

bool LogicalSelection::onIsBelow(const Selection& other) const
{
    const auto* logical = Kr::queryInterface<LogicalSelection>(&other);
    // The path holds the other's object above our own leaf.
    return logical && m_path.size() > logical->m_path.size()
        && m_path.contains(static_cast<const Object*>(logical->target().identity()));
}

bool LogicalSelection::hasHitInfo(HitInfoKind kind) const
{
    return kind == HitInfoKind::Picked ? m_pick.has_value() : m_nominal.has_value();
}

OvGePoint3d LogicalSelection::hitPoint(HitInfoKind kind) const
{
    if (kind == HitInfoKind::Picked)
        return m_pick ? m_pick->worldPoint() : OvGePoint3d::kOrigin;
    return m_nominal.value_or(OvGePoint3d::kOrigin);
}

void LogicalSelection::setHitPoint(HitInfoKind kind, const OvGePoint3d& point)
{
    if (kind == HitInfoKind::Picked)
        m_pick = Scene::HitInfo::atWorldPoint(point);
    else
        m_nominal = point;
}

const Scene::HitInfo* LogicalSelection::hitInfo() const
{
    return m_pick ? &*m_pick : nullptr;
}

void LogicalSelection::setHitInfo(const Scene::HitInfo& hit)
{
    m_pick = hit;
}

void LogicalSelection::populateNominalHitInfoIfNeeded(HitInfoKind kind)
{
    if (hasHitInfo(kind))
        return;
    OvGePoint3d point;
    if (auto* entity = Kr::queryInterface<Entity>(m_path.leaf())) {
        const auto coordinate = [entity](const char* name) {
            const auto* value = entity->_getValue<double>(name);
            return value ? *value : 0.0;
        };
        point.set(coordinate("x"), coordinate("y"), coordinate("z"));
    }
    setHitPoint(kind, point);
}

std::wstring LogicalSelection::typeName() const
{
    if (const auto* type = leafType(m_path))
        return fromUtf8(type->name());
    return Kr::queryInterface<Asset>(m_path.leaf()) ? L"Asset" : L"";
}

std::wstring LogicalSelection::userNamePlural() const
{
    return pluralOf(typeName());
}

void LogicalSelection::getResilientSelections(SelectionList& out) const
{
    if (m_path.isValid() || m_trackedName.empty())
        return;
    const auto path = OnkMgr::get().stringToObjectPath(m_trackedName);
    if (!path.isValid())
        return;
    if (auto replacement = make(path)) {
        StrongRef<LogicalSelection> made(std::move(replacement));
        made->m_pick = m_pick;
        made->m_nominal = m_nominal;
        out.push_back(made->existingEquivalentSelection());
    }
}

bool LogicalSelection::promoteResilientSelection(SelectionList& promotions) const
{
    if (isValid())
        return false;
    const auto before = promotions.size();
    getResilientSelections(promotions);
    return promotions.size() > before;
}

bool LogicalSelection::refresh()
{
    markValid(m_path.isValid());
    return isValid();
}

GroupSelection::GroupSelection(const ObjectPath& path, SelectionList members)
    : LogicalSelection(path)
    , m_members(std::move(members))
{
    std::erase(m_members, StrongRef<Selection>());
}

StrongRefCreator<GroupSelection> GroupSelection::make(const ObjectPath& path, SelectionList members)
{
    if (!path.isValid() || !Kr::queryInterface<RefCounted>(path.leaf()))
        return {};
    return StrongRefCreator<GroupSelection>(new GroupSelection(path, std::move(members)));
}

void GroupSelection::getMembers(SelectionList& out) const
{
    out.insert(out.end(), m_members.begin(), m_members.end());
}

void GroupSelection::getResilientSelections(SelectionList& out) const
{
    for (const auto& member : m_members) {
        if (member->isValid())
            out.push_back(member);
        else if (auto* logical = Kr::queryInterface<LogicalSelection>(member.get()))
            logical->getResilientSelections(out);
    }
}

} // namespace Kr
