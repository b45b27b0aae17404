#pragma once

// View transitions: a change of the view animated over half a second instead of made at once.

#include "Common/Animation/AnimatedTask.h"
#include "Common/Export.h"
#include "Common/Lifetime.h"

#include "Foundation/Events/Event.h"
#include "Foundation/Events/EventSource.h"

#include <cstdint>
#include <set>

namespace Kv {

class Transition;

/// A share of a transition's work, written by the code that opens the transition; owned by the
/// transition it is added to.
///
/// Anyone may destroy it, also its own step, another task or a listener of the play (`Kv::Lifetime`):
/// it says goodbye and leaves its transition's tasks at once, is told nothing more, and is freed once
/// the telling under way has returned.
class KV_API TransitionTask : public Kr::Object, public Lifetime {
public:
    /// A copy is another task, among no transition's tasks yet.
    TransitionTask(const TransitionTask& other)
        : Kr::Object(other)
        , Lifetime(other)
        , m_transition(other.m_transition)
    {
    }
    TransitionTask& operator=(const TransitionTask& other)
    {
        Kr::Object::operator=(other);
        m_transition = other.m_transition;
        return *this;
    }

    Transition* transition() const { return m_transition; }
    void transitionBegin();
    void transition(double t);
    void transitionEnd();
    /// Leaves its transition and runs the pre-delete hook; the task is freed then, or once the
    /// telling under way has returned.
    void destroy() { retire(); }

protected:
    explicit TransitionTask(Transition* transition)
        : m_transition(transition)
    {
    }
    ~TransitionTask() override;

    virtual void onTransitionBegin() {}
    virtual void onTransition(double) {}
    virtual void onTransitionEnd() {}
    virtual void onPreDelete() {}

private:
    friend class Transition;

    bool onRetire(bool deferred) override;

    Transition* m_transition;
    /// The transition whose tasks it stands among, until it goes.
    Transition* m_heldBy = nullptr;
};

/// The animation of one bracket of transitions: 500 ms, eased at both ends, played once.
///
/// A task or a listener of the play may destroy the transition (`Kv::Lifetime`): its end is told
/// then, once, the play stops there, and it is freed as the play returns. Each listener is told the
/// begin, and each task and each listener the end, whatever another throws out of it (a throw out
/// of the begin stops the play once every listener heard it), and the tasks go as it goes (once the
/// step that destroyed it returned), each whatever another's goodbye throws: the first throw goes on
/// once all were told and went.
class KV_API Transition : public AnimatedTask, public Lifetime {
    KR_INTERFACE(Kv::Transition, Kv::AnimatedTask)

public:
    static Transition* make() { return new Transition; }
    /// Takes the task over; a task already added is not added again, and one that was destroyed, still
    /// kept by a telling under way, is not added at all: it tells and changes nothing more, and is
    /// freed once that telling returns. A transition that was destroyed destroys a task added to it at
    /// once, and a throw out of the task's goodbye comes out of the add.
    void add(TransitionTask* task);
    const std::set<TransitionTask*>& tasks() const { return m_tasks; }

    /// Nothing is animated without tasks, nor once the transition was destroyed.
    bool onExecute() override;

protected:
    void onDestroy() override { retire(); }
    bool onRetire(bool deferred) override;
    void onAnimationBegin() override;
    void onAnimate(double t) override;
    void onAnimationEnd() override;

private:
    friend class TransitionTask;

    Transition();
    ~Transition() override;
    /// Destroys the tasks; a throw out of a goodbye goes on once each task went.
    void destroyTasks();
    /// Tells its tasks in turn, each that no telling destroyed meanwhile (`Lifetime::Walk`), and
    /// stops once the transition was destroyed where `untilDestroyed`.
    template <class Tell>
    void tellTasks(bool untilDestroyed, Tell&& tell);

    std::set<TransitionTask*> m_tasks;
    /// While a step of the play runs.
    bool m_playing = false;
};

/// Brackets of view changes. Brackets nest; closing the outermost one plays the transition at
/// once, between the start and end of a view-transition interaction on the current session.
class KV_API TransitionMgr {
public:
    static TransitionMgr& get();

    /// Null while a transition plays, and inside a bracket whose transition is gone, destroyed by its
    /// client: that bracket plays nothing more.
    Transition* beginTransition();
    /// A surplus close, or one while a transition plays, does nothing. A throw out of the play, of
    /// a task or a listener, stops it as a destroy does; whatever a listener of the interaction or
    /// of the play throws, the transition goes and the interaction ends before the first throw goes
    /// on.
    void endTransition();
    /// The open transition, also while it plays and while it is destroyed; null once it is gone.
    Transition* currentTransition() const { return m_currentTransition; }
    bool isTransitioning() const { return m_transitioning; }

    TransitionMgr(const TransitionMgr&) = delete;
    TransitionMgr& operator=(const TransitionMgr&) = delete;

private:
    friend class Transition;

    TransitionMgr() = default;
    ~TransitionMgr() = default;
    /// Stops naming the transition as current; called as it is destroyed.
    void forget(const Transition* transition);

    Transition* m_currentTransition = nullptr;
    std::uint16_t m_nesting = 0;
    bool m_transitioning = false;
};

class KV_API TransitionEvent : public Kr::Event {
public:
    explicit TransitionEvent(ETiming timing = Default)
        : Kr::Event(timing, false)
    {
    }
    TransitionEvent(const TransitionEvent&) = default;
    TransitionEvent& operator=(const TransitionEvent&) = default;
    ~TransitionEvent() override;
};

class KV_API TransitionEventSite : public Kr::EventSite {
public:
    TransitionEventSite(const TransitionEventSite&) = default;
    TransitionEventSite& operator=(const TransitionEventSite&) = default;

    virtual void onAnimationBegin(TransitionEvent*) {}
    virtual void onAnimationEnd(TransitionEvent*) {}
    virtual void onAnimate(TransitionEvent*) {}

protected:
    TransitionEventSite() = default;
    ~TransitionEventSite() override;
};

class KV_API TransitionEventSource : public Kr::EventSource {
public:
    static TransitionEventSource& get();

    void subscribe(TransitionEventSite* site, bool verified = true);
    void unsubscribe(TransitionEventSite* site);

    virtual void fireAnimationBegin(TransitionEvent* event);
    virtual void fireAnimationEnd(TransitionEvent* event);
    virtual void fireAnimate(TransitionEvent* event);

    TransitionEventSource(const TransitionEventSource&) = default;
    TransitionEventSource& operator=(const TransitionEventSource&) = default;

protected:
    TransitionEventSource();
    ~TransitionEventSource() override;
};

} // namespace Kv
