#pragma once

// A companion that does, as it goes with its notifier, what the running test gave it.

#include "Common/StateChangeNotifyUtil.h"
#include "Support/CompanionCreatorForATest.h"
#include "Support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <typeinfo>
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

/// Makes an object with MAKE (a Kind, or what owns one), with a companion of Kind that notes the class
/// it finds the object of as it goes with it and then does AFTER to it, ends it with END, and expects
/// the class the object was made of then, Kind or one derived from it: its companions go while it is
/// whole.
template <class Kind, class Make, class End, class After = void (*)(Kind*)>
void expectOfItsKindAsItsCompanionGoes(
    Make make, End end, After after = [](Kind*) {})
{
    SCOPED_TRACE(typeid(Kind).name());
    GoingWithItsNotifier<Kind>::addForThisTest();
    auto made = make();
    ASSERT_NE(made, nullptr);
    Kind* object = &*made;
    const std::string whole = typeid(*object).name();
    std::string found;
    GoingWithItsNotifier<Kind>::asItGoes = [object, &found, after] {
        found = typeid(*object).name();
        after(object);
    };
    end(made);
    EXPECT_EQ(found, whole);
}

} // namespace KvTest
