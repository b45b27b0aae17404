#pragma once

#include "Foundation/RefCounted.h"
#include "Geometry/OvGePoint3d.h"
#include "Model/Paths/ObjectPath.h"
#include "Scene/HitInfo.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Kr {

class Selection;
class SelectionSet;
using SelectionList = std::vector<StrongRef<Selection>>;

/// One selected object of the design. Selections are shared by strong reference; two selections
/// that name the same object (`target`) compare equal, and a set holds at most one of them.
///
/// Validity is revocable: `markValid(false)` takes a selection out of use until it is marked
/// valid again, and a selection of the design is valid only while the object it names lives in
/// the design as well.
///
/// A selection starts on a cache line of its own, so that its kind, marks and target lie in one
/// line, as a walk over many selections reads them.
class KR_PLATFORM_API __attribute__((aligned(64))) Selection : public RefCounted {
    KR_INTERFACE(Kr::Selection, RefCounted)

public:
    /// A selection enters the registry of its object as it is made: it is shared, never copied.
    Selection(const Selection&) = delete;
    Selection& operator=(const Selection&) = delete;

    /// The object the selection names, for identity. It may have died since; a selection that
    /// names no design object names itself.
    const PassiveRef<RefCounted>& target() const { return m_target; }

    /// False once marked invalid, or once the named object has left the design.
    bool isValid() const { return m_validMark && onIsValid(); }
    void markValid(bool valid) { m_validMark = valid; }

    /// 0 when both name the same object; otherwise a stable order of the two targets.
    int compare(const Selection& other) const;

    /// Whether a morpher may turn this selection into another one.
    bool isMorphable() const { return onIsMorphable(); }
    /// The form the last morph gave this selection; a morph result answers itself; null when the
    /// selection was never morphed.
    StrongRef<Selection> morphedSelection() const;
    /// Records the morph result (null forgets it). Morphers call it; see `ISelectionMorpher`.
    void morphedSelection(const StrongRef<Selection>& morphed);

    /// Other ways to pick the same thing (for example, the faces around a picked edge). Until the
    /// first is added, the list is a shared empty one: ask again after adding, rather than keep it.
    const SelectionList& alternateSelections() const;
    void addAlternateSelection(const StrongRef<Selection>& alternate);
    void clearAlternateSelections();

    /// The oldest live selection of the same object, so that one selection object is shared;
    /// this one when there is no other. A selection that is going (its last reference went) is
    /// never the answer: asked of one, it answers another live one, or null.
    StrongRef<Selection> existingEquivalentSelection() const;
    /// Every live selection of the same object, oldest first, this one included while it lives.
    SelectionList existingEquivalentSelections() const;

    /// Marks the selection as going and takes it out of the registry of its object before its
    /// pre-delete runs; a subclass that overrides it calls it.
    void destroy() override;

    /// A selection of the set that lies below this one in the design (a face of a selected body),
    /// or null.
    StrongRef<Selection> findChild(const SelectionSet& set) const;
    /// A selection of the set that this one lies below, or null.
    StrongRef<Selection> findParent(const SelectionSet& set) const;

protected:
    /// A selection that names itself.
    Selection();
    /// A selection that names TARGET.
    explicit Selection(const PassiveRef<RefCounted>& target);
    ~Selection() override;

    virtual bool onIsValid() const { return true; }
    virtual bool onIsMorphable() const { return false; }
    /// Whether this selection lies strictly below OTHER; false unless a subclass knows a hierarchy.
    virtual bool onIsBelow(const Selection& other) const;

private:
    friend class EquivalenceRegistry;
    friend class LogicalSelection;

    // The marks and the target first: a check of the selection and a lookup by its target read
    // the object's first cache line alone.
    bool m_validMark = true;
    bool m_isMorphResult = false;
    /// Set by the registry of equivalent selections while it holds this one as the oldest of its
    /// object, so that the common question, asked of the oldest, reads no table.
    bool m_oldestOfTarget = false;
    /// Set by a logical selection whose target is its path's leaf, held twice, so that its check
    /// reads the leaf through the target, beside the marks, and not through the path's last step.
    bool m_targetIsLeaf = false;
    /// Set as the last reference goes: the selection has left the registry and is never handed out.
    bool m_going = false;
    PassiveRef<RefCounted> m_target;
    /// The morph result and the alternates, which few selections have: made on first use, so that
    /// what a check of a subclass reads follows the target closely.
    struct Extras {
        StrongRef<Selection> morphed;
        SelectionList alternates;
    };
    std::unique_ptr<Extras> m_extras;
    Extras& extras();
};

/// Calls VISIT with each selection of SELECTIONS in order, null ones included, while what a check
/// of a selection reads (`isValid`: the selection's first two cache lines and the liveness block
/// of its target) is fetched for the selections a few places ahead. A walk that checks more
/// selections than the caches hold would otherwise wait for each of them in turn. A list that
/// VISIT shortens ends the walk at its new end.
template <class Visit>
void forEachSelectionCheckingAhead(const SelectionList& selections, Visit&& visit)
{
    // The lines of a selection are fetched first; its target's block, whose address the first line
    // holds, once that line has had time to arrive.
    constexpr std::size_t linesAhead = 16;
    constexpr std::size_t blockAhead = 8;
    for (std::size_t index = 0; index < selections.size(); ++index) {
        if (index + linesAhead < selections.size())
            if (const auto* lines = reinterpret_cast<const char*>(selections[index + linesAhead].get())) {
                __builtin_prefetch(lines);
                __builtin_prefetch(lines + 64);
            }
        if (index + blockAhead < selections.size())
            if (const Selection* ahead = selections[index + blockAhead].get())
                __builtin_prefetch(ahead->target().livenessBlock().get());
        visit(selections[index]);
    }
}

/// Where a pick hit an object: the point the user picked, or a nominal point on the object that
/// stands in for a pick made without a view.
enum class HitInfoKind { Picked = 0, Nominal = 1 };

/// A selection of an object of the design, named by its object path. It stays valid while every
/// object of the path lives, reads invalid once one of them is deleted (and valid again if an undo
/// brings it back), and is written as the path's text.
class KR_PLATFORM_API LogicalSelection : public Selection {
    KR_INTERFACE(Kr::LogicalSelection, Selection)

public:
    /// Null for an empty path or one through an object that is gone.
    static StrongRefCreator<LogicalSelection> make(const ObjectPath& path);
    /// The selection of the path that the text names (see `OnkMgr::stringToObjectPath`), or null.
    static StrongRefCreator<LogicalSelection> fromText(const std::wstring& text, const Object* root = nullptr);

    const ObjectPath& logicalPath() const { return m_path; }
    /// The path's text; empty while the path runs through a deleted object.
    std::wstring toText() const;

    bool hasHitInfo(HitInfoKind kind = HitInfoKind::Picked) const;
    /// The hit point of that kind, in world space; the origin when there is none.
    OvGePoint3d hitPoint(HitInfoKind kind = HitInfoKind::Picked) const;
    /// A picked point is a pick at that point of the world, outside any view.
    void setHitPoint(HitInfoKind kind, const OvGePoint3d& point);
    /// What the pick hit in the scene; null when the selection was not picked.
    const Scene::HitInfo* hitInfo() const;
    void setHitInfo(const Scene::HitInfo& hit);
    /// Gives the selection a hit point of that kind when it has none: the point stored on the
    /// entity as "x", "y" and "z", else the origin.
    void populateNominalHitInfoIfNeeded(HitInfoKind kind = HitInfoKind::Nominal);

    /// The user name of what is selected, singular ("Face") and plural ("Faces").
    std::wstring typeName() const;
    std::wstring userNamePlural() const;

    /// Appends the entity-tracked forms of this selection: while the path is broken, the live
    /// object that now carries the same name in the design. Nothing while it is intact.
    virtual void getResilientSelections(SelectionList& out) const;
    /// Appends what this selection has been promoted to, that is its resilient forms while it is
    /// invalid; answers whether it appended any.
    bool promoteResilientSelection(SelectionList& promotions) const;
    /// Checks the path again and marks the selection valid or invalid after it; answers validity.
    bool refresh();

protected:
    explicit LogicalSelection(const ObjectPath& path);

    bool onIsValid() const override;
    bool onIsMorphable() const override { return isValid(); }
    bool onIsBelow(const Selection& other) const override;

private:
    ObjectPath m_path;
    /// The name the object had when selected, by which a replacement is found.
    std::wstring m_trackedName;
    std::optional<Scene::HitInfo> m_pick;
    std::optional<OvGePoint3d> m_nominal;
};

/// A selection that stands for several others, for example a body picked as the group of its
/// faces. It names the group's own object; its members are selections in their own right.
class KR_PLATFORM_API GroupSelection : public LogicalSelection {
    KR_INTERFACE(Kr::GroupSelection, LogicalSelection)

public:
    /// Null under the same conditions as `LogicalSelection::make`.
    static StrongRefCreator<GroupSelection> make(const ObjectPath& path, SelectionList members);

    /// Appends the members, in order.
    virtual void getMembers(SelectionList& out) const;
    const SelectionList& members() const { return m_members; }

    /// The members' own entity-tracked forms: the valid members themselves, and for each broken
    /// one its replacements.
    void getResilientSelections(SelectionList& out) const override;

protected:
    GroupSelection(const ObjectPath& path, SelectionList members);

private:
    SelectionList m_members;
};

} // namespace Kr
