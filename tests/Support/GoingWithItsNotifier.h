#pragma once

// A companion that does, as it goes with its notifier, what the running test gave it.

#include "Common/StateChangeNotifyUtil.h"
#include "Support/CompanionCreatorForATest.h"
#include "Support/TestEnvironment.h"

#include <functional>
#include <utility>

namespace KvTest {

/// A companion of every T made in the running test once it called `addForThisTest`, which runs
/// `asItGoes`, once, as it goes with its notifier: for a test of what a companion may do to its
/// notifier then (read it, delete it, or something else).
template <class T>
class GoingWithItsNotifier final : public Kv::ScCompanion<T> {
public:
    explicit GoingWithItsNotifier(T* notifier)
        : Kv::ScCompanion<T>(notifier)
    {
    }
    ~GoingWithItsNotifier() override
    {
        if (asItGoes)
            std::exchange(asItGoes, {})();
    }

    static void addForThisTest()
    {
        addCompanionCreatorForThisTest<T>([](T* made) { return Kv::createCompanionOnce<GoingWithItsNotifier>(made); });
        restoreAfterThisTest([] { asItGoes = {}; });
    }

    static inline std::function<void()> asItGoes;
};

} // namespace KvTest
