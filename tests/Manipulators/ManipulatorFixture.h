/*
 * Supplies the handle tests with a minimal linear handle, an owning pointer for handles, a site
 * that answers placement queries and a site that records events. RecordAnswer subscribes itself
 * for one handle and leaves when destroyed, while an EventRecorder has to be subscribed and
 * unsubscribed by its user. In a typical test a handle is changed, its event passes through the
 * shared source to the recorder, and the test then compares the stored copies.
 */
#pragma once

#include "Inputs/ManipulatorEvents.h"
#include "Manipulators/Linear/LinearManipulator.h"
#include "Manipulators/ManipulatorPlacementData.h"
#include "Support/ManipulatorGraphics.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace KvTest {

/// The smallest linear kind: it counts its change hooks and can run a callback from inside one.
class TestLinearManipulator : public Kv::LinearManipulator {
public:
    // Calling postCreation() after the constructor has finished lets virtual calls made from it
    // reach this class's overrides, which they would not do from inside a base constructor.
    static TestLinearManipulator* make(Kv::InteractiveCommandBase* command = nullptr)
    {
        auto* manipulator = new TestLinearManipulator(command);
        return manipulator->postCreation() ? manipulator : nullptr;
    }
    // A bare nullptr fits both overloads, so a null argument needs a cast; make() without
    // arguments takes the command overload.
    static TestLinearManipulator* make(Kv::Manipulator* parent)
    {
        auto* manipulator = new TestLinearManipulator(parent);
        return manipulator->postCreation() ? manipulator : nullptr;
    }

    int onChangedCalls = 0;
    // Runs within onChanged() after the counter has gone up; it may be left empty.
    std::function<void()> whileChanging;
    int fetchedRecords = 0;

protected:
    explicit TestLinearManipulator(Kv::InteractiveCommandBase* command)
        : Kv::LinearManipulator(command, 0, 0)
    {
    }
    explicit TestLinearManipulator(Kv::Manipulator* parent)
        : Kv::LinearManipulator(parent, 0, 0)
    {
    }

    void onChanged() override
    {
        ++onChangedCalls;
        if (whileChanging)
            whileChanging();
    }
    // Counts the record and passes it on, so that the linear kind's own handling still takes
    // place.
    void onFetchedPlacementData(Kv::ManipulatorPlacementData* record) override
    {
        ++fetchedRecords;
        Kv::LinearManipulator::onFetchedPlacementData(record);
    }
};

/// Owns a handle the way a command does.
struct ManipulatorDeleter {
    // unique_ptr calls its deleter only for a pointer that is not null, so an empty result of
    // make() needs no check here.
    void operator()(Kv::Manipulator* manipulator) const { manipulator->destroy(); }
};
template <class T>
using ManipulatorPtr = std::unique_ptr<T, ManipulatorDeleter>;

/// Answers every placement query of one handle with a record of kind Record, filled as the command
/// would; the record is marked fetched unless `mark` is false.
template <class Record>
class RecordAnswer : public Kv::ManipulatorEventSite {
public:
    RecordAnswer(Kv::Manipulator* handle, std::function<void(Record&)> fill, bool mark = true)
        : m_fill(std::move(fill))
        , m_mark(mark)
    {
        Kv::ManipulatorEventSource::get().subscribe(this, handle);
    }
    // The handle may have gone first: leaving names only the site.
    ~RecordAnswer() override { Kv::ManipulatorEventSource::get().unsubscribe(this); }

    void onManipulatorEvent(Kv::ManipulatorEvent* event) override
    {
        // A null event, another kind of event and a record of another class all end in a null
        // record and are left unanswered.
        const auto* query = event ? event->query<Kv::ManipulatorPlacementQueryEvent>() : nullptr;
        auto* record = query ? query->getPlacementData()->query<Record>() : nullptr;
        if (!record)
            return;
        m_fill(*record);
        // Written after the fill, so it overrides whatever the fill put into this flag.
        record->isPlacementDataFetched = m_mark;
    }

private:
    std::function<void(Record&)> m_fill;
    bool m_mark;
};

/// Keeps a copy of what each handle event carried.
class EventRecorder : public Kv::ManipulatorEventSite {
public:
    // The defaults tell what an event was not: state -1 means no state change, as 0 is a state
    // that can be reported, and context 0 means no change event.
    struct Seen {
        Kv::Manipulator* manipulator = nullptr;
        int changeContext = 0;
        int state = -1;
        bool on = false;
        bool placementQuery = false;
    };
    std::vector<Seen> seen;
    std::function<void(Kv::ManipulatorEvent*)> reaction;

    void onManipulatorEvent(Kv::ManipulatorEvent* event) override
    {
        Seen entry;
        entry.manipulator = event ? event->manipulator() : nullptr;
        if (event) {
            if (const auto* change = event->query<Kv::ManipulatorChangeEvent>())
                entry.changeContext = change->context();
            if (const auto* state = event->query<Kv::ManipulatorStateChangeEvent>()) {
                entry.state = state->state();
                entry.on = state->on();
            }
            entry.placementQuery = event->query<Kv::ManipulatorPlacementQueryEvent>() != nullptr;
        }
        // Stored before the reaction runs, so events that the reaction fires in turn are appended
        // behind this one and the list keeps the order of arrival.
        seen.push_back(entry);
        if (reaction)
            reaction(event);
    }

    // Leaves out entries with context 0, such as queries and state changes: recorded contexts 1,
    // 0, 4, 3 come back as 1, 4, 3.
    std::vector<int> changeContexts() const
    {
        std::vector<int> contexts;
        for (const auto& entry : seen)
            if (entry.changeContext)
                contexts.push_back(entry.changeContext);
        return contexts;
    }
};

} // namespace KvTest
