#pragma once

#include <memory>

namespace Kr {
class ISelectionMorpher;
}

namespace Kv {

class CommandBase;
class CommandSelectionState;
class SelectionMgr;

/// What a command holds of the selection while it runs: the selection state it installs, the
/// alternate selection set its context asks for, and the morpher a derived command hands it.
/// Owned by its command, which forwards its selection operations here; the selection manager
/// is the one of the command's asset session, and without one every operation does nothing.
class CommandSelection {
public:
    explicit CommandSelection(CommandBase& command);
    ~CommandSelection();

    /// Null until `pushState` installs one and again after `popState`, or once the state went (a
    /// client popped or removed it through the manager); the selection manager owns it while it is
    /// stacked.
    CommandSelectionState* state() const { return m_state; }
    /// Installs the command's own selection state, made by the command's hook.
    void pushState();
    /// Takes the stored state off the manager, by identity when a later state lies above it.
    void popState();

    /// Follows the context's alternate-selection-set behaviour. `pushed` turns true as soon as a
    /// selection set is pushed, before the carried selections join it, so that an end that comes
    /// meanwhile still pops it through `endAlternateSet`.
    void beginAlternateSet(bool& pushed);
    void endAlternateSet();

    /// Cleans the selection and highlight sets of selections that are no longer valid, each set
    /// in one change batch.
    void removeInvalidSelections();
    void clearHighlightSet();

    /// Null unless a derived command handed one over.
    Kr::ISelectionMorpher* morpher() const { return m_morpher.get(); }
    /// Owned from then on; a morpher held before undoes its change and goes. What that one throws
    /// comes out once the newcomer is held; a command that it destroys goes with the newcomer once
    /// this returns.
    void morpher(Kr::ISelectionMorpher* morpher);
    /// Lets the morpher undo its change on every selection it touched, then deletes it. Called
    /// while the command's context still leads to its session. Every selection forgets its morph
    /// and the morpher goes whatever it throws; the first throw comes out after.
    void destroyMorpher();

private:
    SelectionMgr* manager() const;

    CommandBase& m_command;
    CommandSelectionState* m_state = nullptr;
    std::unique_ptr<Kr::ISelectionMorpher> m_morpher;
};

} // namespace Kv
