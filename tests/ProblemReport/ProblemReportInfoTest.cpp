/*
 * Checks what a report info holds and how it is written out: the frames gathered by generateInfo,
 * the JSON text, and the storage shared between copies. Frames come from the ProblemReportContext
 * objects alive at the moment of the call, so the tests open and close contexts in nested scopes
 * and look at what is left.
 */
#include "ProblemReport/ProblemReportInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(ProblemReportInfoTest, WithoutAContextTheInfoNamesTheReporterItself)
{
    // With no context alive the info still gets one frame, which points at generateInfo and its
    // source file with offset 0.
    const auto info = Kv::generateInfo("std::runtime_error", "bad");
    ASSERT_EQ(info.frames().size(), 1u);
    const auto& frame = info.frames()[0];
    EXPECT_EQ(frame.module(), "KvBase");
    EXPECT_EQ(frame.object(), "ProblemReporter");
    EXPECT_EQ(frame.offset(), 0u);
    EXPECT_NE(frame.function().find("generateInfo"), std::string::npos);
    EXPECT_NE(frame.sourceFile().find("ProblemReportInfo.cpp"), std::string::npos);
}

TEST(ProblemReportInfoTest, NestedContextsGiveTheirFramesInnermostFirstAndLeaveByIdentity)
{
    // The last argument is the frame's offset, so Outer can be recognised by 1 at the end of the
    // test.
    const auto outerFrame = Kv::createStackFrame("Kv", "Outer", Kr::SourceLocation::current(), 1);
    const auto innerFrame = Kv::createStackFrame("Kv", "Inner", Kr::SourceLocation::current(), 2);
    Kv::ProblemReportContext outer(outerFrame);
    {
        Kv::ProblemReportContext inner(innerFrame);
        const auto info = Kv::generateInfo("type", "message");
        ASSERT_EQ(info.frames().size(), 2u);
        EXPECT_EQ(info.frames()[0].object(), "Inner");
        EXPECT_EQ(info.frames()[1].object(), "Outer");
    }
    // The same frame held twice: each context removes only its own entry.
    {
        Kv::ProblemReportContext again(outerFrame);
        EXPECT_EQ(Kv::ProblemReportContext::activeFrames().size(), 2u);
    }
    const auto info = Kv::generateInfo("type", "message");
    ASSERT_EQ(info.frames().size(), 1u);
    EXPECT_EQ(info.frames()[0].object(), "Outer");
    EXPECT_EQ(info.frames()[0].offset(), 1u);
}

TEST(ProblemReportInfoTest, TheJsonIsCompactOrderedAndEscaped)
{
    std::vector<Kv::ProblemReportStackFrame> frames{
        {"KvBase", "Cmd", "void f()", "C:\\src\\Cmd.cpp", 42, 255},
        {"KvBase", "Cmd", "g", "a.cpp", 7, 0},
    };
    // Quote, newline, tab and backslash are escaped, while the non-ASCII letter passes through
    // unchanged.
    const Kv::ProblemReportInfo info(frames, "type", "said \"no\"\nthen\tleft \\ é");
    EXPECT_EQ(info.toJson(),
              "{\"exception_type\":\"type\",\"exception_message\":\"said \\\"no\\\"\\nthen\\tleft \\\\ é\","
              "\"frames\":[{\"index\":0,\"module\":\"KvBase\",\"object\":\"Cmd\",\"function\":\"void f()\","
              "\"offset\":\"ff\",\"source_file\":\"C:\\\\src\\\\Cmd.cpp\",\"line\":42},"
              "{\"index\":1,\"module\":\"KvBase\",\"object\":\"Cmd\",\"function\":\"g\",\"offset\":\"0\","
              "\"source_file\":\"a.cpp\",\"line\":7}]}");

    std::vector<Kv::ProblemReportStackFrame> none;
    const Kv::ProblemReportInfo empty(none, "t", "m\x01");
    EXPECT_EQ(empty.toJson(), "{\"exception_type\":\"t\",\"exception_message\":\"m\\u0001\",\"frames\":[]}");
}

TEST(ProblemReportInfoTest, CopiesShareOnePayload)
{
    std::vector<Kv::ProblemReportStackFrame> frames{{"m", "o", "f", "s", 1, 2}};
    const Kv::ProblemReportInfo info(frames, "type", "message");
    const Kv::ProblemReportInfo copy = info;
    // Addresses are compared because equal contents would also be found in a deep copy.
    EXPECT_EQ(&copy.frames(), &info.frames());
}
