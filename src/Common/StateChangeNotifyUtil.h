#pragma once

// The state-change notifier: how a model object of the library announces its creation, its
// destruction and its changes to the companions that user-interface and graphics libraries
// attach to it.

#include "Common/CompanionClassFactory.h"
#include "Common/Export.h"
#include "Common/Notification.h"
#include "Foundation/RefCounted.h"

#include <boost/container/small_vector.hpp>
#include <boost/unordered/unordered_flat_set.hpp>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Kv {

class ScNotifier;

/// The untyped base of every companion: a reference-counted object bound to one notifier (or to
/// none, when made with null; it then subscribes to nothing). It subscribes, under its own
/// address, to the notifier's destroying and created notifications, and derived levels add their
/// own through `observe`. Destruction leaves every notification it subscribed to, so no
/// notification reaches a destroyed companion.
///
/// The notifier pointer is not owning: a companion that outlives its notifier must not use it
/// after `onNotifierDestroyed`.
class KV_API ScCompanionBase : public Kr::RefCounted {
public:
    ScNotifier* notifier() const { return m_notifier; }
    /// The notifications subscribed to, in subscription order: destroying, created, then the
    /// derived levels'.
    const std::vector<std::shared_ptr<NotificationBase>>& subscriptions() const { return m_subscriptions; }

protected:
    explicit ScCompanionBase(ScNotifier* notifier);
    ~ScCompanionBase() override;

    /// Once, after every companion of the notifier has been made.
    virtual void onNotifierCreated() {}
    /// Every time the notifier announces its destruction; the notifier is still whole.
    virtual void onNotifierDestroyed() {}

    /// Subscribes to a notification of the notifier under this companion's key; a null
    /// notification is ignored.
    template <class... Args, class Callback>
    void observe(const std::shared_ptr<Notification<Args...>>& notification, Callback&& callback)
    {
        if (!notification)
            return;
        m_subscriptions.push_back(notification);
        notification->subscribe(key(), std::forward<Callback>(callback));
    }
    /// Makes the field's notification if it was not yet made, and subscribes to it.
    template <class... Args, class Callback>
    void observe(const NotificationField<Args...>& notification, Callback&& callback)
    {
        observe(notification.get(), std::forward<Callback>(callback));
    }

    const void* key() const { return static_cast<const ScCompanionBase*>(this); }

private:
    ScNotifier* m_notifier;
    std::vector<std::shared_ptr<NotificationBase>> m_subscriptions;
    bool m_createdHookRun = false;
};

/// Base of the observable model classes. It owns the created and destroying notifications, one
/// companion-creation step per class level that has a companion-class factory, and strong
/// references to the companions those steps made.
///
/// Construction is two-step: the function that makes an object calls `postCreation` once the
/// whole object exists, and companions exist only from then on. A class level X with a factory
/// ends its constructor with `queueCompanionCreation<X>()`. `postCreation` runs the steps most
/// derived level first; a level makes companions only while fewer exist than it has creators, so
/// a derived level's companions keep a base level's creators from running.
///
/// A copy shares the notifications and companions of its source and is not registered with
/// `ActiveNotifiers`.
class KV_API ScNotifier {
public:
    ScNotifier();
    ScNotifier(const ScNotifier& other);
    ScNotifier& operator=(const ScNotifier&) = delete;
    virtual ~ScNotifier();

    /// Makes the missing companions, then fires the created notification. May run again later,
    /// adding only companions that are still missing. A throw of a creator or of a companion told
    /// passes on, and the next pass goes on from there: the creator that threw runs again, those
    /// before it do not, and the companions told already are not told again. A creator that destroys
    /// the notifier ends the pass there, and a companion that destroys it as it is told, and then
    /// throws, leaves nothing to go on with.
    void postCreation();
    /// Fires the destroying notification, the first time only. Called first by the destructor of
    /// a class that announces its destruction.
    void notifyDestruction();
    /// Raises a bug alert when, with a user interface present, the companions made differ in
    /// number from those expected. Execution continues.
    void assertCompanion() const;

    const std::shared_ptr<Notification<>>& createdNotification() const { return m_createdNotification; }
    const std::shared_ptr<Notification<>>& destroyingNotification() const { return m_destroyingNotification; }
    /// In the order they were made.
    const std::vector<Kr::StrongRef<ScCompanionBase>>& companions() const { return m_scCompanions; }
    std::uint64_t expectedCompanionCount() const { return m_expectedNoOfCompanions; }
    bool destructionAnnounced() const { return m_destructionAnnounced; }

protected:
    /// Queues the companion-creation step of class level X for this object. Called as the last
    /// statement of X's constructor.
    template <class X>
    void queueCompanionCreation()
    {
        static_assert(std::is_base_of_v<ScNotifier, X>);
        m_creationSteps.push_back(&ScNotifier::createCompanionsOf<X>);
    }
    /// Lets the companions go, in the order they were made, while their notifications stand; a later
    /// call finds none. A companion may act on the object as it goes (read it, or delete it), and
    /// must find it whole, of its most derived class. A notifier that is a `Lifetime` does it as it is
    /// freed (`Lifetime::onFreeing`, which its root class overrides once, telling first the destroying
    /// notice where its class tells one): before any destructor runs, whatever class a client
    /// derives. A class that can also be destroyed without that freeing (a member, a local, a `delete`
    /// that its public destructor allows) does it in its own destructor too, first thing or right
    /// after the destroying notice, as does a notifier that is no `Lifetime`. One that no class
    /// derives, whose companions must hear what its destructor tells, does it there, once that is
    /// told. The notifier's own destructor does it last, for what is left.
    void releaseCompanions();

private:
    /// A pass of `postCreation` under way, which the destructor tells that the notifier went: a
    /// creator or a companion told may destroy it, and the pass then touches nothing more of it.
    struct Pass {
        Pass* outer;
        bool notifierLives = true;
    };

    /// Runs a level's creators from the one at NEXT, which it moves past each creator whose
    /// companion was taken. A pass that does not go on with a step broken off runs it only while
    /// companions are missing. Stops once a creator destroyed the notifier, dropping what it made.
    using CreationStep = void (*)(ScNotifier&, std::uint32_t& next, bool goesOn, const Pass& pass);

    template <class X>
    static void createCompanionsOf(ScNotifier& self, std::uint32_t& next, bool goesOn, const Pass& pass)
    {
        const auto creators = CompanionClassFactoryFor<X>::get().getCreators();
        // A step that goes on also counts the creators added since it was broken off.
        const bool missing = self.expectCompanions(creators.size());
        if (!goesOn && !missing)
            return;
        auto& object = static_cast<X&>(self);
        for (; next < creators.size(); ++next)
            if (const auto& create = creators[next]) {
                auto companion = create(&object);
                if (!pass.notifierLives)
                    return;
                self.adoptCompanion(std::move(companion));
            }
    }

    /// Raises the expected count to `creatorCount`; answers whether companions are missing.
    bool expectCompanions(std::size_t creatorCount);
    void adoptCompanion(Kr::StrongRefCreator<ScCompanionBase> companion);

    NotificationField<> m_createdNotification;
    NotificationField<> m_destroyingNotification;
    /// Held in place for the usual one or two class levels: every command, input and message is a
    /// notifier.
    boost::container::small_vector<CreationStep, 2> m_creationSteps;
    std::uint64_t m_expectedNoOfCompanions = 0;
    std::vector<Kr::StrongRef<ScCompanionBase>> m_scCompanions;
    /// Where the pass that a throw broke off stopped: the steps still to run, the next being
    /// `step - 1` (none left: only the telling), and that step's next creator.
    struct BrokenOff {
        std::uint32_t step;
        std::uint32_t creator;
    };
    std::optional<BrokenOff> m_brokenOff;
    /// The innermost pass under way, which the destructor tells that the notifier went: a companion
    /// may destroy it and then throw, and the pass notes nothing in freed memory. A copy has none.
    struct PassUnderWay {
        Pass* pass = nullptr;
        PassUnderWay() = default;
        PassUnderWay(const PassUnderWay&) noexcept {}
        PassUnderWay& operator=(const PassUnderWay&) noexcept { return *this; }
    };
    PassUnderWay m_passUnderWay;
    bool m_destructionAnnounced = false;
};

/// The first `get` of a library-wide notifier that lives in a function-local static. The static is
/// built whole first, and the notifier's companions are told that it was made (`postCreation`) once
/// it stands, outside the static's building: a companion that asks for the notifier as it is told
/// gets the one being made, instead of entering the building again, which would wait for itself or
/// end the process. The first `get` answers once every companion was told; later calls answer at
/// once (one made on another thread meanwhile may find the companions still being told). A throw
/// of a companion passes on, and the next `get` goes on with the companions from where it stopped.
///
///     MessageManager& MessageManager::get()
///     {
///         static MessageManager manager; // its constructor does not run `postCreation`
///         static std::atomic<bool> told{false};
///         return toldOnce(manager, told);
///     }
template <class T>
T& toldOnce(T& notifier, std::atomic<bool>& told)
{
    if (told.exchange(true))
        return notifier;
    // A companion that throws passes the throw on and leaves the others unmade or untold: the next
    // `get` goes on from where it stopped.
    try {
        notifier.postCreation();
    } catch (...) {
        told.store(false);
        throw;
    }
    return notifier;
}

/// The registry of every live notifier, so that a user-interface library that loads late can give
/// existing notifiers their companions. Made on first `get` and destroyed when its last notifier
/// leaves; the next `get` makes a new, empty one. It does not own the notifiers.
class KV_API ActiveNotifiers {
public:
    /// The registry, made on first use from any thread. Entering, removing and walking happen on
    /// the user-interface thread.
    static ActiveNotifiers& get();

    ActiveNotifiers(const ActiveNotifiers&) = default;
    ActiveNotifiers& operator=(const ActiveNotifiers&) = default;

    void addNotifier(ScNotifier* notifier);
    /// Removing a notifier that is not registered changes nothing.
    void deleteNotifier(ScNotifier* notifier);
    /// Runs post-creation on every registered notifier, in no particular order. Notifiers made or
    /// destroyed meanwhile leave the walk valid; one made during the walk may be skipped. A notifier
    /// that is a `Lifetime` is kept while its companions are told it was made, so that one that
    /// destroys it goes on over live memory; one destroyed already and not yet freed is skipped.
    void createCompanion();

    bool contains(const ScNotifier* notifier) const;
    std::size_t size() const { return m_notifiers.size(); }

private:
    ActiveNotifiers() = default;
    virtual ~ActiveNotifiers() = default;
    static ActiveNotifiers* _get();
    /// Destroys the registry once it is empty and no walk is under way.
    void destroyIfUnused();

    static std::mutex s_mutex;
    static std::atomic<ActiveNotifiers*> s_published;
    static ActiveNotifiers* s_instance;

    /// Open-addressed: every input and command enters it, and a node apiece spread over the heap
    /// made each entry a cache miss once there were many.
    boost::unordered_flat_set<ScNotifier*> m_notifiers;
    unsigned m_walks = 0;
};

/// The typed base of the companions of notifier class T.
template <class T>
class ScCompanion : public ScCompanionBase {
public:
    /// Null when the companion was made without a notifier.
    T* getNotifier() const { return static_cast<T*>(notifier()); }

protected:
    explicit ScCompanion(T* notifier)
        : ScCompanionBase(notifier)
    {
    }
};

/// The set of live tracked companions (every `FACompanion`, and so every Qt companion), for
/// client libraries that need to reach all of them. Not locked: used on the user-interface thread.
class KV_API QTCompanionTracker {
public:
    static void RegisterCompanion(ScCompanionBase* companion);
    /// An address that is not listed changes nothing.
    static void DeRegisterCompanion(ScCompanionBase* companion);
    static std::unordered_set<ScCompanionBase*>& getQTCompanionSet();

private:
    QTCompanionTracker() = default;
    ~QTCompanionTracker() = default;
};

/// A typed companion that `QTCompanionTracker` lists from the end of its construction to the
/// start of its destruction.
template <class T>
class FACompanion : public ScCompanion<T> {
protected:
    explicit FACompanion(T* notifier)
        : ScCompanion<T>(notifier)
    {
        QTCompanionTracker::RegisterCompanion(this);
    }
    ~FACompanion() override { QTCompanionTracker::DeRegisterCompanion(this); }
};

/// The rule every companion creator follows: nothing when the notifier already has a companion of
/// class C or of a class derived from it, otherwise a new C for the notifier.
template <class C, class X>
Kr::StrongRefCreator<ScCompanionBase> createCompanionOnce(X* notifier)
{
    for (Kr::StrongRef<ScCompanionBase> companion : notifier->companions())
        if (dynamic_cast<const C*>(companion.get()))
            return {};
    return Kr::makeStrong<C>(notifier);
}

} // namespace Kv
