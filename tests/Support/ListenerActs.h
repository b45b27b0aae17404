#pragma once

// The shared half of the tables in which a listener destroys what tells it, or ends its command:
// the case's act, done the first time its road tells a listener, what was told after it, and a
// site on an input that acts on the events of the road.

#include "Inputs/CommandInputBase.h"
#include "Inputs/CommandInputEvents.h"
#include "Inputs/CommandInputSet.h"

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace KvTest {

/// One case's act: runs once, the first time a listener of the road hears something, and counts
/// what listeners hear after it.
class ActOnce {
public:
    explicit ActOnce(std::function<void()> act = {})
        : m_act(std::move(act))
    {
    }

    void act(std::function<void()> act) { m_act = std::move(act); }

    /// The act, the first time only.
    void perform()
    {
        if (m_acted)
            return;
        m_acted = true;
        if (m_act)
            m_act();
    }
    /// A listener of the road heard something: acts the first time, counts each later telling.
    void heard()
    {
        if (m_acted)
            ++m_toldAfterwards;
        else
            perform();
    }
    /// Runs `prepare` without acting on what it tells, so that the next telling is the one that acts.
    void unheard(const std::function<void()>& prepare)
    {
        m_acted = true;
        prepare();
        m_acted = false;
        m_toldAfterwards = 0;
    }

    bool acted() const { return m_acted; }
    /// What listeners heard after the act.
    int toldAfterwards() const { return m_toldAfterwards; }

private:
    std::function<void()> m_act;
    bool m_acted = false;
    int m_toldAfterwards = 0;
};

/// A site on one input: acts on the first event that `road` accepts and counts every event the input
/// tells after the act. It leaves the input when the input says goodbye.
class ActingSite : public Kv::CommandInputEventSite {
public:
    using Road = std::function<bool(Kv::CommandInputEvent*)>;

    ActingSite(ActOnce& act, const Kv::CommandInputBase* input, Road road)
        : m_act(act)
        , m_road(std::move(road))
    {
        Kv::CommandInputEventSource::get().subscribe(this, input);
    }
    ~ActingSite() override { Kv::CommandInputEventSource::get().unsubscribeAll(this); }
    ActingSite(const ActingSite&) = delete;
    ActingSite& operator=(const ActingSite&) = delete;

    void onCommandInputEvent(Kv::CommandInputEvent* event) override
    {
        if (m_act.acted())
            m_act.heard();
        else if (m_road(event))
            m_act.perform();
    }
    void onPreDeleteCommandInput(Kv::CommandInputEvent*) override
    {
        Kv::CommandInputEventSource::get().unsubscribeAll(this);
    }

private:
    ActOnce& m_act;
    Road m_road;
};

/// Whether `set` holds `input`. Compares addresses only: the input may be gone.
inline bool holds(const Kv::CommandInputSet& set, const Kv::CommandInputBase* input)
{
    std::vector<Kv::CommandInputBase*> inputs;
    set.inputs(inputs);
    return std::find(inputs.begin(), inputs.end(), input) != inputs.end();
}

} // namespace KvTest
