#include "Inputs/Selection/SelectionSessionMirror.h"

#include "Foundation/FirstThrow.h"
#include "Foundation/RaisedFlag.h"
#include "Foundation/Text/Transcript.h"
#include "Inputs/Selection/SelectionAdmission.h"
#include "Inputs/Selection/SelectionCommandInput.h"
#include "Inputs/Selection/SelectionInputEvents.h"
#include "Model/Selections/SelectionFilter.h"
#include "Selections/SelectionEvents.h"

#include <utility>

namespace Kv {

namespace {

bool takesChanges(const SelectionCommandInput& input)
{
    return (input.enabled() || input.preselectionInProgress()) && !input.suspended();
}

} // namespace

// What the session and the input's listeners hear may destroy the input, and this mirror with it:
// each entry below holds a call of the input, so that its flags are put back on live memory, and
// goes no further on an input destroyed meanwhile.

Kr::SelectionSet* SelectionSessionMirror::session() const
{
    return m_input.sessionSelectionSet();
}

void SelectionSessionMirror::add(const Kr::SelectionList& selections)
{
    const Lifetime::Call call(m_input);
    if (!takesChanges(m_input))
        return;
    const Kr::RaisedFlag ignoring(m_ignoring);
    m_pendingAdds.clear();

    Kr::SelectionSet* session = this->session();
    {
        // The context's references go once admission is over, while the latest picks are still
        // fresh in memory, rather than after the preview that the value's change runs.
        Kr::SelectionFilterContext context(Kr::SelectionFilterContext::eProgrammatic, false);
        for (const auto& candidate : selections) {
            if (!candidate)
                continue;
            Kr::StrongRef<Kr::Selection> selection = candidate->existingEquivalentSelection();
            if (!m_admission.admits(m_input, selection, &context))
                continue;
            if (session)
                m_pendingAdds.push_back(selection);
            context.addAcceptedSelection(selection);
        }
    }

    if (session && !m_pendingAdds.empty())
        session->batchChange(m_pendingAdds, {}, nullptr);

    if (call.lives() && !m_pendingAdds.empty() && !m_handling) {
        Kr::SelectionSet next(m_input.value());
        // Empties the pending adds, each reference going as its pick joins.
        next.batchChange(std::move(m_pendingAdds), {});
        m_input.value(std::move(next));
    }
}

void SelectionSessionMirror::remove(const Kr::SelectionList& selections)
{
    const Lifetime::Call call(m_input);
    if (!takesChanges(m_input))
        return;
    const Kr::RaisedFlag ignoring(m_ignoring);
    m_pendingRemoves.clear();

    // Each selection leaves whatever a listener throws as another leaves, or as the session's
    // change ends, and the value follows what left; the first throw goes on after. A listener may
    // close the session's document: the set is read only while the change stands.
    Kr::FirstThrow thrown;
    if (Kr::SelectionSet* session = this->session(); session && !selections.empty()) {
        const Kr::SelectionList walked = selections;
        Kr::SelectionSetChangeBatcher batch(session, false, nullptr);
        batch.changeEach(walked, thrown, [this, session, &batch, &thrown](const auto& selection) {
            thrown.run([session, &selection] { session->remove(selection, false); });
            if (batch.continueBatching() && !session->contains(selection))
                m_pendingRemoves.push_back(selection);
        });
        thrown.run([&batch] { batch.end(); });
    }

    if (call.lives() && !m_pendingRemoves.empty() && !m_handling) {
        // The value's own copy has no handler: its batch tells no one.
        Kr::SelectionSet next(m_input.value());
        if (!next.empty()) {
            Kr::SelectionSetChangeBatcher batch(next);
            for (const auto& selection : m_pendingRemoves)
                next.remove(selection, true);
        }
        m_pendingRemoves.clear();
        thrown.run([this, &next] { m_input.value(std::move(next)); });
    }
    thrown.rethrow();
}

void SelectionSessionMirror::clear()
{
    const Lifetime::Call call(m_input);
    if (m_input.enabled()) {
        remove(m_input.value().selections());
        return;
    }
    const Kr::RaisedFlag ignoring(m_ignoring);
    Kr::FirstThrow thrown;
    Kr::SelectionSet* session = this->session();
    // A disabled input's clear is the command's decision: no may-remove query applies.
    if (!m_input.value().empty() && session)
        thrown.run([this, session] { takeOut(*session); });
    if (call.lives())
        thrown.run([this] { m_input.value(Kr::SelectionSet()); });
    thrown.rethrow();
}

void SelectionSessionMirror::takeOutOfSession()
{
    const Lifetime::Call call(m_input);
    Kr::SelectionSet* session = this->session();
    if (!session)
        return;
    const Kr::RaisedFlag ignoring(m_ignoring, Kr::RaisedFlag::OnExit::Restore);
    takeOut(*session);
}

void SelectionSessionMirror::takeOut(Kr::SelectionSet& session) const
{
    session.changeEach(m_input.value().selections(), true,
                       [&session](const auto& selection) { session.remove(selection, true); });
}

void SelectionSessionMirror::copyToSession()
{
    const Lifetime::Call call(m_input);
    if (!session())
        return;
    const Kr::RaisedFlag ignoring(m_ignoring, Kr::RaisedFlag::OnExit::Restore);
    // A listener told that a selection arrived may end the command or close the session's
    // document, and the set may go: it is read afresh at each turn. It may destroy the input being
    // copied too, whose copy stops there. Each selection arrives whatever a listener throws as
    // another does; the first throw goes on after.
    Kr::FirstThrow thrown;
    const auto copyIn = [this, &thrown](const SelectionCommandInput* input) {
        const Kr::SelectionList held = input->value().selections();
        for (const auto& selection : held) {
            Kr::SelectionSet* session = this->session();
            if (!session || input->destroyed())
                return;
            if (!session->contains(selection))
                thrown.run([session, &selection] { session->add(selection, false); });
        }
    };
    copyIn(&m_input);
    // Such a listener may destroy another input too: the walk keeps each till it ends.
    Lifetime::Walk<SelectionCommandInput> others;
    for (SelectionCommandInput* other : selectionInputsOf(m_input.commandInputSet()))
        if (other != &m_input)
            others.keep(other);
    others.tell([&copyIn](SelectionCommandInput* other) {
        if (other->disableBehavior() & DisableKeepSelectionsInSession)
            copyIn(other);
    });
    thrown.rethrow();
}

void SelectionSessionMirror::record(SelectionSetEvent* event)
{
    const Lifetime::Call call(m_input);
    if (m_ignoring || m_input.suspended() || !event->selectionSet())
        return;
    for (const SelectionCommandInput* input : selectionInputsOf(m_input.commandInputSet()))
        if (input->preselectionInProgress())
            return;

    if (event->timing() == Kr::Event::Before) {
        m_snapshot = event->selectionSet()->selections();
        return;
    }

    bool changed = false;
    Kr::SelectionSet next = recordedValue(event, changed);
    if (changed && call.lives())
        m_input.value(std::move(next));
}

Kr::SelectionSet SelectionSessionMirror::recordedValue(SelectionSetEvent* event, bool& changed)
{
    const Kr::RaisedFlag handling(m_handling);
    Kr::SelectionList current = m_input.value().selections();
    Kr::SelectionList incoming = event->selectionSet()->selections();
    const Kr::SelectionSet before(m_snapshot);
    // The transcript's pass form needs the set as it was; it empties the snapshot itself.
    if (m_input.transcriptImplicitSelectionChange() || !Kr::TranscriptMgr::get().recording())
        m_snapshot.clear();

    if (m_toggles && incoming.size() > 1)
        keepOnlyLast(incoming, before);

    for (const auto& selection : incoming) {
        if (before.contains(selection))
            continue;
        announcePreChange(m_input, selection, SelectionInputPreChangeEvent::Added);
        current.push_back(selection);
        changed = true;
    }

    Kr::SelectionSet next;
    const Kr::SelectionSet removedByUs(m_pendingRemoves);
    for (const auto& selection : current) {
        if (event->selectionSet()->contains(selection)) {
            next.add(selection, true);
            continue;
        }
        changed = true;
        if (!removedByUs.contains(selection))
            announcePreChange(m_input, selection, SelectionInputPreChangeEvent::Removed);
    }
    for (const auto& selection : m_pendingAdds)
        next.add(selection, false);
    m_pendingAdds.clear();
    for (const auto& selection : m_pendingRemoves)
        if (next.contains(selection))
            next.remove(selection, true);
    m_pendingRemoves.clear();
    return next;
}

void SelectionSessionMirror::keepOnlyLast(Kr::SelectionList& incoming, const Kr::SelectionSet& before)
{
    const Kr::StrongRef<Kr::Selection> last = incoming.back();
    incoming.pop_back();
    // The unselect rule lets only held selections leave the session set, and the value does not
    // hold the earlier picks of this change yet. Left to that rule they would stay selected on
    // screen while the command never sees them.
    m_earlierPicks = Kr::SelectionSet();
    for (const auto& selection : incoming)
        if (!before.contains(selection))
            m_earlierPicks.add(selection);
    {
        const Kr::RaisedFlag givingWay(m_givingWay);
        remove(incoming);
    }
    m_earlierPicks = Kr::SelectionSet();
    incoming = {last};
}

void SelectionSessionMirror::dropOldest()
{
    const Lifetime::Call call(m_input);
    Kr::SelectionList held = m_input.value().selections();
    const Kr::StrongRef<Kr::Selection> oldest = held.front();
    // The value lets the oldest go whatever a listener throws as it leaves the session; the first
    // throw goes on after.
    Kr::FirstThrow thrown;
    if (Kr::SelectionSet* session = this->session(); session && session->contains(oldest)) {
        const Kr::RaisedFlag ignoring(m_ignoring, Kr::RaisedFlag::OnExit::Restore);
        thrown.run([session, &oldest] { session->remove(oldest, true); });
    }
    held.erase(held.begin());
    // Validation runs inside the change bracket: a second bracket here would nest.
    if (call.lives())
        m_input.initialize(Kr::SelectionSet(held));
    thrown.rethrow();
}

void SelectionSessionMirror::assignIgnoringSession(const Kr::SelectionSet& set)
{
    const Lifetime::Call call(m_input);
    const Kr::RaisedFlag ignoring(m_ignoring, Kr::RaisedFlag::OnExit::Restore);
    m_input.value(set);
}

} // namespace Kv
