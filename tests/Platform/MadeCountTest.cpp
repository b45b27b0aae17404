#include "Foundation/MadeCount.h"

#include <gtest/gtest.h>

namespace {

struct Counted;
struct OtherKind;
using Count = Kr::MadeCount<Counted>;

} // namespace

// A copy is another thing made and takes the next count, whichever count it was copied from; an
// assignment makes nothing and leaves each its own. Each kind counts alone.
TEST(MadeCountTest, ACopyTakesTheNextCountAndAnAssignmentKeepsItsOwn)
{
    const auto before = Count::now();
    const auto othersBefore = Kr::MadeCount<OtherKind>::now();
    const Count first;
    Count copy(first);
    Count later;
    EXPECT_EQ(first.count(), before + 1);
    EXPECT_EQ(copy.count(), before + 2);

    copy = later;
    later = first;
    EXPECT_EQ(copy.count(), before + 2);
    EXPECT_EQ(later.count(), before + 3);
    EXPECT_EQ(Count::now(), before + 3);
    EXPECT_EQ(Kr::MadeCount<OtherKind>::now(), othersBefore);
}
