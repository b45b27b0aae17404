#include "Sessions/Views/Transition.h"

#include "Sessions/AssetSession.h"
#include "Sessions/InteractionEvents.h"
#include "Sessions/SessionMgr.h"

#include "Foundation/Events/Deliver.h"
#include "Foundation/FirstThrow.h"
#include "Foundation/RaisedFlag.h"

#include <optional>
#include <utility>

namespace Kv {

namespace {

constexpr std::uint32_t kTransitionPeriodMs = 500;

} // namespace

TransitionTask::~TransitionTask() = default;

void TransitionTask::transitionBegin()
{
    const Call call(*this);
    onTransitionBegin();
}

void TransitionTask::transition(double t)
{
    const Call call(*this);
    onTransition(t);
}

void TransitionTask::transitionEnd()
{
    const Call call(*this);
    onTransitionEnd();
}

bool TransitionTask::onRetire(bool)
{
    // It leaves its transition first, so that nothing tells it again; its goodbye is client code,
    // and the task goes whatever it throws, the throw passing on.
    if (Transition* const holder = std::exchange(m_heldBy, nullptr))
        holder->m_tasks.erase(this);
    onPreDelete();
    return true;
}

Transition::Transition()
    : AnimatedTask(kTransitionPeriodMs, EaseInOut, Once)
{
}

// Its tasks are gone by now: those it held went as it was destroyed, or once the step that destroyed
// it returned, and one added since went as it was added.
Transition::~Transition()
{
    // The manager names the transition until it is gone, and never after.
    TransitionMgr::get().forget(this);
}

void Transition::add(TransitionTask* task)
{
    // A task destroyed already is freed once what keeps it (the telling under way) returns: no
    // transition may hold it then.
    if (!task || task->destroyed() || m_tasks.contains(task))
        return;
    // A destroyed transition plays nothing more and its tasks go, or went: one added now goes at once.
    if (destroyed()) {
        task->destroy();
        return;
    }
    m_tasks.insert(task);
    task->m_heldBy = this;
}

bool Transition::onRetire(bool)
{
    // The end is told as the transition goes, and the tasks go too, unless it plays: then once the
    // step that destroyed it has returned, since one of them may be the task whose step that is. A
    // throw out of a goodbye goes on once all were said.
    Kr::FirstThrow thrown;
    thrown.run([this] { onPreDelete(); });
    if (!m_playing)
        thrown.run([this] { destroyTasks(); });
    thrown.rethrow();
    return true;
}

bool Transition::onExecute()
{
    if (m_tasks.empty() || destroyed())
        return true;
    // A task or a listener of the step may destroy the transition: the step stops there, and the
    // tasks go once it has returned, before the transition is freed.
    const Call call(*this);
    Kr::FirstThrow thrown;
    bool finished = false;
    {
        const Kr::RaisedFlag playing(m_playing, Kr::RaisedFlag::OnExit::Restore);
        thrown.run([this, &finished] { finished = AnimatedTask::onExecute(); });
    }
    if (!call.lives())
        thrown.run([this] { destroyTasks(); });
    thrown.rethrow();
    return finished || !call.lives();
}

template <class Tell>
void Transition::tellTasks(bool untilDestroyed, Tell&& tell)
{
    // A task, a listener or another task may destroy any of them as it is told: it leaves the tasks
    // at once, and the walk keeps it till the walk ends.
    std::optional<Walk<TransitionTask>> walk;
    if (untilDestroyed)
        walk.emplace(*this);
    else
        walk.emplace();
    walk->reserve(m_tasks.size());
    for (auto* task : m_tasks)
        walk->keep(task);
    walk->tell(tell);
}

void Transition::destroyTasks()
{
    // Each goes whatever the goodbye of another throws.
    Kr::FirstThrow thrown;
    tellTasks(false, [&thrown](TransitionTask* task) { thrown.run([task] { task->destroy(); }); });
    thrown.rethrow();
}

void Transition::onAnimationBegin()
{
    TransitionEvent event;
    TransitionEventSource::get().fireAnimationBegin(&event);
    tellTasks(true, [](TransitionTask* task) { task->transitionBegin(); });
}

void Transition::onAnimate(double t)
{
    tellTasks(true, [t](TransitionTask* task) { task->transition(t); });
    if (destroyed())
        return;
    TransitionEvent event;
    TransitionEventSource::get().fireAnimate(&event);
}

void Transition::onAnimationEnd()
{
    // Each task and listener is told the end whatever another threw out of it; the first throw goes
    // on once all were told.
    Kr::FirstThrow thrown;
    tellTasks(false, [&thrown](TransitionTask* task) { thrown.run([task] { task->transitionEnd(); }); });
    TransitionEvent event;
    thrown.run([&event] { TransitionEventSource::get().fireAnimationEnd(&event); });
    thrown.rethrow();
}

TransitionMgr& TransitionMgr::get()
{
    static TransitionMgr manager;
    return manager;
}

Transition* TransitionMgr::beginTransition()
{
    if (m_transitioning)
        return nullptr;
    if (m_nesting == 0)
        m_currentTransition = Transition::make();
    ++m_nesting;
    return m_currentTransition;
}

void TransitionMgr::endTransition()
{
    if (m_nesting == 0 || m_transitioning)
        return;
    if (--m_nesting > 0)
        return;
    const Kr::RaisedFlag transitioning(m_transitioning);
    auto* manager = SessionMgr::get(-1, true);
    auto* session = manager ? manager->currentAssetSession() : nullptr;
    // A listener of the interaction, or a task of the play, may close the design's document: the
    // design is kept until the interaction's end is told, which names it gone rather than freed.
    const Lifetime::MaybeCall keptSession(session);
    // Each step runs whatever a listener or a task threw out of an earlier one: the sites told of
    // the start are told of the end, and the first throw goes on once the interaction ended.
    Kr::FirstThrow thrown;
    if (session) {
        thrown.run([session] {
            InteractionEvent start(session, InteractionEvent::eViewTransition);
            InteractionEventSource::get().fireStartInteraction(&start);
        });
    }
    // Still current while it plays and while it is destroyed; its destructor clears it. A client
    // that destroyed it before its end leaves nothing to play, but the interaction still ends; one
    // that destroyed it as it played has ended it, and it is freed as the play returns. A throw out
    // of the play stops it there, and the transition goes as a destroyed one does.
    if (Transition* transition = m_currentTransition) {
        bool lives = false;
        {
            const Lifetime::Call call(*transition);
            thrown.run([transition] { transition->executeUntilCompleted(); });
            lives = call.lives();
        }
        if (lives)
            thrown.run([transition] { transition->destroy(); });
    }
    if (session) {
        thrown.run([session] {
            InteractionEvent end(session, InteractionEvent::eViewTransition);
            InteractionEventSource::get().fireEndInteraction(&end);
        });
    }
    thrown.rethrow();
}

void TransitionMgr::forget(const Transition* transition)
{
    if (m_currentTransition == transition)
        m_currentTransition = nullptr;
}

TransitionEvent::~TransitionEvent() = default;
TransitionEventSite::~TransitionEventSite() = default;

TransitionEventSource& TransitionEventSource::get()
{
    static TransitionEventSource source;
    return source;
}

TransitionEventSource::TransitionEventSource()
    : Kr::EventSource(std::string_view("TransitionEventSource"), false)
{
}

TransitionEventSource::~TransitionEventSource() = default;

void TransitionEventSource::subscribe(TransitionEventSite* site, bool verified)
{
    Kr::EventSource::subscribe(site, {}, verified);
}

void TransitionEventSource::unsubscribe(TransitionEventSite* site)
{
    Kr::EventSource::unsubscribe(site, {});
}

void TransitionEventSource::fireAnimationBegin(TransitionEvent* event)
{
    // Each listener hears the begin, as it hears the end, whatever another throws out of it.
    Kr::deliverToEach(*this, &TransitionEventSite::onAnimationBegin, event);
}

void TransitionEventSource::fireAnimationEnd(TransitionEvent* event)
{
    Kr::deliverToEach(*this, &TransitionEventSite::onAnimationEnd, event);
}

void TransitionEventSource::fireAnimate(TransitionEvent* event)
{
    Kr::deliver(*this, &TransitionEventSite::onAnimate, event);
}

} // namespace Kv
