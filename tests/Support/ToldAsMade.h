#pragma once

// A companion that hands what it is told was made to the running test: the set-up of the tests in
// which a companion acts on an object as it is first told of it, before its maker goes on with it.

#include "Common/StateChangeNotifyUtil.h"
#include "Support/CompanionCreatorForATest.h"
#include "Support/TestEnvironment.h"

#include <functional>
#include <utility>

namespace KvTest {

/// Companion of every T made while the running test adds it: hands the first T told that it was
/// made, of those that `picks` takes, to the work that `onMade` holds then, and drops the work, so
/// that each work is done once. Without work it does nothing.
template <class T>
class TellingSide final : public Kv::ScCompanion<T> {
public:
    using Work = std::function<void(T*)>;
    using Picks = std::function<bool(T&)>;

    explicit TellingSide(T* made)
        : Kv::ScCompanion<T>(made)
    {
    }

    /// The work that the next T picked is handed to; a test sets it anew for each case.
    static inline Work onMade;

    /// Gives the T made from here on in the test this companion; without PICKS it takes every one.
    /// Answers `onMade`, which is empty again once the test is over.
    static Work& addForThisTest(Picks picks = {})
    {
        s_picks = std::move(picks);
        restoreAfterThisTest([] {
            onMade = {};
            s_picks = {};
        });
        addCompanionCreatorForThisTest<T>([](T* made) { return Kv::createCompanionOnce<TellingSide>(made); });
        return onMade;
    }

private:
    void onNotifierCreated() override
    {
        if (onMade && (!s_picks || s_picks(*this->getNotifier())))
            std::exchange(onMade, {})(this->getNotifier());
    }

    static inline Picks s_picks;
};

/// Tells, for this test, the next T made that PICKS takes (any, without it) to the work that the
/// answer holds then.
template <class T>
typename TellingSide<T>::Work& tellMadeForThisTest(typename TellingSide<T>::Picks picks = {})
{
    return TellingSide<T>::addForThisTest(std::move(picks));
}

} // namespace KvTest
