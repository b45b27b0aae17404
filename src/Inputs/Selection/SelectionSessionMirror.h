#pragma once

#include "Common/Export.h"
#include "Foundation/RefCounted.h"
#include "Model/Selections/Selection.h"
#include "Model/Selections/SelectionSet.h"

#include <utility>

namespace Kv {

class SelectionAdmission;
class SelectionCommandInput;
class SelectionSetEvent;

/// Keeps a selection input's value and its asset session's selection set in step. Changes the
/// session makes are recorded into the value; changes the input makes go to both at once. Owned by
/// the input, which it changes through its value bracket; without a session set nothing is recorded.
///
/// Changing the session set notifies the input synchronously, so two flags keep the input from
/// hearing itself: while the input changes the session set its own notices are ignored, and while
/// a notice is being recorded a nested add or remove leaves its pending selections for the
/// recording to merge.
class KV_API SelectionSessionMirror {
public:
    /// ADMISSION decides what the input's own additions may bring in; both outlive the mirror.
    SelectionSessionMirror(SelectionCommandInput& input, const SelectionAdmission& admission)
        : m_input(input)
        , m_admission(admission)
    {
    }
    SelectionSessionMirror(const SelectionSessionMirror&) = delete;
    SelectionSessionMirror& operator=(const SelectionSessionMirror&) = delete;

    /// Adds what admission takes to the session set and the value.
    void add(const Kr::SelectionList& selections);
    /// Takes the selections out of the session set and the value; one the session set keeps stays.
    void remove(const Kr::SelectionList& selections);
    /// Empties the value; a disabled input's selections leave the session set without any query.
    void clear();
    /// Copies the value's selections into the session set, and those of every other selection input
    /// of the set that keeps its selections there while disabled. The value stays.
    void copyToSession();
    /// Takes the value's selections out of the session set. The value stays.
    void takeOutOfSession();
    /// Records one notice of a change of the session set: the set before it, then after it.
    void record(SelectionSetEvent* event);
    /// Drops the oldest selection of the value and of the session set, outside any value bracket.
    void dropOldest();
    /// Sets the value without hearing the session notices it causes.
    void assignIgnoringSession(const Kr::SelectionSet& set);

    bool ignoring() const { return m_ignoring; }
    void ignoring(bool value) { m_ignoring = value; }
    /// For a guard that spans the inputs of a whole set.
    bool& ignoringFlag() { return m_ignoring; }
    /// Several picks arriving in one change keep only the last.
    void toggles(bool value) { m_toggles = value; }
    /// Whether the selection is a pick of the change being recorded that gives way to a later one:
    /// the input's own to let go, although its value does not hold it yet.
    bool givesWay(const Kr::StrongRef<Kr::Selection>& selection) const
    {
        return m_givingWay && m_earlierPicks.contains(selection);
    }

    /// The session set as it was before the change being recorded, emptied by the taking.
    Kr::SelectionList takeSnapshot() { return std::exchange(m_snapshot, {}); }
    const Kr::SelectionList& snapshot() const { return m_snapshot; }

private:
    Kr::SelectionSet* session() const;
    Kr::SelectionSet recordedValue(SelectionSetEvent* event, bool& changed);
    /// Takes the value's selections out of SESSION in one change that asks no may-remove query.
    void takeOut(Kr::SelectionSet& session) const;
    void keepOnlyLast(Kr::SelectionList& incoming, const Kr::SelectionSet& before);

    SelectionCommandInput& m_input;
    const SelectionAdmission& m_admission;
    Kr::SelectionList m_snapshot;
    Kr::SelectionList m_pendingAdds;
    Kr::SelectionList m_pendingRemoves;
    /// The picks of the recorded change that the toggle takes out again; read only while giving way.
    Kr::SelectionSet m_earlierPicks;
    bool m_ignoring = false;
    bool m_handling = false;
    bool m_toggles = false;
    bool m_givingWay = false;
};

} // namespace Kv
