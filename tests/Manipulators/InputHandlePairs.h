#pragma once

#include "ManipulatorFixture.h"

#include "Inputs/CommandInputEvents.h"
#include "Inputs/Values/RealValueCommandInput.h"

#include <functional>
#include <memory>
#include <ostream>
#include <vector>

namespace KvTest {

/// One value input with its handle, wired as an enabled input is: the input hears the handle, and
/// the handle follows the input (bound, or named by an answered placement record).
struct HandlePairRig {
    Kv::RealValueCommandInput* input = nullptr;
    ManipulatorPtr<Kv::Manipulator> handle;
    /// One move of a drag, as the graphics side makes it.
    std::function<void(double)> move;
    /// The same move of another handle of the pair's kind, such as one the input made itself.
    std::function<void(Kv::Manipulator& handle, double)> moveHandle;
    /// The handle's own quantity in the input's terms.
    std::function<double()> quantity;
};

/// A row of the pair table: the value one drag move gives the input, and where a typed value puts
/// the handle (in its quantity).
struct HandlePair {
    const char* name;
    std::function<HandlePairRig(Kv::CommandInputSet* set)> make;
    double moveTo;
    double inputAfterMove;
    double typed;
    double quantityAfterTyping;
};

inline void PrintTo(const HandlePair& pair, std::ostream* out)
{
    *out << pair.name;
}

/// Every pair registered so far; a test file adds its pairs with a static registration.
inline std::vector<HandlePair>& allHandlePairs()
{
    static std::vector<HandlePair> pairs;
    return pairs;
}

struct HandlePairRegistration {
    explicit HandlePairRegistration(std::vector<HandlePair> pairs)
    {
        for (auto& pair : pairs)
            allHandlePairs().push_back(std::move(pair));
    }
};

/// Answers every placement query of one handle the way a command does: names the input and marks
/// the record fetched, after `fill` has written the kind's fields.
class PlacementAnswer : public Kv::ManipulatorEventSite {
public:
    PlacementAnswer(Kv::Manipulator* handle, Kv::CommandInputBase* input,
                    std::function<void(Kv::ManipulatorPlacementData&)> fill = {})
        : m_input(input)
        , m_fill(std::move(fill))
    {
        Kv::ManipulatorEventSource::get().subscribe(this, handle);
    }
    ~PlacementAnswer() override { Kv::ManipulatorEventSource::get().unsubscribe(this); }

    void onManipulatorEvent(Kv::ManipulatorEvent* event) override
    {
        auto* query = event ? event->query<Kv::ManipulatorPlacementQueryEvent>() : nullptr;
        auto* record = query ? query->getPlacementData() : nullptr;
        if (!record)
            return;
        record->commandInput = m_input;
        if (m_fill)
            m_fill(*record);
        record->isPlacementDataFetched = true;
    }

private:
    Kv::CommandInputBase* m_input;
    std::function<void(Kv::ManipulatorPlacementData&)> m_fill;
};

/// Counts one input's value changes by phase.
class ValueChangeCounter : public Kv::CommandInputEventSite {
public:
    explicit ValueChangeCounter(Kv::CommandInputBase* input)
    {
        Kv::CommandInputEventSource::get().subscribe(this, input);
    }
    ~ValueChangeCounter() override { Kv::CommandInputEventSource::get().unsubscribe(this); }

    int changed = 0;
    int begun = 0;
    void onCommandInputEvent(Kv::CommandInputEvent* event) override
    {
        if (Kv::isValueChange(event, Kv::ValueChangeContext::Changed))
            ++changed;
        if (Kv::isValueChange(event, Kv::ValueChangeContext::Begin))
            ++begun;
    }
};

} // namespace KvTest
