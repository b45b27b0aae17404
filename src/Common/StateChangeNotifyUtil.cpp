#include "Common/StateChangeNotifyUtil.h"

#include "Common/Lifetime.h"
#include "Foundation/AddIns/AppMgr.h"
#include "Foundation/AppLog.h"

#include <algorithm>

namespace Kv {

ScCompanionBase::ScCompanionBase(ScNotifier* notifier)
    : m_notifier(notifier)
{
    if (!notifier)
        return;
    observe(notifier->destroyingNotification(), [this] { onNotifierDestroyed(); });
    observe(notifier->createdNotification(), [this] {
        if (m_createdHookRun)
            return;
        m_createdHookRun = true;
        onNotifierCreated();
    });
}

ScCompanionBase::~ScCompanionBase()
{
    for (const auto& notification : m_subscriptions)
        notification->unsubscribe(key());
}

ScNotifier::ScNotifier()
{
    ActiveNotifiers::get().addNotifier(this);
}

ScNotifier::ScNotifier(const ScNotifier& other) = default;

ScNotifier::~ScNotifier()
{
    if (Pass* pass = m_passUnderWay.pass)
        pass->notifierLives = false;
    ActiveNotifiers::get().deleteNotifier(this);
    releaseCompanions();
    m_creationSteps.clear();
    m_destroyingNotification.reset();
    m_createdNotification.reset();
}

void ScNotifier::releaseCompanions()
{
    // Companions go in the order they were made, before the notifications they observe.
    for (auto& companion : m_scCompanions)
        companion.reset();
    m_scCompanions.clear();
}

void ScNotifier::postCreation()
{
    // Steps queued while this pass runs wait for the next one.
    bool goesOn = m_brokenOff.has_value();
    BrokenOff at = m_brokenOff.value_or(BrokenOff{static_cast<std::uint32_t>(m_creationSteps.size()), 0});
    m_brokenOff.reset();
    Pass pass{m_passUnderWay.pass};
    // The pass is known to the notifier only while it runs: `ended` takes it back while the notifier
    // lives, and a notifier that goes takes the mark with it. The optimiser cannot see the second.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
    m_passUnderWay.pass = &pass;
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
    // Answers whether the notifier outlived the pass; one that went tells the pass around this one.
    const auto ended = [this, &pass] {
        if (!pass.notifierLives) {
            if (pass.outer)
                pass.outer->notifierLives = false;
            return false;
        }
        m_passUnderWay.pass = pass.outer;
        return true;
    };
    try {
        for (; at.step > 0; --at.step, at.creator = 0, goesOn = false)
            if (const auto step = m_creationSteps[at.step - 1]) {
                step(*this, at.creator, goesOn, pass);
                // A creator destroyed the notifier: nothing of it is left to make companions for.
                if (!pass.notifierLives) {
                    ended();
                    return;
                }
            }
        // A companion told already does not hear it again (`ScCompanionBase` keeps that).
        m_createdNotification->notify();
    } catch (...) {
        if (ended())
            m_brokenOff = at;
        throw;
    }
    ended();
}

void ScNotifier::notifyDestruction()
{
    if (m_destructionAnnounced)
        return;
    m_destructionAnnounced = true;
    m_destroyingNotification->notify();
}

void ScNotifier::assertCompanion() const
{
    if (Kr::AppMgr::isRunningHeadlessApp())
        return;
    if (m_scCompanions.size() != m_expectedNoOfCompanions)
        Kr::bugAlertInternal("m_scCompanions.size() == m_expectedNoOfCompanions", "Kv::ScNotifier::assertCompanion",
                             __FILE__, __LINE__);
}

bool ScNotifier::expectCompanions(std::size_t creatorCount)
{
    m_expectedNoOfCompanions = std::max<std::uint64_t>(m_expectedNoOfCompanions, creatorCount);
    return m_expectedNoOfCompanions > m_scCompanions.size();
}

void ScNotifier::adoptCompanion(Kr::StrongRefCreator<ScCompanionBase> companion)
{
    if (companion)
        m_scCompanions.emplace_back(std::move(companion));
}

std::mutex ActiveNotifiers::s_mutex;
std::atomic<ActiveNotifiers*> ActiveNotifiers::s_published{nullptr};
ActiveNotifiers* ActiveNotifiers::s_instance = nullptr;

ActiveNotifiers& ActiveNotifiers::get()
{
    if (auto* registry = s_published.load(std::memory_order_acquire))
        return *registry;
    std::lock_guard lock(s_mutex);
    auto* registry = s_published.load(std::memory_order_relaxed);
    if (!registry) {
        registry = _get();
        s_published.store(registry, std::memory_order_release);
    }
    return *registry;
}

ActiveNotifiers* ActiveNotifiers::_get()
{
    if (!s_instance)
        s_instance = new ActiveNotifiers;
    return s_instance;
}

void ActiveNotifiers::addNotifier(ScNotifier* notifier)
{
    if (notifier)
        m_notifiers.insert(notifier);
}

void ActiveNotifiers::deleteNotifier(ScNotifier* notifier)
{
    m_notifiers.erase(notifier);
    destroyIfUnused();
}

void ActiveNotifiers::createCompanion()
{
    struct WalkScope {
        ActiveNotifiers& registry;
        ~WalkScope()
        {
            --registry.m_walks;
            registry.destroyIfUnused();
        }
    };
    ++m_walks;
    WalkScope walk{*this};
    const std::vector<ScNotifier*> snapshot(m_notifiers.begin(), m_notifiers.end());
    for (auto* notifier : snapshot) {
        if (!m_notifiers.contains(notifier))
            continue;
        // A companion told that its object was made may destroy it, or what holds it, from outside
        // any call of the object: an object that survives its listeners is kept until its companions
        // have been told. One that said goodbye already, held for its maker, is told nothing more.
        const Lifetime::MaybeCall call(dynamic_cast<const Lifetime*>(notifier));
        if (!call.destroyed())
            notifier->postCreation();
    }
}

bool ActiveNotifiers::contains(const ScNotifier* notifier) const
{
    return m_notifiers.contains(const_cast<ScNotifier*>(notifier));
}

void ActiveNotifiers::destroyIfUnused()
{
    if (!m_notifiers.empty() || m_walks > 0 || this != s_instance)
        return;
    {
        std::lock_guard lock(s_mutex);
        s_published.store(nullptr, std::memory_order_release);
        s_instance = nullptr;
    }
    delete this;
}

void QTCompanionTracker::RegisterCompanion(ScCompanionBase* companion)
{
    getQTCompanionSet().insert(companion);
}

void QTCompanionTracker::DeRegisterCompanion(ScCompanionBase* companion)
{
    getQTCompanionSet().erase(companion);
}

std::unordered_set<ScCompanionBase*>& QTCompanionTracker::getQTCompanionSet()
{
    // Never destroyed: companions held by other libraries may leave it during unload.
    static auto* companions = new std::unordered_set<ScCompanionBase*>;
    return *companions;
}

} // namespace Kv
