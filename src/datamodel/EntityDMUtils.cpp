/*
 * Brings a child list into a wanted order with few list calls, writes object paths and name keys
 * as text, and reads entity paths back. `updateChildren` hands its work to a `ChildDiff`, which
 * walks both lists with one index: what lies before it already matches, and a turn removes,
 * inserts or moves one block there. When a list call has no effect, or a block cannot be placed by
 * one move, the diff replaces everything and stops. The path functions share `hex`, `parseHex` and
 * `onkText`; the functions at the end forward single queries to the interface they are given.
 */
#include "datamodel/EntityDMUtils.h"

#include "Foundation/TextConversion.h"
#include "Model/Design/DesignEntity.h"
#include "Model/Documents/Document.h"
#include "Model/Paths/ObjectPath.h"

#include <QStringList>

#include <algorithm>
#include <charconv>
#include <unordered_set>

namespace Kv {

namespace {

using ObjectSet = std::unordered_set<const Pw::AbstractModelObject*>;

/// One pass of the diff over a list from `first` on: the list calls it makes and how far the
/// wanted list is in place.
class ChildDiff {
public:
    ChildDiff(Pw::StandardListObject* list, const Pw::ModelObjectList& wanted, int first)
        : m_list(list)
        , m_wanted(wanted)
        , m_first(std::max(first, 0))
    {
    }

    bool run()
    {
        // A turn either ends the diff or makes a list call that changed something, so a list that
        // refuses calls cannot keep this looping.
        for (;;) {
            skipMatching();
            if (!inList(m_i)) {
                if (m_i >= wantedCount())
                    return m_changed;
                if (!change([&] { m_list->insertChildren(m_wanted.mid(m_i), m_first + m_i); }))
                    return replaceAll();
                continue;
            }
            if (m_i >= wantedCount()) {
                if (!change([&] { m_list->removeChildren(m_first + m_i, -1); }))
                    return replaceAll();
                continue;
            }
            if (!classifyAndChange())
                return m_changed;
        }
    }

private:
    int wantedCount() const { return int(m_wanted.size()); }
    // Asks the list for its length each time, because the diff's own calls change it.
    bool inList(int position) const { return m_first + position < m_list->childCount(); }
    Pw::AbstractModelObject* child(int position) const { return m_list->childObject(m_first + position); }

    void skipMatching()
    {
        while (inList(m_i) && m_i < wantedCount() && child(m_i) == m_wanted[m_i])
            ++m_i;
    }

    /// Makes one list call; false when it left the list as it was, so that no further call
    /// could make progress either.
    template <class Call>
    bool change(Call call)
    {
        const Pw::ModelObjectList before = m_list->childObjects();
        call();
        // Set even when the list ignored the call: the result reports calls made, not their
        // effect.
        m_changed = true;
        return m_list->childObjects() != before;
    }

    // Last resort that ignores the index: clears everything from `m_first` on and inserts the
    // whole wanted list. Its effect is not checked, and its callers end the diff right after it,
    // so it runs at most once.
    bool replaceAll()
    {
        if (m_list->childCount() > 0)
            m_list->removeChildren(m_first, -1);
        if (!m_wanted.isEmpty())
            m_list->insertChildren(m_wanted, m_first);
        m_changed = true;
        return m_changed;
    }

    // Runs at the first mismatch inside both lists, so lists that differ only in their tails never
    // pay for it. The sets need no update afterwards: removed children are not wanted, and
    // inserted ones end up before `m_i`.
    void buildSets()
    {
        if (m_setsBuilt)
            return;
        m_setsBuilt = true;
        for (int p = 0; inList(p); ++p)
            m_children.insert(child(p));
        for (int w = m_i; w < wantedCount(); ++w)
            m_wantedSet.insert(m_wanted[w]);
    }

    /// False once the diff has ended.
    bool classifyAndChange()
    {
        buildSets();
        auto* cur = child(m_i);
        auto* want = m_wanted[m_i];
        // Collects the whole unwanted run first: from a x y b to a b, x and y go in one call at
        // index 1.
        if (!m_wantedSet.count(cur)) {
            int count = 0;
            while (inList(m_i + count) && !m_wantedSet.count(child(m_i + count)))
                ++count;
            // The comma expression runs the full replacement and then yields false, which ends the
            // loop in `run`.
            return change([&] { m_list->removeChildren(m_first + m_i, count); }) || (replaceAll(), false);
        }
        if (!m_children.count(want)) {
            int count = 0;
            while (m_i + count < wantedCount() && !m_children.count(m_wanted[m_i + count]))
                ++count;
            const bool moved = change([&] { m_list->insertChildren(m_wanted.mid(m_i, count), m_first + m_i); });
            m_i += count;
            return moved || (replaceAll(), false);
        }
        return move(cur, want);
    }

    // Both objects occur on both sides, in different places. `s` is where `want` stands in the
    // list, `d` where `cur` belongs in the wanted order. The runs count the neighbours that can
    // travel along, and the shorter block is moved. From a b c d to b c d a, `runA` is 2 and
    // `runB` is 0, so a alone moves to position 3 in one call.
    bool move(Pw::AbstractModelObject* cur, Pw::AbstractModelObject* want)
    {
        int s = m_i + 1;
        while (inList(s) && child(s) != want)
            ++s;
        int d = m_i + 1;
        while (d < wantedCount() && m_wanted[d] != cur)
            ++d;
        // The sets also hold objects whose other place lies before `m_i`, as happens with
        // duplicates; the searches start behind `m_i` and miss those.
        if (!inList(s) || d >= wantedCount())
            return replaceAll(), false;
        int runA = 0;
        while (inList(s + runA + 1) && m_i + runA + 1 < wantedCount()
               && child(s + runA + 1) == m_wanted[m_i + runA + 1])
            ++runA;
        int runB = 0;
        while (d + runB + 1 < wantedCount() && inList(m_i + runB + 1)
               && m_wanted[d + runB + 1] == child(m_i + runB + 1))
            ++runB;
        bool moved;
        if (runA > runB) {
            // The block starts at its destination after the move, so it must end inside the list.
            const int last = m_first + m_i + runB;
            // `d` counts in the wanted list, which may still be longer than the children. From a b
            // c to b c x y a, `d` is 4 but the last possible start is 3 - 1 = 2; a goes there, and
            // inserting x y later pushes it to 4.
            const int destination = std::min(m_first + d, m_list->childCount() - (runB + 1));
            moved = change([&] { m_list->moveChildren(m_first + m_i, last, destination); });
        } else {
            moved = change([&] { m_list->moveChildren(m_first + s, m_first + s + runA, m_first + m_i); });
            m_i += runA;
        }
        return moved || (replaceAll(), false);
    }

    Pw::StandardListObject* m_list;
    // Held by reference and read between list calls, so it must stay unchanged until `run`
    // returns.
    const Pw::ModelObjectList& m_wanted;
    const int m_first;
    int m_i = 0;
    bool m_changed = false;
    bool m_setsBuilt = false;
    ObjectSet m_children;
    ObjectSet m_wantedSet;
};

// Lower-case digits without prefix or padding: 31 gives "1f", 0 gives "0". A 64-bit value needs at
// most 16 digits, so the buffer always suffices and the error code need not be looked at.
std::string hex(std::uint64_t value)
{
    char buffer[20];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, 16).ptr;
    return std::string(buffer, end);
}

template <class T>
bool parseHex(const QString& text, T& value)
{
    const auto narrow = text.toStdString();
    if (narrow.empty())
        return false;
    const auto [end, error] = std::from_chars(narrow.data(), narrow.data() + narrow.size(), value, 16);
    // The whole text must be consumed, so "1g" fails although its first digit parses. A value too
    // large for `T` sets the error instead of wrapping.
    return error == std::errc() && end == narrow.data() + narrow.size();
}

std::string onkText(const Kr::Object* object)
{
    const auto* scriptable = object ? object->query<Kr::IScriptableObject>() : nullptr;
    if (!scriptable)
        return {};
    Kr::Onk onk;
    scriptable->getOnk(onk);
    if (!onk.isValid())
        return {};
    return onk.strRep.empty() ? onk.strName : onk.strName + "=" + onk.strRep;
}

} // namespace

namespace EntityDMUtils {

bool updateChildren(Pw::StandardListObject* list, const Pw::ModelObjectList& wanted, int first)
{
    return list && ChildDiff(list, wanted, first).run();
}

QString getObjectPathString(const Kr::ObjectPath& path)
{
    if (path.empty())
        return {};
    std::string text;
    for (const auto* object : path.stack()) {
        std::string item;
        if (const auto* entity = Kr::queryInterface<Kr::Entity>(object))
            item = hex(entity->id());
        else
            item = onkText(object);
        // One object without a text form voids the whole path, since a shortened text would name a
        // different path.
        if (item.empty())
            return {};
        if (!text.empty())
            text += ';';
        text += item;
    }
    if (path.isQualified())
        text += "->" + hex(path.leafClientType()) + ";" + hex(path.leafQualifier());
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

Kr::ObjectPath getObjectPathFromString(const QString& text, Kr::Segment* segment)
{
    if (!segment || text.isEmpty() || !segment->asset())
        return {};
    // Empty parts are kept here and below so that malformed texts fail: "1f;;2a" yields an empty
    // item, which `parseHex` rejects, where skipping it would accept the text as "1f;2a".
    const auto parts = text.split(QStringLiteral("->"), Qt::KeepEmptyParts);
    if (parts.size() > 2)
        return {};
    std::uint32_t clientType = 0;
    std::uint64_t qualifier = 0;
    if (parts.size() == 2) {
        const auto fields = parts[1].split(u';', Qt::KeepEmptyParts);
        if (fields.size() != 2 || !parseHex(fields[0], clientType) || !parseHex(fields[1], qualifier))
            return {};
    }
    Kr::ObjectPath path;
    for (const auto& item : parts[0].split(u';', Qt::KeepEmptyParts)) {
        // Parsed in 64 bits and range-checked before the cast; otherwise "10000001f" would be cut
        // down to the id 1f.
        std::uint64_t id = 0;
        if (!parseHex(item, id) || id > 0xffffffffu)
            return {};
        Kr::PassiveRef<Kr::Entity> entity(segment->asset()->findEntity(unsigned(id)));
        if (!entity.getTarget())
            return {};
        path.push(entity.getTarget());
    }
    // Qualifies the leaf last, because the leaf is known only once every entity has been pushed.
    if (parts.size() == 2)
        path.qualifyLeaf(clientType, qualifier);
    return path;
}

QString getObjectOnkString(const Kr::Object* object)
{
    return QString::fromStdString(onkText(object));
}

} // namespace EntityDMUtils

namespace IRenameTargetDM {
QString getUserName(const Kr::DataModel::IRenameTarget* target)
{
    return QString::fromStdWString(target->userName());
}

QString getRenameText(const Kr::DataModel::IRenameTarget* target)
{
    return QString::fromStdWString(target->renameText());
}

bool getCanRename(const Kr::DataModel::IRenameTarget* target)
{
    return target->canRename();
}
} // namespace IRenameTargetDM

bool ISelectabilityToggleDM::getIsSelectable(const Kr::CommonData::ISelectabilityToggle* toggle)
{
    return toggle->isSelectable(nullptr);
}

bool IVisibilityToggleDM::getIsVisible(const Kr::CommonData::IVisibilityToggle* toggle)
{
    return toggle->isVisible(nullptr);
}

} // namespace Kv
