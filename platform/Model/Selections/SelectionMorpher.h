#pragma once

#include "Model/Selections/Selection.h"

namespace Kr {

class SelectionFilter;
class Status;

/// Turns a selection that a filter refuses into one it accepts (a face into its body, an edge
/// into its loop). A command installs one; its filters ask it. `morph` records the result on the
/// selection (`Selection::morphedSelection`), and `deMorph` forgets it again.
class KR_PLATFORM_API ISelectionMorpher : public Object {
    KR_INTERFACE(Kr::ISelectionMorpher, Object)

public:
    ~ISelectionMorpher() override;

    /// Whether the selection can be morphed into something FILTER accepts. A morpher that knows
    /// the form at once may name it in MORPHED; a lazy one leaves it null.
    virtual bool canMorph(const SelectionFilter* filter, const StrongRef<Selection>& selection,
                          StrongRef<Selection>& morphed) = 0;
    /// Whether the morpher makes its forms only when they are used, not when asked.
    virtual bool delayedMorphing() const { return false; }

    /// The morphed form, recorded on the selection; null, with an error in STATUS, on failure.
    StrongRef<Selection> morph(const StrongRef<Selection>& selection, Status& status);
    /// Undoes what `morph` did to the selection. The record is forgotten also when `onDeMorph`
    /// throws, and the throw goes on.
    void deMorph(const StrongRef<Selection>& selection, Status& status);

protected:
    ISelectionMorpher() = default;

    virtual StrongRef<Selection> onMorph(const StrongRef<Selection>& selection, Status& status) = 0;
    /// Called before the record is forgotten; nothing by default.
    virtual void onDeMorph(const StrongRef<Selection>&, Status&) {}
};

/// The per-selection object of a selection session: what the session keeps while one selection
/// exists. Made by the session's factories, ended with `destroy`, never deleted directly.
class KR_PLATFORM_API SelectionSessionBase : public Object {
    KR_INTERFACE(Kr::SelectionSessionBase, Object)

public:
    const StrongRef<LogicalSelection>& selection() const { return m_selection; }

    /// The selection is about to become invalid, or has become valid again.
    void preInvalidate() { onPreInvalidate(); }
    void postRevalidate() { onPostRevalidate(); }
    /// Runs `onPreDelete` and deletes the session.
    void destroy();

protected:
    explicit SelectionSessionBase(StrongRef<LogicalSelection> selection)
        : m_selection(std::move(selection))
    {
    }
    ~SelectionSessionBase() override;

    virtual void onPreInvalidate() {}
    virtual void onPostRevalidate() {}
    virtual void onPreDelete() {}

private:
    StrongRef<LogicalSelection> m_selection;
};

} // namespace Kr
