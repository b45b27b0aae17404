// Every settings file that the library reads and later writes back, met damaged or replaced by
// something that is no plain file: what could not be read is kept, never lost, and nothing that
// would block, or take memory without limit, is read, waited on or replaced.
//
// Each case runs in a child process of its own, since several of these files are read once a
// process, and under an alarm, so that a read that blocks ends the child instead of the run. The
// children are forked from a new instance of the program with folders of its own, so that neither
// what earlier tests of a run loaded nor the files they left reach them.

#include "Support/InstanceBodies.h"
#include "Support/TestEnvironment.h"

#include "Analytics/AnalyticItemCountsMgr.h"
#include "Analytics/WorkflowTrackManager.h"
#include "Common/Options/UIBaseOptionGroupDI.h"
#include "Common/RecentDocuments/RecentDocuments.h"
#include "Notifications/Message.h"
#include "Notifications/MessageManager.h"
#include "Notifications/SettingsFileMessages.h"
#include "presets/CommandPresetValueJSON.h"
#include "presets/CommandPresets.h"
#include "presets/CommandPresetsOptions.h"

#include "Foundation/AppLog.h"
#include "Foundation/Data/JSON.h"
#include "Foundation/Data/XML.h"
#include "Foundation/Files/FileUtil.h"
#include "Foundation/Files/PathInfo.h"
#include "Foundation/Status.h"
#include "Foundation/Tasks/Clock.h"
#include "Foundation/Test/FaultInjection.h"
#include "Foundation/TextConversion.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/filesystem/operations.hpp>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = boost::filesystem;

/// The calendar time the children's clock shows, and how it reads in a kept file's name.
constexpr std::chrono::seconds kWallTime{1798545600}; // 2026-12-29 12:00:00 UTC
constexpr const char* kStamp = "20261229T120000";

/// The exit of a child whose failed write was not the file's own.
constexpr int kAnotherFile = 6;

/// A child that has not finished by then is taken to hang.
constexpr unsigned kChildSeconds = 20;

const std::string kPresetSetId = "0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F9";

/// The file of the preset set above, holding three presets.
std::string presetFile()
{
    std::string records;
    for (const char* id : {"22222222-2222-4333-8444-555555555555", "33333333-2222-4333-8444-555555555555",
                           "44444444-2222-4333-8444-555555555555"})
        records += std::string(records.empty() ? "" : ",") + R"({"ver":0,"id":")" + id
                 + R"(","name":"Deep","modified":"100","Inputs":[{"id":"Distance","Values":[{"type":10,"val":1.5}]}]})";
    return R"({"CommandPresets":{"ver":0,"id":")" + kPresetSetId
         + R"(","defaultPresetId":"00000000-0000-0000-0000-000000000000","Presets":[)" + records + "]}}";
}

/// One kind of file: where it lies, a sound sample of it, and what the library does with it over
/// a session: read it, change something, write it back.
struct SettingsKind {
    const char* name;
    std::function<fs::path()> place;
    std::string sample;
    std::function<void()> readAndWriteBack;
};

const std::vector<SettingsKind>& kinds()
{
    static const std::vector<SettingsKind> all = {
        {"preset file",
         [] { return Kr::PathInfo::optionsDirectory(true) / ("CommandPresets-" + kPresetSetId + ".json"); },
         presetFile(),
         [] {
             std::shared_ptr<Kv::CommandPresets> made =
                 Kv::CommandPresets::make(*Kv::CommandPresetsUtils::uuidFromText(kPresetSetId), 0, false, false);
             Kv::CommandPresets* set = made.get();
             Kv::CommandPresetsOptions::get().addPresets(std::move(made));
             set->addPreset(set->newId(), L"Mine", false, true, true, false, false);
         }},
        {"presets options file", [] { return Kr::PathInfo::optionsDirectory(true) / "CommandPresets-Options.json"; },
         R"({"CommandPresetsOptions":{"ver":0,"sorting":2},"kept":[1]})",
         [] {
             Kv::CommandPresetsOptions::get();
             Kv::CommandPresets::sorting(Kv::eSortingModified);
             Kv::CommandPresets::sorting(Kv::eSortingCreated);
         }},
        {"global option file", [] { return Kr::PathInfo::optionsDirectory(true) / "GlobalOptions.xml"; },
         R"(<?xml version="1.0" encoding="UTF-8"?><Options><OptionGroup id="OtherGroup">)"
         R"(<Option id="kept" Value="7"/></OptionGroup></Options>)",
         [] {
             Kv::UIBaseOptionGroupDI* group = Kv::UIBaseOptionGroupDI::get();
             group->rememberLastSettings(!group->rememberLastSettings());
             Kr::Status status;
             group->save(status);
         }},
        {"recent-documents file", [] { return Kr::PathInfo::userDataDirectoryLocal(false, true) / "MRU.xml"; },
         R"(<?xml version="1.0" encoding="UTF-8"?><Documents><Document Path="\designs\Plate.f3d" Pinned="true" )"
         R"(DisplayName="Plate" DocumentGUID="G-1"/></Documents>)",
         [] {
             Kv::RecentDocumentMgr& manager = Kv::RecentDocumentMgr::get();
             std::vector<Kv::RecentDocument*> recent;
             manager.recentDocuments(recent, 0);
             manager.saveOnCLose();
         }},
        {"analytics counters file", [] { return Kr::PathInfo::cloudCacheDirectory(true) / "_analytic-counters.json"; },
         R"({"ExtrudeCommand":{"open":5,"commit":2},"Hole":{"open":1}})",
         [] {
             Kv::AnalyticItemCountsMgr* counters = Kv::AnalyticItemCountsMgr::get();
             counters->initialize();
             counters->increase(L"ExtrudeCommand", L"open");
             counters->terminate();
         }},
        {"analytics workflows file",
         [] { return Kr::PathInfo::cloudCacheDirectory(true) / "_analytic-workflows.json"; },
         R"({"_ver_":2,"keys":[["w.1"]],"workflows":[{"keys":["w.1"],"type":1,"name":"first","state":1,)"
         R"("tracked":true,"steps":[{"name":"Upload","status":2}]}]})",
         [] {
             auto& tracker = Kv::Analytics::WorkflowTrackManager::get();
             tracker.initialize();
             tracker.getWorkflow(L"w", Kv::Analytics::WorkflowTrackManager::WorkflowType(1));
             tracker.terminate();
         }},
    };
    return all;
}

int countMessages(const wchar_t* key, const fs::path& path)
{
    int count = 0;
    for (const Kv::Message* message : Kv::MessageManager::get().messages())
        count += message->key() == key && message->text().find(Kr::toWidePath(path)) != std::wstring::npos;
    return count;
}

int countLogLines(int infoType, const fs::path& path, const std::wstring& words)
{
    int count = 0;
    for (const Kr::AppLogMgr::Line& line : Kr::AppLogMgr::get().lines())
        count += line.infoType == infoType && line.text.find(Kr::toWidePath(path)) != std::wstring::npos
              && line.text.find(words) != std::wstring::npos;
    return count;
}

/// What a session must have told about its file: this many messages of the key naming it, and between
/// `leastLines` and `mostLines` log lines of the type naming the file with `words`.
struct Told {
    int messages;
    std::wstring words;
    int leastLines;
    int mostLines;
    const wchar_t* key = Kv::SettingsFileMessages::damagedKey;
    int infoType = Kr::AppLogMgr::Warning;
};

/// A session that met a damaged file.
const Told kDamageTold = {1, L"could not be read", 1, 1};
/// A session whose writes of its file failed, however often.
const Told kNotSavedTold = {1, L"cannot be written", 1, 1, Kv::SettingsFileMessages::notSavedKey, Kr::AppLogMgr::Error};

/// Runs the kind's session in a child with the test's calendar time. "" when the child ended in
/// time and told what it must, else what went wrong.
std::string inChild(const SettingsKind& kind, const Told& told)
{
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(kChildSeconds);
        Kr::Utility::ManualClock clock;
        clock.setWallTime(Kr::Utility::Clock::WallTime(kWallTime));
        Kr::Utility::ScopedClock inForce(clock);
        kind.readAndWriteBack();
        const int shownMessages = countMessages(told.key, kind.place());
        const int shownLines = countLogLines(told.infoType, kind.place(), told.words);
        if (!Kr::bugAlerts().empty())
            ::_exit(3);
        if (shownMessages != told.messages) {
            std::fprintf(stderr, "%s: %d messages of the key\n", kind.name, shownMessages);
            ::_exit(4);
        }
        if (shownLines < told.leastLines || shownLines > told.mostLines) {
            std::fprintf(stderr, "%s: %d log lines\n", kind.name, shownLines);
            for (const Kr::AppLogMgr::Line& line : Kr::AppLogMgr::get().lines())
                std::fprintf(stderr, "  log %d: %s\n", line.infoType, Kr::toUtf8(line.text).c_str());
            ::_exit(5);
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFSIGNALED(status))
        return WTERMSIG(status) == SIGALRM ? "hung past the alarm"
                                           : "died of signal " + std::to_string(WTERMSIG(status));
    switch (WEXITSTATUS(status)) {
    case 0: return "";
    case 3: return "raised a bug alert";
    case 4: return "told it in the wrong number of messages";
    case 5: return "logged the wrong number of lines about the file";
    default: return "ended with " + std::to_string(WEXITSTATUS(status));
    }
}

std::string fileText(const fs::path& path)
{
    std::string text;
    Kr::FileUtil::readFile(path, text);
    return text;
}

/// The files beside PATH whose name says they were kept aside as damaged.
std::vector<fs::path> keptBeside(const fs::path& path)
{
    std::vector<fs::path> kept;
    for (const auto& entry : fs::directory_iterator(path.parent_path()))
        if (entry.path().filename().string().starts_with(path.stem().string() + ".damaged-"))
            kept.push_back(entry.path());
    return kept;
}

/// The sample cut short by two bytes, and for a JSON file also with a member whose name is a
/// lone surrogate escape and one whose name is no UTF-8.
std::vector<std::string> damagedForms(const SettingsKind& kind)
{
    std::vector<std::string> forms = {kind.sample.substr(0, kind.sample.size() - 2)};
    if (kind.place().extension() == ".json")
        for (const char* member : {R"("\ud800":1,)", "\"\xff\xfe\":1,"})
            forms.push_back(std::string(kind.sample).insert(1, member));
    return forms;
}

} // namespace

KV_TEST_IN_AN_INSTANCE(DamagedSettingsFiles, ADamagedFileIsKeptBesideTheNewOneAndReportedOnce)
{
    for (const SettingsKind& kind : kinds())
        for (const std::string& damaged : damagedForms(kind)) {
            SCOPED_TRACE(std::string(kind.name) + ": " + damaged);
            const fs::path path = kind.place();
            ASSERT_TRUE(Kr::FileUtil::writeTextFile(path, damaged));

            EXPECT_EQ(inChild(kind, kDamageTold), "");

            const fs::path kept =
                path.parent_path() / (path.stem().string() + ".damaged-" + kStamp + path.extension().string());
            EXPECT_EQ(keptBeside(path), std::vector<fs::path>{kept});
            EXPECT_EQ(fileText(kept), damaged) << "the old bytes are kept as they were";
            const std::string written = fileText(path);
            EXPECT_NE(written, damaged) << "the new file takes the old one's place";
            const bool readsBack =
                path.extension() == ".json" ? Kr::JSONNode(written).isObject() : Kr::XMLDocument().parse(written);
            EXPECT_TRUE(readsBack) << written;
            fs::remove(kept);
        }
}

KV_TEST_IN_AN_INSTANCE(DamagedSettingsFiles, AFileDamagedTwiceInOneSecondKeepsBothCopies)
{
    const SettingsKind& options = kinds()[1];
    const fs::path path = options.place();
    const std::string first = "{\"CommandPresetsOptions\":";
    ASSERT_TRUE(Kr::FileUtil::writeTextFile(path, first));
    ASSERT_EQ(inChild(options, kDamageTold), "");
    const std::string second = "[1, 2";
    ASSERT_TRUE(Kr::FileUtil::writeTextFile(path, second));
    ASSERT_EQ(inChild(options, kDamageTold), "");

    const std::string base = (path.parent_path() / path.stem()).string() + ".damaged-" + kStamp;
    EXPECT_EQ(fileText(base + ".json"), first);
    EXPECT_EQ(fileText(base + "-2.json"), second);
    EXPECT_EQ(keptBeside(path).size(), 2u);
}

KV_TEST_IN_AN_INSTANCE(DamagedSettingsFiles, AWriteThatFailsAfterTheKeepingNeitherKeepsNorReportsTheDamageAgain)
{
    const SettingsKind& options = kinds()[1];
    const fs::path path = options.place();
    const std::string damaged = "{\"CommandPresetsOptions\":";
    ASSERT_TRUE(Kr::FileUtil::writeTextFile(path, damaged));
    // No file larger than the damaged one can be written at first, so its copy is kept and the
    // new file is not; the next save meets the damaged file again, and the last one succeeds.
    const SettingsKind failingFirst = {options.name, options.place, options.sample, [&] {
                                           std::signal(SIGXFSZ, SIG_IGN);
                                           rlimit limit{};
                                           ::getrlimit(RLIMIT_FSIZE, &limit);
                                           const rlim_t unlimited = limit.rlim_cur;
                                           limit.rlim_cur = damaged.size();
                                           ::setrlimit(RLIMIT_FSIZE, &limit);
                                           Kv::CommandPresetsOptions::get();
                                           Kv::CommandPresets::sorting(Kv::eSortingModified);
                                           Kv::CommandPresets::sorting(Kv::eSortingCreated);
                                           limit.rlim_cur = unlimited;
                                           ::setrlimit(RLIMIT_FSIZE, &limit);
                                           Kv::CommandPresets::sorting(Kv::eSortingApplied);
                                       }};
    EXPECT_EQ(inChild(failingFirst, kDamageTold), "");

    const std::vector<fs::path> kept = keptBeside(path);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(fileText(kept.front()), damaged);
    EXPECT_EQ(Kr::JSONNode(fileText(path))["CommandPresetsOptions"]["sorting"].asInt(), Kv::eSortingApplied);
}

KV_TEST_IN_AN_INSTANCE(DamagedSettingsFiles, AFifoADeviceOrAnOversizedFileIsRefusedWithItsReasonAndLeftAlone)
{
    struct Hostile {
        const char* name;
        std::function<void(const fs::path&)> make;
        std::wstring reason;
        /// Whether what is at the path is still what `make` put there.
        std::function<bool(const fs::path&)> untouched;
    };
    const std::vector<Hostile> hostiles = {
        {"FIFO", [](const fs::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, L"FIFO",
         [](const fs::path& path) {
             struct stat info {};
             return ::lstat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
         }},
        {"link to /dev/zero", [](const fs::path& path) { ASSERT_EQ(::symlink("/dev/zero", path.c_str()), 0); },
         L"device",
         [](const fs::path& path) {
             boost::system::error_code error;
             return fs::is_symlink(fs::symlink_status(path, error)) && fs::read_symlink(path, error) == "/dev/zero";
         }},
        {"oversized file",
         [](const fs::path& path) {
             ASSERT_TRUE(Kr::FileUtil::writeTextFile(path, "{"));
             fs::resize_file(path, Kr::FileUtil::maxReadBytes + 1);
         },
         L"larger than",
         [](const fs::path& path) {
             boost::system::error_code error;
             std::ifstream in(path.string(), std::ios::binary);
             return fs::file_size(path, error) == Kr::FileUtil::maxReadBytes + 1 && !error && in.get() == '{';
         }},
    };
    for (const SettingsKind& kind : kinds())
        for (const Hostile& hostile : hostiles) {
            SCOPED_TRACE(std::string(kind.name) + ", " + hostile.name);
            const fs::path path = kind.place();
            fs::remove(path);
            hostile.make(path);

            // Files that are merged are read again before each write, and refused each time.
            EXPECT_EQ(inChild(kind, {0, hostile.reason, 1, 10}), "");
            EXPECT_TRUE(hostile.untouched(path));
            EXPECT_TRUE(keptBeside(path).empty());
            fs::remove(path);
        }
}

KV_TEST_IN_AN_INSTANCE(DamagedSettingsFiles, AWriteThatFailsIsToldAndLeavesTheOldFileAsItWas)
{
    // A session may write other settings files before its own: the first, second, ... write
    // fails, until the one that fails is the kind's own.
    constexpr std::uint64_t kMostWritesBefore = 8;
    for (const SettingsKind& kind : kinds()) {
        SCOPED_TRACE(kind.name);
        const fs::path path = kind.place();
        std::string outcome = "no write of the file failed";
        for (std::uint64_t n = 1; n <= kMostWritesBefore && !outcome.empty(); ++n) {
            ASSERT_TRUE(Kr::FileUtil::writeTextFile(path, kind.sample));
            const SettingsKind failing = {kind.name, kind.place, kind.sample, [&] {
                                              Kr::FaultInjection::failNth(n);
                                              kind.readAndWriteBack();
                                              if (!Kr::FaultInjection::injected()
                                                  || countLogLines(Kr::AppLogMgr::Error, path, L"injected") == 0)
                                                  ::_exit(kAnotherFile);
                                          }};
            outcome = inChild(failing, kNotSavedTold);
            if (outcome == "ended with " + std::to_string(kAnotherFile))
                outcome = "no write of the file failed";
            else
                EXPECT_EQ(fileText(path), kind.sample);
        }
        EXPECT_EQ(outcome, "");
    }
}

KV_TEST_IN_AN_INSTANCE(DamagedSettingsFiles, AFolderThatCannotBeWrittenIsToldOnceForEachFile)
{
    for (const SettingsKind& kind : kinds()) {
        SCOPED_TRACE(kind.name);
        const fs::path path = kind.place();
        ASSERT_TRUE(Kr::FileUtil::writeTextFile(path, kind.sample));
        // A regular file where the folder belongs stops every write in it, even one by root.
        const fs::path folder = path.parent_path();
        const fs::path aside = folder.string() + ".aside";
        fs::rename(folder, aside);
        ASSERT_TRUE(Kr::FileUtil::writeTextFile(folder, "not a folder"));

        EXPECT_EQ(inChild(kind, kNotSavedTold), "");

        EXPECT_EQ(fileText(folder), "not a folder");
        fs::remove(folder);
        fs::rename(aside, folder);
        EXPECT_EQ(fileText(path), kind.sample);
    }
}

KV_TEST_IN_AN_INSTANCE(DamagedSettingsFiles, ALinkPlantedAtAFileIsReplacedByTheWriteAndWhatItPointsToIsNeverWritten)
{
    const fs::path outside = fs::path(KvTest::testRoot().string()) / "outside the settings";
    fs::create_directories(outside);
    for (const SettingsKind& kind : kinds())
        for (const bool dangling : {false, true}) {
            SCOPED_TRACE(std::string(kind.name) + (dangling ? ", a dangling link" : ", a link to a file"));
            const fs::path path = kind.place();
            const fs::path target = outside / path.filename();
            fs::remove(path);
            fs::remove(target);
            fs::create_directories(path.parent_path());
            if (!dangling) {
                ASSERT_TRUE(Kr::FileUtil::writeTextFile(target, kind.sample));
            }
            fs::create_symlink(target, path);

            // Read through the link like any file, and written back in its place.
            EXPECT_EQ(inChild(kind, {0, L"cannot be", 0, 0}), "");

            EXPECT_EQ(dangling ? fs::exists(target) : fileText(target) != kind.sample, false)
                << "what the link points to is left as it was";
            boost::system::error_code error;
            EXPECT_EQ(fs::symlink_status(path, error).type(), fs::regular_file);
            const std::string written = fileText(path);
            EXPECT_TRUE(path.extension() == ".json" ? Kr::JSONNode(written).isObject()
                                                    : Kr::XMLDocument().parse(written))
                << written;
            fs::remove(path);
        }
}
