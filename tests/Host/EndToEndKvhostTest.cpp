// The sample transcript as a user runs it: the console host in a process of its own.

#include "Support/KvhostProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using Outcome = KvTest::KvhostOutcome;
using KvTest::kvhost;

const QString kExample = QStringLiteral(KV_EXAMPLES_DIR "/extrude.txt");

std::string designOf(const std::string& out)
{
    // Keeps everything from the design's heading to the end and drops what was printed before it.
    // Without the heading the result is empty.
    const std::size_t at = out.find("Design Sample:");
    return at == std::string::npos ? std::string() : out.substr(at);
}

} // namespace

TEST(EndToEndKvhostTest, TheExampleExtrudesAndItsRecordingReplaysToTheSameState)
{
    const QString recording =
        QString::fromStdString((std::filesystem::temp_directory_path() / "extrude-recorded.txt").string());
    const Outcome first = kvhost({"--record", recording, kExample});
    ASSERT_EQ(first.code, 0) << first.err;
    // The example's 10 mm + 2.5 mm make 12.5 mm, printed as 1.25, which is the length in
    // centimetres.
    EXPECT_NE(first.out.find(" parent 1 distance=1.25\n"), std::string::npos) << first.out;
    EXPECT_NE(first.out.find("Undo:\n  Extrude\n"), std::string::npos) << first.out;

    const Outcome replay = kvhost({recording});
    ASSERT_EQ(replay.code, 0) << replay.err;
    // Two missing designs would compare as equal empty texts, so the first is checked to be there.
    EXPECT_FALSE(designOf(first.out).empty());
    EXPECT_EQ(designOf(replay.out), designOf(first.out));
}

TEST(EndToEndKvhostTest, ABadExpressionNamesItsLineAndCommitsNothing)
{
    std::ifstream example(kExample.toStdString());
    std::stringstream text;
    text << example.rdbuf();
    std::string transcript = text.str();
    const std::string good = "(10 mm + 2.5 mm)";
    ASSERT_NE(transcript.find(good), std::string::npos);
    transcript.replace(transcript.find(good), good.size(), "(10 mm + )");
    const auto path = std::filesystem::temp_directory_path() / "extrude-bad.txt";
    // The unnamed stream is closed at the end of this statement, so the file is complete before
    // the host reads it.
    std::ofstream(path) << transcript;

    const Outcome run = kvhost({QString::fromStdString(path.string())});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err.rfind(path.string() + ":5: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find("10 mm + "), std::string::npos) << run.err;
    EXPECT_EQ(run.out.find("Extrusion"), std::string::npos) << run.out;
}
