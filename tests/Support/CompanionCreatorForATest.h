#pragma once

// A companion creator that a test adds for itself: the graphics or user-interface side of one test,
// gone for the tests after it.

#include "Common/CompanionClassFactory.h"
#include "Support/TestEnvironment.h"

#include <cstddef>
#include <utility>

namespace KvTest {

/// Adds CREATOR to the companion factory of X and takes it out again once the running test is
/// over, leaving the creators that others added meanwhile. Handles made from then on in the test
/// get the companion; those made after it do not.
template <class X>
void addCompanionCreatorForThisTest(typename Kv::CompanionClassFactoryFor<X>::Creator creator)
{
    using Factory = Kv::CompanionClassFactoryFor<X>;
    Factory before = Factory::get();
    const std::size_t at = before.creatorCount();
    Factory::get().addCreator(std::move(creator));
    restoreAfterThisTest([before, at] {
        // Nothing removes a creator, so the list is laid anew without the one added here.
        Factory& factory = Factory::get();
        const auto creators = factory.getCreators();
        Factory rebuilt = before;
        for (std::size_t i = at + 1; i < creators.size(); ++i)
            rebuilt.addCreator(creators[i]);
        factory = std::move(rebuilt);
    });
}

} // namespace KvTest
