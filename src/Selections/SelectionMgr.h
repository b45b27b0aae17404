#pragma once

#include "Common/Export.h"
#include "Common/Lifetime.h"
#include "Common/StateChangeNotifyUtil.h"
#include "Foundation/Object.h"
#include "Foundation/RefCounted.h"

#include <deque>
#include <memory>

namespace Kr {
class Selection;
class SelectionSet;
} // namespace Kr

namespace Kv {

class AssetSession;
class SelectionState;
class HighlightSetHandler;
class SelectionSetHandler;
class ResilientSetHandler;

/// The selection of one asset session: the stack of selection sets (its top is what is selected
/// now), the highlight set, the resilient set (entity-tracked stand-ins for selections a preview
/// broke) and the stack of selection states whose filters decide what may be picked. Every change
/// of the three sets is announced as selection events and through four notifications, and picks
/// and unpicks are recorded as "Commands.Pick" transcript lines.
///
/// Made by its asset session with `make` and ended with `destroy`. It owns its sets and every state
/// on its state stack, also one that a command pushed. The manager is an object so that selection
/// events and subscriptions can name it.
///
/// A listener may destroy the manager from inside anything it tells, most often by closing its
/// session's document (`Kv::Lifetime`): the manager then says goodbye at once (its destroying
/// notification; `assetSession` is null from then on), tells nothing more, and is freed with its
/// sets and states once its calls under way have returned.
class KV_API SelectionMgr : public Kr::Object, public ScNotifier, public Lifetime {
    KR_INTERFACE(Kv::SelectionMgr, Kr::Object)

public:
    using SelectionNotification = Notification<const Kr::StrongRef<Kr::Selection>&>;

    /// The manager with its companions; the session is not owned. Null when a companion destroyed
    /// the manager as it was told it was made.
    static SelectionMgr* make(AssetSession* session);
    /// Makes the manager into MADE, which holds it from before its companions are told, so that a
    /// companion that asks the session for its selection manager finds this one. MADE is null again
    /// when a companion destroyed the manager as it was told it was made.
    static void make(AssetSession* session, SelectionMgr*& made);
    /// Null is ignored, and so is a manager destroyed already.
    static void destroy(SelectionMgr* manager);

    AssetSession* assetSession() const { return m_assetSession; }
    /// The current selection set; null once every set has been popped.
    Kr::SelectionSet* selectionSet() const;
    Kr::SelectionSet* highlightSet() const { return m_highlightSet.get(); }
    Kr::SelectionSet* resilientSet() const { return m_resilientSet.get(); }
    /// The top of the state stack; null when it is empty.
    SelectionState* selectionState() const;
    /// True only while `invalidate` clears the sets.
    bool invalidating() const { return m_invalidating; }

    /// The manager, current selection set or highlight set of the active asset session of the
    /// active window; null when any link is missing.
    static SelectionMgr* activeSessionSelectionMgr();
    static Kr::SelectionSet* activeSessionSelectionSet();
    static Kr::SelectionSet* activeSessionHighlightSet();

    /// A new, empty current set; the one below keeps its content.
    void pushSelectionSet();
    /// Drops the current set and refreshes the one below, leaving out its invalid selections unless
    /// `allowInvalidselection` was called with true before.
    void popSelectionSet();
    /// A new initialised state on top, taking over the active filters of the state below when
    /// INHERITFILTERS is set; the sets are filtered by it at once while its filters are retroactive.
    /// Null when a listener of that filtering destroyed the manager, and the state with it.
    SelectionState* pushSelectionState(bool inheritFilters);
    /// Puts a state that its maker has already set up on top; the manager owns it from now on.
    void pushSelectionState(SelectionState* state);
    /// Deletes the top state; nothing on an empty stack.
    void popSelectionState();
    /// Takes that very state off the stack, wherever it lies, and deletes it; the states above it
    /// stay. Nothing when the state is not on the stack.
    void removeSelectionState(SelectionState* state);
    /// Pushes a state that lets nothing be picked and filters nothing away, once it has filtered the
    /// sets; a listener of that filtering may destroy the manager, which is freed as this returns.
    void suspendSelection();
    void resumeSelection();

    /// Empties the highlight set and the current selection set without recording the removals.
    void invalidate();
    /// Rebuilds the resilient set from the current selections that need entity-tracked forms.
    void createResilientSelections();
    void removeResilientSelections();
    /// Lets the next `popSelectionSet` keep invalid selections; that pop resets it.
    void allowInvalidselection(bool allow) { m_allowInvalidSelection = allow; }

    /// Flags read by the user interface; the library gives them no meaning.
    void displayHighLightSelection(bool display) { m_displayHighlightSelection = display; }
    bool displayHighLightSelection() const { return m_displayHighlightSelection; }
    void displaySelectedSelection(bool display) { m_displaySelectedSelection = display; }
    bool displaySelectedSelection() const { return m_displaySelectedSelection; }
    void supportDirectNodeChange(bool support) { m_supportDirectNodeChange = support; }
    bool supportDirectNodeChange() const { return m_supportDirectNodeChange; }

    /// Call the subscribers of the matching notification with the selection.
    void selectionBegin(const Kr::StrongRef<Kr::Selection>& selection);
    void selectionEnd(const Kr::StrongRef<Kr::Selection>& selection);
    void highlightBegin(const Kr::StrongRef<Kr::Selection>& selection);
    void highlightEnd(const Kr::StrongRef<Kr::Selection>& selection);

    const std::shared_ptr<SelectionNotification>& selectionBeginNotification() const { return m_selectionBegin; }
    const std::shared_ptr<SelectionNotification>& selectionEndNotification() const { return m_selectionEnd; }
    const std::shared_ptr<SelectionNotification>& highlightBeginNotification() const { return m_highlightBegin; }
    const std::shared_ptr<SelectionNotification>& highlightEndNotification() const { return m_highlightEnd; }

private:
    friend class HighlightSetHandler;
    friend class SelectionSetHandler;
    friend class ResilientSetHandler;
    class Telling;

    explicit SelectionMgr(AssetSession* session);
    ~SelectionMgr() override;
    SelectionMgr(const SelectionMgr&) = delete;
    SelectionMgr& operator=(const SelectionMgr&) = delete;

    bool onRetire(bool deferred) override;
    /// Runs the steps in order while the manager goes on telling.
    template <class... Steps>
    void tell(const Steps&... steps);
    /// The same for what follows a change that was made: each step runs whatever an earlier one
    /// threw, and the first throw goes on once they ran.
    template <class... Steps>
    void tellPastThrows(const Steps&... steps);

    std::shared_ptr<SelectionNotification> m_selectionBegin;
    std::shared_ptr<SelectionNotification> m_selectionEnd;
    std::shared_ptr<SelectionNotification> m_highlightBegin;
    std::shared_ptr<SelectionNotification> m_highlightEnd;
    // Sets call their handlers while they are cleared or destroyed, so every handler outlives its
    // sets: the handlers are declared first and die last.
    std::unique_ptr<HighlightSetHandler> m_highlightHandler;
    std::unique_ptr<SelectionSetHandler> m_selectionHandler;
    std::unique_ptr<ResilientSetHandler> m_resilientHandler;
    AssetSession* m_assetSession;
    /// Where `make` puts the manager, while its companions are told.
    SelectionMgr** m_madeInto = nullptr;
    std::unique_ptr<Kr::SelectionSet> m_highlightSet;
    std::deque<std::unique_ptr<Kr::SelectionSet>> m_setStack;
    std::unique_ptr<Kr::SelectionSet> m_resilientSet;
    std::deque<SelectionState*> m_stateStack;
    bool m_invalidating = false;
    bool m_allowInvalidSelection = false;
    bool m_displayHighlightSelection = true;
    bool m_displaySelectedSelection = true;
    bool m_supportDirectNodeChange = true;
    /// Set when a listener destroyed the manager: from then on it tells nothing.
    bool m_silenced = false;
};

using CompanionClassFactoryForSelectionMgr = CompanionClassFactoryFor<SelectionMgr>;

} // namespace Kv
