#include "Foundation/Status.h"
#include "Foundation/TextConversion.h"

#include <gtest/gtest.h>

TEST(StatusTest, WarningIsNeitherOkNorErrorAndErrorSetsTheExitCode)
{
    Kr::Status status;
    EXPECT_TRUE(status.isOk());
    EXPECT_EQ(status.exitCode(), 0);

    status.addNote(L"fyi");
    EXPECT_TRUE(status.isOk());

    status.addWarning(L"careful", "W1");
    EXPECT_FALSE(status.isOk());
    EXPECT_FALSE(status.isError());
    EXPECT_EQ(status.exitCode(), 0);

    auto error = Kr::StatusCode::makeError(L"broken", "E1");
    error.addChild(Kr::StatusCode::makeNote(L"because"));
    status.add(error);
    EXPECT_TRUE(status.isError());
    EXPECT_EQ(status.exitCode(), 1);
    EXPECT_EQ(status.getTopLevelStatusCodes().size(), 3u);
    EXPECT_EQ(status.getFlattenedStatusCodes().size(), 4u);
    EXPECT_EQ(status.toString(), L"fyi\ncareful\nbroken\n  because");

    status.clear();
    EXPECT_TRUE(status.isOk());
}

TEST(StatusTest, UnicodeTextRoundTripsAndBrokenUtf8BecomesReplacement)
{
    const std::wstring text = L"Zahnrad \u00e4\u4e2d\U0001F600";
    EXPECT_EQ(Kr::fromUtf8(Kr::toUtf8(text)), text);
    EXPECT_EQ(Kr::fromUtf8("a\xff"
                           "b"),
              L"a\uFFFDb");
    EXPECT_EQ(Kr::fromUtf8("\xc0\xaf"), L"\uFFFD\uFFFD");
}
