#pragma once

// A companion that destroys the manager it is told was made: the set-up of the tests of a manager
// that its companion destroys as it is first told, or as a library that loads late tells it.

#include "Common/StateChangeNotifyUtil.h"
#include "Support/CompanionCreatorForATest.h"
#include "Support/TestEnvironment.h"

#include <functional>
#include <utility>

namespace KvTest {

/// Companion of every T told that it was made while the running test adds it (a T made from then
/// on, or one that exists as a late library gives it its companions): it counts the tellings in
/// `told` and destroys the T, by `T::destroy`, when `picks` takes it. Each LIBRARY is the companion
/// of another library, which a T that has the companion of an earlier one gets all the same as
/// that library loads.
template <class T, int Library = 0>
class DestroyingSide final : public Kv::ScCompanion<T> {
public:
    using Picks = std::function<bool(T&)>;

    explicit DestroyingSide(T* made)
        : Kv::ScCompanion<T>(made)
    {
    }

    static inline int told = 0;

    /// Gives the T told from here on in the test this companion; without PICKS it destroys every
    /// one.
    static void addForThisTest(Picks picks = {})
    {
        told = 0;
        s_picks = picks ? std::move(picks) : [](T&) { return true; };
        restoreAfterThisTest([] { s_picks = {}; });
        addCompanionCreatorForThisTest<T>([](T* made) { return Kv::createCompanionOnce<DestroyingSide>(made); });
    }

private:
    void onNotifierCreated() override
    {
        ++told;
        if (s_picks && s_picks(*this->getNotifier()))
            T::destroy(this->getNotifier());
    }

    static inline Picks s_picks;
};

} // namespace KvTest
