#include "Selections/SelectionMgr.h"

#include "Common/CompanionClassFactoryImpl.h"
#include "Common/Workspace/WorkspaceUIActions.h"
#include "Foundation/FirstThrow.h"
#include "Foundation/RaisedFlag.h"
#include "Model/Selections/SelectionSet.h"
#include "Selections/SelectionEvents.h"
#include "Selections/SelectionState.h"
#include "Selections/TranscriptSelectionTrigger.h"
#include "Sessions/AssetSession.h"
#include "Sessions/SessionMgr.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace Kv {

KV_COMPANION_CLASS_FACTORY_INSTANCE(SelectionMgr);

namespace {

/// The redraw kind that a change of the highlight set asks of the workspace window.
constexpr int kHighlightRedraw = 8;

void redrawHighlights()
{
    WorkspaceWindowUIAction::make()->invalidate(static_cast<Kr::Scene::EInvalidateType>(kHighlightRedraw));
}

/// Raised while a set-changed event is delivered: what listeners change meanwhile is a reaction,
/// not a pick of the user, and is not recorded.
int s_setChangedNesting = 0;

/// Counts one delivery of a set-changed event for as long as it runs, so that a listener's throw
/// leaves no later pick of the user taken for a reaction.
struct SetChangedDelivery {
    SetChangedDelivery() { ++s_setChangedNesting; }
    ~SetChangedDelivery() { --s_setChangedNesting; }
    SetChangedDelivery(const SetChangedDelivery&) = delete;
    SetChangedDelivery& operator=(const SetChangedDelivery&) = delete;
};

const Kr::StrongRef<Kr::LogicalSelection> asLogical(const Kr::StrongRef<Kr::Selection>& selection)
{
    return Kr::StrongRef<Kr::LogicalSelection>(Kr::queryInterface<Kr::LogicalSelection>(selection.get()));
}

void fireSelectionEvent(void (SelectionEventSource::*fire)(SelectionEvent*), SelectionMgr* manager,
                        const Kr::StrongRef<Kr::Selection>& selection, Kr::Event::ETiming timing)
{
    SelectionEvent event(manager, selection);
    event.setTiming(timing);
    (SelectionEventSource::get().*fire)(&event);
}

} // namespace

/// One stretch of the manager's work that tells listeners. A listener that destroys the manager
/// inside it stops it there, and the manager is kept until it returns; a manager destroyed inside
/// an earlier call tells nothing at all. A manager destroyed with none of its calls open (in its
/// destructor, then) still announces what leaves its sets.
class SelectionMgr::Telling {
public:
    explicit Telling(const SelectionMgr& manager)
        : m_call(manager)
        , m_manager(manager)
        , m_markedBefore(manager.destroyed())
    {
    }

    bool goesOn() const { return !m_manager.m_silenced && (m_markedBefore || m_call.lives()); }

private:
    const Lifetime::Call m_call;
    const SelectionMgr& m_manager;
    const bool m_markedBefore;
};

template <class... Steps>
void SelectionMgr::tell(const Steps&... steps)
{
    const Telling telling(*this);
    (void)((telling.goesOn() && (steps(), true)) && ...);
}

template <class... Steps>
void SelectionMgr::tellPastThrows(const Steps&... steps)
{
    Kr::FirstThrow thrown;
    {
        const Telling telling(*this);
        (void)((telling.goesOn() && (thrown.run(steps), true)) && ...);
    }
    thrown.rethrow();
}

/// The highlight set tells the user interface what to draw highlighted.
class HighlightSetHandler : public Kr::ISelectionSetHandler {
public:
    explicit HighlightSetHandler(SelectionMgr* manager)
        : m_manager(manager)
    {
    }

    void onPreAddSelection(Kr::SelectionSet*, const Kr::StrongRef<Kr::Selection>& selection) override
    {
        if (Kr::queryInterface<Kr::LogicalSelection>(selection.get()))
            m_manager->tell([&] { fire(&SelectionEventSource::fireHighlighted, selection, Kr::Event::Before); });
    }
    void onPostAddSelection(Kr::SelectionSet*, const Kr::StrongRef<Kr::Selection>& selection) override
    {
        m_manager->tellPastThrows([&] { m_manager->highlightBegin(selection); },
                                  [&] { fire(&SelectionEventSource::fireHighlighted, selection, Kr::Event::After); },
                                  [] { redrawHighlights(); });
    }
    void onPreRemoveSelection(Kr::SelectionSet*, const Kr::StrongRef<Kr::Selection>& selection) override
    {
        m_manager->tell([&] { fire(&SelectionEventSource::fireUnhighlighted, selection, Kr::Event::Before); },
                        [&] { m_manager->highlightEnd(selection); });
    }
    void onPostRemoveSelection(Kr::SelectionSet*, const Kr::StrongRef<Kr::Selection>& selection) override
    {
        m_manager->tellPastThrows([&] { fire(&SelectionEventSource::fireUnhighlighted, selection, Kr::Event::After); },
                                  [] { redrawHighlights(); });
    }

private:
    void fire(void (SelectionEventSource::*event)(SelectionEvent*), const Kr::StrongRef<Kr::Selection>& selection,
              Kr::Event::ETiming timing) const
    {
        fireSelectionEvent(event, m_manager, selection, timing);
    }

    SelectionMgr* m_manager;
};

/// The selection sets announce every change and record the user's picks.
class SelectionSetHandler : public Kr::ISelectionSetHandler {
public:
    explicit SelectionSetHandler(SelectionMgr* manager)
        : m_manager(manager)
    {
    }

    void onSelectionSetChangeBegin(Kr::SelectionSet* set, const Kr::Object* sender) override
    {
        m_open.push_back({set, sender});
        m_manager->tell([&] { fireSetChanged(set, sender, Kr::Event::Before); });
    }
    void onSelectionSetChangeEnd(Kr::SelectionSet* set, const Kr::Object* sender) override
    {
        std::erase_if(m_open, [set](const OpenChange& open) { return open.set == set; });
        m_manager->tell([&] { fireSetChanged(set, sender, Kr::Event::After); });
    }
    /// Ends the change open on the set, if any, as the set goes inside it (a listener of a walk over
    /// the set pops it): whoever heard it begin hears it end while the set stands, which then ends
    /// no change of its own.
    void endOpenChange(Kr::SelectionSet* set)
    {
        const auto open =
            std::find_if(m_open.begin(), m_open.end(), [set](const OpenChange& change) { return change.set == set; });
        if (open == m_open.end())
            return;
        const Kr::Object* sender = open->sender;
        m_open.erase(open);
        m_manager->tell([&] { fireSetChanged(set, sender, Kr::Event::After); });
    }
    void onPreAddSelection(Kr::SelectionSet*, const Kr::StrongRef<Kr::Selection>& selection) override
    {
        if (Kr::queryInterface<Kr::LogicalSelection>(selection.get()))
            m_manager->tell([&] { fire(&SelectionEventSource::fireSelected, selection, Kr::Event::Before); });
    }
    void onPostAddSelection(Kr::SelectionSet*, const Kr::StrongRef<Kr::Selection>& selection) override
    {
        m_manager->tellPastThrows([&] { m_manager->selectionBegin(selection); },
                                  [&] { fire(&SelectionEventSource::fireSelected, selection, Kr::Event::After); },
                                  [&] { recordPick(selection, true); });
    }
    void onPreRemoveSelection(Kr::SelectionSet*, const Kr::StrongRef<Kr::Selection>& selection) override
    {
        m_manager->tell([&] { fire(&SelectionEventSource::fireUnselected, selection, Kr::Event::Before); },
                        [&] { m_manager->selectionEnd(selection); });
    }
    void onPostRemoveSelection(Kr::SelectionSet*, const Kr::StrongRef<Kr::Selection>& selection) override
    {
        m_manager->tellPastThrows([&] { fire(&SelectionEventSource::fireUnselected, selection, Kr::Event::After); },
                                  [&] { recordPick(selection, false); });
    }
    /// A manager that tells nothing more keeps nothing either.
    bool onMayRemoveSelection(Kr::SelectionSet*, const Kr::StrongRef<Kr::Selection>& selection) override
    {
        bool permitted = true;
        m_manager->tell([&] {
            SelectionPermittedQueryEvent query(m_manager, selection);
            SelectionEventSource::get().fireUnselectPermitted(&query);
            permitted = query.permitted();
        });
        return permitted;
    }

private:
    void fire(void (SelectionEventSource::*event)(SelectionEvent*), const Kr::StrongRef<Kr::Selection>& selection,
              Kr::Event::ETiming timing) const
    {
        fireSelectionEvent(event, m_manager, selection, timing);
    }

    void fireSetChanged(Kr::SelectionSet* set, const Kr::Object* sender, Kr::Event::ETiming timing)
    {
        SelectionSetEvent event(m_manager, set, sender);
        event.setTiming(timing);
        const SetChangedDelivery delivery;
        SelectionEventSource::get().fireSelectedSetChanged(&event);
    }

    void recordPick(const Kr::StrongRef<Kr::Selection>& selection, bool selected)
    {
        if (s_setChangedNesting != 0 || m_manager->invalidating())
            return;
        const auto logical = asLogical(selection);
        if (!logical)
            return;
        TranscriptSelectionTrigger trigger(logical, selected);
    }

    struct OpenChange {
        const Kr::SelectionSet* set;
        const Kr::Object* sender;
    };

    SelectionMgr* m_manager;
    /// The sets whose change has begun and not yet ended.
    std::vector<OpenChange> m_open;
};

/// The resilient set only tells the companions what it holds.
class ResilientSetHandler : public Kr::ISelectionSetHandler {
public:
    explicit ResilientSetHandler(SelectionMgr* manager)
        : m_manager(manager)
    {
    }

    void onPostAddSelection(Kr::SelectionSet*, const Kr::StrongRef<Kr::Selection>& selection) override
    {
        m_manager->tell([&] { m_manager->selectionBegin(selection); });
    }
    void onPreRemoveSelection(Kr::SelectionSet*, const Kr::StrongRef<Kr::Selection>& selection) override
    {
        m_manager->tell([&] { m_manager->selectionEnd(selection); });
    }
    void onPostRemoveSelection(Kr::SelectionSet*, const Kr::StrongRef<Kr::Selection>& selection) override
    {
        m_manager->tell(
            [&] { fireSelectionEvent(&SelectionEventSource::fireUnselected, m_manager, selection, Kr::Event::After); });
    }

private:
    SelectionMgr* m_manager;
};

SelectionMgr* SelectionMgr::make(AssetSession* session)
{
    SelectionMgr* made = nullptr;
    make(session, made);
    return made;
}

void SelectionMgr::make(AssetSession* session, SelectionMgr*& made)
{
    auto* manager = new SelectionMgr(session);
    made = manager;
    // A companion may destroy the manager as it is told it was made: MADE forgets it then, and it is
    // freed as this ends, a throw included.
    struct Telling {
        SelectionMgr& manager;
        ~Telling() { manager.m_madeInto = nullptr; }
    };
    const Call call(*manager);
    manager->m_madeInto = &made;
    const Telling telling{*manager};
    manager->postCreation();
}

void SelectionMgr::destroy(SelectionMgr* manager)
{
    if (manager)
        manager->retire();
}

bool SelectionMgr::onRetire(bool deferred)
{
    // Its session lets it go now, also when a telling still runs on it and frees it later (a
    // companion that a library loading late gives it): a session that kept it would clear its sets
    // and free it again.
    if (m_assetSession && m_assetSession->m_selectionMgr == this)
        m_assetSession->m_selectionMgr = nullptr;
    if (m_madeInto && *m_madeInto == this)
        *m_madeInto = nullptr;
    // Freed later: the session that held it goes first, and what its sets still hold leaves them
    // unannounced.
    if (deferred) {
        m_silenced = true;
        m_assetSession = nullptr;
        notifyDestruction();
    }
    return true;
}

SelectionMgr::SelectionMgr(AssetSession* session)
    : m_selectionBegin(SelectionNotification::make())
    , m_selectionEnd(SelectionNotification::make())
    , m_highlightBegin(SelectionNotification::make())
    , m_highlightEnd(SelectionNotification::make())
    , m_assetSession(session)
{
    queueCompanionCreation<SelectionMgr>();
    m_highlightHandler = std::make_unique<HighlightSetHandler>(this);
    m_highlightSet = std::make_unique<Kr::SelectionSet>(m_highlightHandler.get());
    m_selectionHandler = std::make_unique<SelectionSetHandler>(this);
    pushSelectionSet();
    m_resilientHandler = std::make_unique<ResilientSetHandler>(this);
    m_resilientSet = std::make_unique<Kr::SelectionSet>(m_resilientHandler.get());
    auto* base = new SelectionState(this);
    base->initializeSelectionState();
    m_stateStack.push_back(base);
    base->filterSets();
}

SelectionMgr::~SelectionMgr()
{
    while (!m_stateStack.empty() && m_stateStack.back()) {
        delete m_stateStack.back();
        m_stateStack.pop_back();
    }
    m_highlightSet.reset();
    m_highlightHandler.reset();
    // Each set is emptied whatever a listener throws out of the news of what leaves it or comes
    // back to the one below; nothing goes further than a destruction.
    Kr::FirstThrow dropped;
    while (!m_setStack.empty())
        dropped.run([this] { popSelectionSet(); });
    m_selectionHandler.reset();
    m_resilientSet.reset();
    m_resilientHandler.reset();
    notifyDestruction();
    // Its companions go here rather than as it is freed, once they heard what left its sets and the
    // goodbye: no class derives from it, so that they find it whole, and one may read it as it goes,
    // or destroy it, which then does nothing.
    releaseCompanions();
}

Kr::SelectionSet* SelectionMgr::selectionSet() const
{
    return m_setStack.empty() ? nullptr : m_setStack.back().get();
}

SelectionState* SelectionMgr::selectionState() const
{
    return m_stateStack.empty() ? nullptr : m_stateStack.back();
}

SelectionMgr* SelectionMgr::activeSessionSelectionMgr()
{
    SessionMgr* sessions = SessionMgr::get(-1, true);
    AssetSession* session = sessions ? sessions->activeAssetSession() : nullptr;
    return session ? session->selectionManager() : nullptr;
}

Kr::SelectionSet* SelectionMgr::activeSessionSelectionSet()
{
    SelectionMgr* manager = activeSessionSelectionMgr();
    return manager ? manager->selectionSet() : nullptr;
}

Kr::SelectionSet* SelectionMgr::activeSessionHighlightSet()
{
    SelectionMgr* manager = activeSessionSelectionMgr();
    return manager ? manager->highlightSet() : nullptr;
}

void SelectionMgr::pushSelectionSet()
{
    m_setStack.push_back(std::make_unique<Kr::SelectionSet>(m_selectionHandler.get()));
}

void SelectionMgr::popSelectionSet()
{
    if (m_setStack.empty() || !m_setStack.back())
        return;
    const Telling telling(*this);
    std::unique_ptr<Kr::SelectionSet> top = std::move(m_setStack.back());
    m_setStack.pop_back();
    // The set below is restored whatever a listener throws out of the top's emptying, and the
    // permission lasts this pop, also one that such a throw cuts short; the first throw goes on.
    Kr::FirstThrow thrown;
    thrown.run([&top] { top->clear(Kr::SelectionSetClearMode::Notify); });
    thrown.run([&] { m_selectionHandler->endOpenChange(top.get()); });
    top.reset();

    if (Kr::SelectionSet* current = telling.goesOn() ? selectionSet() : nullptr) {
        thrown.run([&] {
            // The restored set announces its content again, without what has become invalid; a
            // throw out of that announcement's end goes on from here. Each selection is put back
            // whatever a listener throws out of the news of another's leaving or return.
            Kr::SelectionSetChangeBatcher batch(current);
            const Kr::SelectionList selections = current->selections();
            thrown.run([current] { current->clear(Kr::SelectionSetClearMode::Notify); });
            batch.changeEach(selections, thrown, [&](const auto& selection) {
                if (telling.goesOn() && (m_allowInvalidSelection || selection->isValid()))
                    current->add(selection, false);
            });
            batch.end();
        });
    }
    m_allowInvalidSelection = false;
    thrown.rethrow();
}

SelectionState* SelectionMgr::pushSelectionState(bool inheritFilters)
{
    auto* state = new SelectionState(this);
    state->initializeSelectionState();
    if (inheritFilters && !m_stateStack.empty() && m_stateStack.back()) {
        Kr::SelectionFilterList filters;
        m_stateStack.back()->activeSelectionFilters(filters);
        state->replaceActiveSelectionFilters(filters, true);
    }
    m_stateStack.push_back(state);
    // A listener of a removal may close the session's document: the manager and the state are kept
    // until this returns, and go then.
    const Call call(*this);
    state->filterSets();
    return call.lives() ? state : nullptr;
}

void SelectionMgr::pushSelectionState(SelectionState* state)
{
    m_stateStack.push_back(state);
}

void SelectionMgr::popSelectionState()
{
    if (m_stateStack.empty() || !m_stateStack.back())
        return;
    SelectionState* top = m_stateStack.back();
    m_stateStack.pop_back();
    delete top;
}

void SelectionMgr::removeSelectionState(SelectionState* state)
{
    const auto found = std::find(m_stateStack.begin(), m_stateStack.end(), state);
    if (!state || found == m_stateStack.end())
        return;
    m_stateStack.erase(found);
    delete state;
}

void SelectionMgr::suspendSelection()
{
    auto* state = new SelectionState(this);
    state->initializeSelectionState();
    m_stateStack.push_back(state);
    // Selection is suspended whatever a listener throws out of the filtering; the throw goes on. A
    // listener of a removal may close the session's document: the manager and the state are kept
    // until this returns, and go then.
    const Call call(*this);
    Kr::FirstThrow thrown;
    thrown.run([state] { state->filterSets(); });
    state->filtersRetroactive(false);
    state->replaceActiveSelectionFilters({}, false);
    thrown.rethrow();
}

void SelectionMgr::resumeSelection()
{
    popSelectionState();
}

void SelectionMgr::invalidate()
{
    const Telling telling(*this);
    const Kr::RaisedFlag invalidating(m_invalidating);
    // Each set is emptied whatever a listener throws out of the other's; the first throw goes on.
    Kr::FirstThrow thrown;
    thrown.run([this] { m_highlightSet->clear(Kr::SelectionSetClearMode::Notify); });
    if (Kr::SelectionSet* current = telling.goesOn() ? selectionSet() : nullptr)
        thrown.run([current] { current->clear(Kr::SelectionSetClearMode::Notify); });
    thrown.rethrow();
}

void SelectionMgr::createResilientSelections()
{
    const Telling telling(*this);
    // The set is built again whatever a listener throws out of an old one's leaving or a new one's
    // joining; the first throw goes on.
    Kr::FirstThrow thrown;
    thrown.run([this] { m_resilientSet->clear(Kr::SelectionSetClearMode::Notify); });
    if (!telling.goesOn())
        return thrown.rethrow();
    Kr::SelectionList resilient;
    if (Kr::SelectionSet* current = selectionSet()) {
        // The set holds the selection for the walk, which tells nobody: no reference of its own.
        Kr::forEachSelectionCheckingAhead(current->selections(), [&resilient](const auto& selection) {
            const auto* logical = Kr::queryInterface<Kr::LogicalSelection>(selection.get());
            if (logical && (!logical->isValid() || Kr::queryInterface<Kr::GroupSelection>(logical)))
                logical->getResilientSelections(resilient);
        });
    }
    thrown.run([&] {
        m_resilientSet->changeEach(std::move(resilient), false, [&](const auto& selection) {
            if (telling.goesOn())
                m_resilientSet->add(selection, false);
        });
    });
    thrown.rethrow();
}

void SelectionMgr::removeResilientSelections()
{
    m_resilientSet->clear(Kr::SelectionSetClearMode::Notify);
}

void SelectionMgr::selectionBegin(const Kr::StrongRef<Kr::Selection>& selection)
{
    m_selectionBegin->notify(selection);
}

void SelectionMgr::selectionEnd(const Kr::StrongRef<Kr::Selection>& selection)
{
    m_selectionEnd->notify(selection);
}

void SelectionMgr::highlightBegin(const Kr::StrongRef<Kr::Selection>& selection)
{
    m_highlightBegin->notify(selection);
}

void SelectionMgr::highlightEnd(const Kr::StrongRef<Kr::Selection>& selection)
{
    m_highlightEnd->notify(selection);
}

} // namespace Kv
