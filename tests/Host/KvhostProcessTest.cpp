// The program as a user runs it, in a process of its own.

#include "Support/KvhostProcess.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Outcome = KvTest::KvhostOutcome;
using KvTest::kvhost;
using KvTest::writeTempFile;

// The line carries no line break, so each use adds the ending it needs. Its Vent and 4 differ from
// the Bore and 2.5 of the quoted form below, so printed output shows which of the two texts ran.
const std::string kAddHole = "Commands.Start AddHoleCommand Name string::Vent Diameter double::4";
// The execute action takes every bare word for a command of its own, so the parameters are quoted.
const std::string kQuotedAddHole = R"(Commands.Start "AddHoleCommand" "Name" "string::Bore" "Diameter" "double::2.5")";

} // namespace

// The first run gets one hole from --execute and one from standard input, and the replay gets
// nothing but the recording. An executed command that stayed out of the recording would show as a
// replay without the Bore hole.
TEST(KvhostTest, ALineRecordedWithRecordReplaysToTheSameDesign)
{
    // The file exists and is empty before the host starts, so the recording here goes over an
    // existing file.
    const QString recording = writeTempFile("recorded.txt", "");
    // The action takes every bare word for a command of its own, so the parameters are quoted.
    const QString executed =
        QStringLiteral(R"(Commands.Start "AddHoleCommand" "Name" "string::Bore" "Diameter" "double::2.5")");
    const Outcome first =
        kvhost({"--record", recording, "--execute", executed, "-"}, QByteArray::fromStdString(kAddHole + "\n"));
    ASSERT_EQ(first.code, 0) << first.err;
    // The numbers show the order: the executed text runs before the transcript, so Bore becomes
    // Hole:2 and Vent Hole:3.
    EXPECT_NE(
        first.out.find(
            "Hole:2 parent 1 diameter=2.5 name=\"Bore\"\n  Design/Plate:1/Hole:3 parent 1 diameter=4 name=\"Vent\""),
        std::string::npos)
        << first.out;

    const Outcome replay = kvhost({recording});
    ASSERT_EQ(replay.code, 0) << replay.err;
    // Cuts away what was printed before the design. Output without the heading makes find return
    // npos, and substr then throws std::out_of_range, so two runs without a design cannot pass as
    // equal.
    const auto designOf = [](const std::string& out) { return out.substr(out.find("Design Sample:")); };
    EXPECT_EQ(designOf(replay.out), designOf(first.out));
    // Two entries in the undo list show that the replay made each hole as a step of its own, as a
    // single combined step would not.
    EXPECT_NE(replay.out.find("Undo:\n  Add hole\n  Add hole\n"), std::string::npos) << replay.out;
}

TEST(KvhostTest, TheFirstFailingLineIsReportedWithItsFileAndLine)
{
    const QString transcript =
        writeTempFile("failing.txt", "# a comment\n" + kAddHole + "\n\nNo.Such x\n" + kAddHole + "\n");
    const Outcome run = kvhost({transcript});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err,
              transcript.toStdString() + ":4: There is no command No.Such. Use ? to get help on available commands\n");
    EXPECT_EQ(run.out.find("Design Sample"), std::string::npos) << run.out;

    const Outcome piped = kvhost({"-"}, "No.Such\n");
    EXPECT_EQ(piped.code, 1);
    // Standard input goes by the name "-" where a file would show its path. A result of 0 from
    // rfind with start 0 means that the text begins with the given words; the rest of the message
    // is left open here.
    EXPECT_EQ(piped.err.rfind("-:1: There is no command No.Such", 0), 0u) << piped.err;
}

TEST(KvhostTest, EveryKindOfLineBreakEndsALineAndCountsInTheNumberOfTheLine)
{
    // A line feed, a carriage return, both, and a vertical tab or a line separator inside a line.
    const QString transcript = writeTempFile("breaks.txt", kAddHole + "\r\n" + kAddHole + "\r" + kAddHole + "\v"
                                                               + kAddHole + "\xe2\x80\xa8No.Such\n");
    const Outcome run = kvhost({transcript});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err.rfind(transcript.toStdString() + ":5: There is no command No.Such", 0), 0u) << run.err;
}

TEST(KvhostTest, AFailedExecuteSaysItsReasonOnceAndASucceededOnePrintsWhatItPrinted)
{
    // The empty input leaves the executed text as the sole source of an error. A failed command
    // gives exit code 1, as a failed transcript line does, but its message names the option
    // instead of a file and line.
    const Outcome failed = kvhost({"--execute", "No.Such", "-"}, "");
    EXPECT_EQ(failed.code, 1);
    // Comparing the whole stream, not a part of it, is what proves that the reason comes once; the
    // check of standard output then rules out a second copy there.
    EXPECT_EQ(failed.err,
              "kvhost: --execute failed: There is no command No.Such. Use ? to get help on available commands\n");
    EXPECT_EQ(failed.out.find("No.Such"), std::string::npos) << failed.out;

    const Outcome succeeded = kvhost({"--execute", QString::fromStdString(kQuotedAddHole), "-"}, "");
    EXPECT_EQ(succeeded.code, 0) << succeeded.err;
    EXPECT_TRUE(succeeded.err.empty()) << succeeded.err;
}

TEST(KvhostTest, HelpListsTheOptionsAndUnusableCommandLinesFail)
{
    const Outcome help = kvhost({"--help"});
    EXPECT_EQ(help.code, 0);
    for (const char* option : {"--record <FILE>", "--execute, -e <TEXT>", "--log <TEXT>", "[TRANSCRIPT | -]"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option << " in\n" << help.out;

    // These command lines end with 2, which keeps them apart from the 1 of a command that failed
    // while running. The error is matched as a part of the message, so text around it may change.
    const struct {
        QStringList arguments;
        const char* error;
    } unusable[] = {
        {{"--no-such-option"}, "Unknown option 'no-such-option'"},
        {{"/no/such/transcript.txt"}, "cannot read /no/such/transcript.txt"},
        {{"one.txt", "two.txt"}, "give at most one transcript"},
    };
    for (const auto& run : unusable) {
        const Outcome result = kvhost(run.arguments);
        EXPECT_EQ(result.code, 2) << run.error;
        EXPECT_NE(result.err.find(run.error), std::string::npos) << result.err;
    }
}

TEST(KvhostTest, ARecordingIsNeverPutInPlaceOfAFifoOrADevice)
{
    struct Node {
        const char* name;
        mode_t type;
        dev_t device;
    };
    // A FIFO needs no special rights, so this case runs for every user; the device number 0 has no
    // meaning for it.
    std::vector<Node> nodes = {{"fifo", S_IFIFO, 0}};
    // Only root makes device nodes; this one is a second null device, in the test's own folder.
    if (::geteuid() == 0)
        nodes.push_back({"null device", S_IFCHR, ::makedev(1, 3)});
    for (const Node& node : nodes) {
        SCOPED_TRACE(node.name);
        const auto path = std::filesystem::temp_directory_path() / node.name;
        // The name is fixed, so a node left by a run that stopped early has to go first: mknod
        // fails on a path that exists.
        std::filesystem::remove(path);
        ASSERT_EQ(::mknod(path.c_str(), node.type | 0600, node.device), 0);

        const Outcome run = kvhost({"--record", QString::fromStdString(path.string()), "-"},
                                   QByteArray::fromStdString(kAddHole + "\n"));

        EXPECT_EQ(run.code, 2);
        // The message is matched up to "it is a", before the kind of the node is named, so one
        // check fits both nodes.
        EXPECT_NE(run.err.find("kvhost: cannot write " + path.string() + ": it is a"), std::string::npos) << run.err;
        struct stat info {};
        // lstat describes the entry at the path itself. Had the host renamed a finished recording
        // over the node, the type here would be that of a regular file.
        ASSERT_EQ(::lstat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & S_IFMT, node.type) << "the node is left as it was";
        std::filesystem::remove(path);
    }
}

TEST(KvhostTest, ARecordingNamedByALinkIsWrittenIntoTheFileTheLinkPointsTo)
{
    const auto folder = std::filesystem::temp_directory_path() / "kvhost-recording-link";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "kept");
    const auto target = folder / "kept" / "recording.txt";
    const auto link = folder / "recording.txt";
    // The first round has a target with older content, the second a link whose target does not
    // exist yet. Both must end with the new recording in the target.
    for (const bool dangling : {false, true}) {
        SCOPED_TRACE(dangling ? "a dangling link" : "a link to a file");
        // remove deletes the link itself and not what it points to, so the target needs a call of
        // its own. create_symlink below would fail on a link left from the first round.
        std::filesystem::remove(link);
        std::filesystem::remove(target);
        if (!dangling)
            std::ofstream(target) << "an older recording\n";
        // The link text is relative and is resolved from the folder of the link, so it names the
        // same file as target. A host that resolved it from its working directory would write
        // elsewhere.
        std::filesystem::create_symlink("kept/recording.txt", link);

        const Outcome run = kvhost({"--record", QString::fromStdString(link.string()), "-"},
                                   QByteArray::fromStdString(kAddHole + "\n"));

        ASSERT_EQ(run.code, 0) << run.err;
        // symlink_status looks at the link without following it; status would describe the target
        // and could not tell whether the link had been replaced by a file.
        EXPECT_TRUE(std::filesystem::is_symlink(std::filesystem::symlink_status(link))) << "the user's link stays";
        std::ifstream written(target);
        const std::string text((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
        EXPECT_NE(text.find(kAddHole), std::string::npos) << text;
        // The recording takes the place of the older content and is not appended to it. In the
        // dangling round there was no such content, so this holds there anyway.
        EXPECT_EQ(text.find("an older recording"), std::string::npos) << text;
    }
    std::filesystem::remove_all(folder);
}

TEST(KvhostTest, ARecordingRemovesTheTemporaryThatAKilledRecordingLeftBesideItAndNoOtherFile)
{
    const auto folder = std::filesystem::temp_directory_path() / "kvhost-recording-temporaries";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const auto recording = folder / "rec.txt";
    // What a recording killed while it was written leaves, and files that only look like it.
    const auto left = folder / "rec.txt.3f09a1";
    // Each name differs from the leftover in one respect: capital letters in the suffix, five
    // characters instead of six, the name of another recording, and a suffix of another form. A
    // cleanup that matched too loosely would delete one of them.
    const std::vector<std::filesystem::path> others = {folder / "rec.txt.3F09A1", folder / "rec.txt.3f09a",
                                                       folder / "other.txt.3f09a1", folder / "rec.txt.bak"};
    for (const auto& path : others)
        std::ofstream(path) << "kept";
    std::ofstream(left) << "Commands.Start AddHoleCommand";

    const Outcome run = kvhost({"--record", QString::fromStdString(recording.string()), "-"},
                               QByteArray::fromStdString(kAddHole + "\n"));

    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(std::filesystem::exists(recording));
    EXPECT_FALSE(std::filesystem::exists(left));
    for (const auto& path : others)
        EXPECT_TRUE(std::filesystem::exists(path)) << path;
    std::filesystem::remove_all(folder);
}

TEST(KvhostTest, ATranscriptIsReadFromStandardInputAndFromAFifo)
{
    const Outcome piped = kvhost({"-"}, QByteArray::fromStdString(kAddHole + "\n"));
    ASSERT_EQ(piped.code, 0) << piped.err;
    EXPECT_NE(piped.out.find("diameter=4 name=\"Vent\""), std::string::npos) << piped.out;

    const auto fifo = std::filesystem::temp_directory_path() / "kvhost-transcript.fifo";
    std::filesystem::remove(fifo);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The process is started by hand because the test has to write into the FIFO while the host is
    // running, whereas the kvhost helper returns the outcome of a finished run.
    QProcess process;
    process.start(QStringLiteral(KVHOST_PATH), {QString::fromStdString(fifo.string())});
    // This has to succeed before the FIFO is opened for writing: with no host to open the other
    // end, that open would block the test without a time limit.
    ASSERT_TRUE(process.waitForStarted());
    // Opening for writing waits for the host to open it for reading.
    std::ofstream(fifo) << kAddHole << "\n" << kAddHole << "\n";
    // The temporary stream above closes at the end of its statement, which gives the host the end
    // of the transcript. The limit is in milliseconds, so the host has two minutes.
    ASSERT_TRUE(process.waitForFinished(120000));
    std::filesystem::remove(fifo);
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const std::string out = process.readAllStandardOutput().toStdString();
    // The first line makes Hole:2, so Hole:3 appears only if the second line came through the FIFO
    // as well.
    EXPECT_NE(out.find("Design/Plate:1/Hole:3 parent 1 diameter=4"), std::string::npos) << out;
}

TEST(KvhostTest, ALineOrATranscriptBeyondItsLimitEndsTheRunWithTwo)
{
    // One line of NUL bytes, as an endless device gives, a little longer than a line may be.
    const Outcome endless = kvhost({"-"}, QByteArray((4 << 20) + 1, '\0'));
    // The input is 4194305 bytes, one over the limit of 4194304. An input that cannot be read ends
    // with 2, unlike the 1 of a command that fails.
    EXPECT_EQ(endless.code, 2);
    EXPECT_EQ(endless.err, "kvhost: cannot read -: line 1 is longer than 4194304 bytes\n");
    EXPECT_EQ(endless.out.find("Design Sample"), std::string::npos) << endless.out;

    // Lines that each run, until the whole is longer than a transcript may be: what ran stays run.
    QByteArray lines = QByteArray::fromStdString(kAddHole + "\n");
    // Two bytes of "# ", 1048573 of x and the line break make exactly 1048576 bytes, well below
    // the limit for one line, so that only the limit of the whole transcript can be met.
    const QByteArray comment = "# " + QByteArray((1 << 20) - 3, 'x') + "\n";
    // The hole line is 67 bytes long with its break. After 63 comments the total is still under
    // 67108864; the 64th brings it to 67108931 and ends the loop.
    while (lines.size() <= (qsizetype(64) << 20))
        lines += comment;
    const Outcome tooLong = kvhost({"-"}, lines);
    EXPECT_EQ(tooLong.code, 2);
    EXPECT_EQ(tooLong.err, "kvhost: cannot read -: the transcript is longer than 67108864 bytes\n");
}

TEST(KvhostTest, OutputNamedOnTheCommandLineGoesIntoAFifoAsItIsAndNeverWaitsForAReader)
{
    std::string folderName = (std::filesystem::temp_directory_path() / "kvhost-output-XXXXXX").string();
    // mkdtemp puts the unique name into the string in place of the X characters, so the path must
    // be built from folderName after this call.
    ASSERT_NE(::mkdtemp(folderName.data()), nullptr);
    const std::filesystem::path folder(folderName);
    const auto fifo = folder / "out.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const QString fifoPath = QString::fromStdString(fifo.string());
    // written is text that must come out of the FIFO when it has a reader; unread is the start of
    // the error expected when it has none, and the path of the FIFO follows it directly.
    const struct {
        const char* name;
        QStringList arguments;
        std::string written;
        std::string unread;
    } outputs[] = {
        {"the log", {"--log", fifoPath, "-"}, "Design Sample", "kvhost: --log failed: Failed to open "},
        {"a redirected execute",
         {"--execute", "Commands.Start \"NoSuchCommand\" > " + fifoPath},
         "NoSuchCommand",
         "kvhost: cannot write "},
    };
    for (const auto& output : outputs) {
        SCOPED_TRACE(output.name);
        // Called once without a reader and once with one. Both streams are joined, so a caller
        // need not know which of them carries the message. The checks inside are EXPECT, because
        // ASSERT returns without a value and this lambda returns a string.
        const auto run = [&] {
            QProcess process;
            process.start(QStringLiteral(KVHOST_PATH), output.arguments);
            EXPECT_TRUE(process.waitForStarted());
            process.write(QByteArray::fromStdString(kAddHole + "\n"));
            process.closeWriteChannel();
            // A host that waited for a reader would never end.
            const bool ended = process.waitForFinished(60000);
            EXPECT_TRUE(ended);
            if (!ended)
                process.kill();
            // After a kill this waits until the process is really gone, so its remaining output
            // can be collected.
            process.waitForFinished();
            return process.readAllStandardOutput().toStdString() + process.readAllStandardError().toStdString();
        };

        const std::string unread = run();
        EXPECT_NE(unread.find(output.unread + fifo.string()), std::string::npos) << unread;

        // With a reader, what the host writes reaches it through the FIFO.
        const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        // Opening for reading with O_NONBLOCK returns at once although nobody writes yet. The
        // descriptor must stay open during the next run, since it is what makes the FIFO have a
        // reader.
        ASSERT_GE(reader, 0);
        run();
        std::string read(1 << 16, '\0');
        // The host has ended by now, and what it wrote waits in the buffer of the pipe. One read
        // suffices because the expected text need only be somewhere in the first 65536 bytes.
        const ssize_t size = ::read(reader, read.data(), read.size());
        ::close(reader);
        // A read that fails gives -1 and one at the end gives 0; both become an empty string, so
        // the check below fails plainly instead of resizing to a huge number.
        read.resize(size > 0 ? std::size_t(size) : 0);
        EXPECT_NE(read.find(output.written), std::string::npos) << read;

        struct stat info {};
        ASSERT_EQ(::lstat(fifo.c_str(), &info), 0);
        EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "the FIFO is left as it was";
    }
    std::filesystem::remove_all(folder);
}

TEST(KvhostTest, AUserMessageIsPrintedOnceOnStandardErrorAndTheDesignStaysOnStandardOutput)
{
    // A damaged counters file of the cloud cache, which the library reads as it starts.
    const std::filesystem::path cache = std::filesystem::temp_directory_path() / "kvhost-message-cache";
    std::filesystem::remove_all(cache);
    std::filesystem::create_directories(cache);
    const std::filesystem::path counters = cache / "_analytic-counters.json";
    std::ofstream(counters) << R"({"ExtrudeCommand":{"op)";

    // The variable points the host at the damaged folder for this run alone; the plain run below
    // gives the output to compare with.
    const Outcome run = kvhost({"-"}, "", {"KR_CLOUD_CACHE_DIR=" + QString::fromStdString(cache.string())});
    const Outcome plain = kvhost({"-"});
    std::filesystem::remove_all(cache);

    ASSERT_EQ(run.code, 0) << run.err;
    // The text stops before the name under which the content is kept, so the test does not depend
    // on that name.
    const std::string told = "Warning: The file " + counters.string() + " could not be read. Its content is kept as ";
    EXPECT_EQ(run.err.rfind(told, 0), 0u) << run.err;
    // The first copy starts at 0, so a search from 1 can find only a second one. The count of line
    // breaks below also rules out any other line on the stream.
    EXPECT_EQ(run.err.find(told, 1), std::string::npos) << "once: " << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(run.out, plain.out);
}

TEST(KvhostTest, APresetChangeThatItsFileCannotTakeFailsItsLineWithTheReason)
{
    // A file where the options folder belongs stops every write of a preset file, even root's.
    const QString blocked = writeTempFile("options-blocked", "not a folder");
    const QString transcript =
        writeTempFile("unsaved-preset.txt",
                      "Commands.Start ExtrudeCommand\nCommands.SetSelections Profile \"Design/Plate:1\" (0,0,5)\n"
                      "Commands.SetDouble Distance 0.7 () ()\n"
                      "CommandPresets.Add 11111111-2222-4333-8444-555555555555 \"Mine\"\n");
    // The options folder would have to be made below a regular file, which the file system refuses
    // whatever the rights of the user.
    const Outcome run = kvhost({transcript}, {}, {"KR_OPTIONS_DIR=" + blocked + "/Options"});
    EXPECT_EQ(run.code, 1) << run.err;
    const std::string failed = transcript.toStdString() + ":4: The change is not saved: the file "
                             + blocked.toStdString() + "/Options/CommandPresets-";
    EXPECT_NE(run.err.find(failed), std::string::npos) << run.err;
    // The search starts where the first part was found, so both parts must appear in this order.
    // If the first part is absent, the start is npos and this check fails too.
    EXPECT_NE(run.err.find(".json cannot be written: it cannot be locked", run.err.find(failed)), std::string::npos)
        << run.err;
}

namespace {

/// A temporary folder of its own, gone with it.
struct TempFolder {
    // A constructor cannot use ASSERT, which returns from the function, so a failure is recorded
    // with EXPECT. The path is set after mkdtemp has filled in the name.
    TempFolder()
    {
        std::string name = (std::filesystem::temp_directory_path() / "kvhost-outputs-XXXXXX").string();
        EXPECT_NE(::mkdtemp(name.data()), nullptr);
        path = name;
    }
    // remove_all deletes links without following them, so a link in the folder does not take its
    // target along.
    ~TempFolder() { std::filesystem::remove_all(path); }
    // Gives the name as an argument for the host and creates nothing. The path is not normalized:
    // "./t.txt" keeps its dot, which the tests of clashing files use to spell one file in two
    // ways.
    QString operator/(const char* name) const { return QString::fromStdString((path / name).string()); }
    std::filesystem::path path;
};

// A file that cannot be opened reads as an empty string, so a log that was never made shows as a
// failed comparison.
std::string readAll(const QString& path)
{
    std::ifstream file(path.toStdString(), std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

} // namespace

TEST(KvhostTest, AnOutputThatCannotBeWrittenFailsWithItsReasonAndIsNeverSaidToBeWritten)
{
    const TempFolder folder;
    const QString missing = folder / "missing/out.txt";
    const QString redirected = QString::fromStdString(kQuotedAddHole) + QStringLiteral(" > ");
    // A path whose folder is a regular file, and a link into a folder that is not there; a file's
    // mode would not stop a run as root.
    const QString plain = folder / "plain";
    std::ofstream(plain.toStdString()) << "a file\n";
    const QString underAFile = plain + QStringLiteral("/out.txt");
    const QString danglingFar = folder / "far.txt";
    std::filesystem::create_symlink(missing.toStdString(), danglingFar.toStdString());
    // The cases fail at two moments. /dev/full opens normally and refuses the data with "No space
    // left on device", so a host that checked only the opening would miss it; the other paths
    // already fail to open.
    const struct {
        QStringList arguments;
        std::string err;
    } failing[] = {
        {{"--log", "/dev/full", "-"}, "kvhost: cannot write /dev/full: No space left on device\n"},
        {{"--log", missing, "-"},
         "kvhost: --log failed: Failed to open " + missing.toStdString()
             + ": it cannot be opened (No such file or directory)\n"},
        {{"--log", QString::fromStdString(folder.path.string()), "-"},
         "kvhost: --log failed: Failed to open " + folder.path.string() + ": it cannot be opened (Is a directory)\n"},
        {{"--log", underAFile, "-"},
         "kvhost: --log failed: Failed to open " + underAFile.toStdString()
             + ": it cannot be opened (Not a directory)\n"},
        {{"--log", danglingFar, "-"},
         "kvhost: --log failed: Failed to open " + danglingFar.toStdString()
             + ": it cannot be opened (No such file or directory)\n"},
        {{"--execute", redirected + "/dev/full", "-"}, "kvhost: cannot write /dev/full: No space left on device\n"},
        {{"--execute", redirected + missing, "-"},
         "kvhost: cannot write " + missing.toStdString() + ": it cannot be opened (No such file or directory)\n"},
    };
    for (const auto& run : failing) {
        SCOPED_TRACE(run.arguments.join(' ').toStdString());
        const Outcome result = kvhost(run.arguments, QByteArray::fromStdString(kAddHole + "\n"));
        EXPECT_EQ(result.code, 2);
        EXPECT_EQ(result.err, run.err);
        // Success is announced with "Results were written into file", so this word on standard
        // output would claim a file that does not hold the output.
        EXPECT_EQ(result.out.find("written"), std::string::npos) << result.out;
    }

    // A log that holds the output says so once it does, where the user looks.
    const QString log = folder / "log.txt";
    const Outcome logged = kvhost({"--log", log, "-"}, QByteArray::fromStdString(kAddHole + "\n"));
    EXPECT_EQ(logged.code, 0) << logged.err;
    // With a log, standard output holds this one sentence and the design goes to the file. The
    // exact comparison shows that it is not printed in both places.
    EXPECT_EQ(logged.out, "Results were written into file " + log.toStdString() + "\n");
    EXPECT_NE(readAll(log).find("Design Sample"), std::string::npos) << readAll(log);

    // A link to nothing is written through, as a redirection of the shell is: the log is made
    // where the link points, and the link stays.
    const QString target = folder / "target.txt";
    const QString dangling = folder / "dangling.txt";
    std::filesystem::create_symlink("target.txt", dangling.toStdString());
    const Outcome linked = kvhost({"--log", dangling, "-"}, QByteArray::fromStdString(kAddHole + "\n"));
    EXPECT_EQ(linked.code, 0) << linked.err;
    // The message names the link as the user gave it, not the file behind it.
    EXPECT_EQ(linked.out, "Results were written into file " + dangling.toStdString() + "\n");
    EXPECT_TRUE(std::filesystem::is_symlink(std::filesystem::symlink_status(dangling.toStdString())));
    EXPECT_NE(readAll(target).find("Design Sample"), std::string::npos) << readAll(target);
}

TEST(KvhostTest, AnOutputThatIsTheSameFileAsAnInputIsRefusedBeforeAnythingIsWritten)
{
    const TempFolder folder;
    const QString transcript = folder / "t.txt";
    std::ofstream(transcript.toStdString()) << kAddHole << "\n";
    const QString link = folder / "link.txt";
    std::filesystem::create_symlink(transcript.toStdString(), link.toStdString());
    // Another spelling of the transcript: comparing the two paths as text would not see that they
    // are one file.
    const QString dotted = folder / "./t.txt";
    const QString library = QStringLiteral(KV_CLIENT_ADDIN);
    // output is the refused path, spelled as on the command line; input is the kind and path of
    // the file it clashes with. The last case shows that a loaded add-in counts as an input, just
    // as a transcript does.
    const struct {
        QStringList arguments;
        QString output;
        QString input;
    } clashes[] = {
        {{"--log", transcript, transcript}, transcript, "the transcript " + transcript},
        {{"--log", dotted, transcript}, dotted, "the transcript " + transcript},
        {{"--log", link, transcript}, link, "the transcript " + transcript},
        {{"--record", transcript, transcript}, transcript, "the transcript " + transcript},
        {{"-e", QString::fromStdString(kQuotedAddHole) + " > " + link, transcript},
         link,
         "the transcript " + transcript},
        {{"--add-in", library, "--log", library, transcript}, library, "the add-in " + library},
    };
    for (const auto& run : clashes) {
        SCOPED_TRACE(run.arguments.join(' ').toStdString());
        const Outcome result = kvhost(run.arguments);
        EXPECT_EQ(result.code, 2);
        EXPECT_EQ(result.err, "kvhost: cannot write " + run.output.toStdString() + ": it is the same file as "
                                  + run.input.toStdString() + "\n");
        // An empty standard output shows that the refusal comes before a command has run or a
        // design is printed. The transcript must also be intact, since opening it for output would
        // have emptied it.
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(readAll(transcript), kAddHole + "\n");
    }
}

TEST(KvhostTest, TwoOutputsThatAreTheSameFileAreRefusedBeforeAnythingIsWritten)
{
    // The recording replaces what the file holds and an executed text's output empties it: a log
    // in the same file would be said to be written and hold something else.
    const TempFolder folder;
    // No file exists at this path, so the host must recognise the clash from the paths, without a
    // file to compare. The loop checks that it has not been created by trying.
    const QString fresh = folder / "fresh.txt";
    const QString kept = folder / "kept.txt";
    std::ofstream(kept.toStdString()) << "kept\n";
    const QString link = folder / "link.txt";
    std::filesystem::create_symlink(kept.toStdString(), link.toStdString());
    const QString dotted = folder / "./fresh.txt";
    const QString redirected = QString::fromStdString(kQuotedAddHole) + QStringLiteral(" > ");
    // The message does not follow the order of the options. The log comes first, then the
    // recording, then the executed output: with --record before --log, it is still the recording
    // that is refused and the log that is named as the earlier one.
    const struct {
        QStringList arguments;
        QString output;
        QString earlier;
    } clashes[] = {
        {{"--log", fresh, "--record", fresh, "-"}, fresh, "the log " + fresh},
        {{"--log", fresh, "--record", dotted, "-"}, dotted, "the log " + fresh},
        {{"--record", link, "--log", kept, "-"}, link, "the log " + kept},
        {{"--log", kept, "-e", redirected + link, "-"}, link, "the log " + kept},
        {{"-e", redirected + fresh, "--record", fresh, "-"}, fresh, "the recording " + fresh},
    };
    for (const auto& run : clashes) {
        SCOPED_TRACE(run.arguments.join(' ').toStdString());
        const Outcome result = kvhost(run.arguments, QByteArray::fromStdString(kAddHole + "\n"));
        EXPECT_EQ(result.code, 2);
        EXPECT_EQ(result.err, "kvhost: cannot write " + run.output.toStdString() + ": it is the same file as "
                                  + run.earlier.toStdString() + "\n");
        EXPECT_EQ(result.out, "");
        EXPECT_FALSE(std::filesystem::exists(fresh.toStdString()));
        EXPECT_EQ(readAll(kept), "kept\n");
        // Clears the path for the next round, which relies on fresh.txt not being there, even if
        // the check above has failed.
        std::filesystem::remove(fresh.toStdString());
    }

    // The same option given twice writes its file twice, as two redirections would.
    const Outcome twice =
        kvhost({"--record", fresh, "--record", fresh, "-"}, QByteArray::fromStdString(kAddHole + "\n"));
    EXPECT_EQ(twice.code, 0) << twice.err;
}

TEST(KvhostTest, AStandardOutputThatCannotBeWrittenIsReportedAndTheExitIsNotZero)
{
    // In each script "$0" is the host, because sh -c takes the argument after the script as $0.
    // ">&-" starts it with standard output closed, so writing fails with a bad descriptor, while
    // /dev/full accepts the opening and fails on the data.
    const struct {
        const char* name;
        QString shell;
        std::string err;
    } streams[] = {
        {"full", QStringLiteral("\"$0\" - >/dev/full"),
         "kvhost: cannot write the standard output: No space left on device\n"},
        {"closed", QStringLiteral("\"$0\" - >&-"), "kvhost: cannot write the standard output: Bad file descriptor\n"},
    };
    for (const auto& stream : streams) {
        SCOPED_TRACE(stream.name);
        QProcess process;
        process.start(QStringLiteral("/bin/sh"), {"-c", stream.shell, QStringLiteral(KVHOST_PATH)});
        ASSERT_TRUE(process.waitForStarted());
        process.write(QByteArray::fromStdString(kAddHole + "\n"));
        process.closeWriteChannel();
        ASSERT_TRUE(process.waitForFinished(120000));
        // The shell passes on the exit code of the host, its last command. A normal exit with 2
        // shows that the error was handled and reported, not that a signal ended the process.
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 2);
        EXPECT_EQ(process.readAllStandardError().toStdString(), stream.err);
    }
}

// The transcript starts an extrusion and sets its inputs, but no line completes it. This is no
// failure: the exit code stays 0 and a notice goes to standard error.
TEST(KvhostTest, ATranscriptThatEndsWithACommandOpenCancelsItBeforeTheDesignIsPrinted)
{
    const Outcome run = kvhost({"-"}, "Commands.Start ExtrudeCommand\n"
                                      "Commands.SetSelections Profile \"Design/Plate:1\" (0,0,5)\n"
                                      "Commands.SetDouble Distance 0 (10 mm) ()\n");
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.err, "kvhost: the command ExtrudeCommand was still open; it was cancelled\n");
    EXPECT_EQ(run.out.find("Extrusion"), std::string::npos) << run.out;
    // The empty undo list shows that the cancelled command left no step behind, in addition to
    // leaving no extrusion in the design.
    EXPECT_NE(run.out.find("Undo:\n  (none)\n"), std::string::npos) << run.out;
}
