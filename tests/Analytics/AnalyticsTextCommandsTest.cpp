/*
 * Runs the analytics text commands as a user would type them and checks both the answer and the
 * state they leave behind. The lines go through the command manager, and the effects are read from
 * the consent wrapper, the analytics manager and the recorded events. These objects are reached
 * through process-wide accessors, so a test sets or clears what it depends on before it compares.
 * Sending and rule testing build on each other: the memory storage is switched on and tracking is
 * started before a report is sent that the JSON rules then judge.
 */
#include "Analytics/AnalyticsMgr.h"

#include "Foundation/Files/FileUtil.h"
#include "Foundation/Options/StandardOptionGroups.h"
#include "Foundation/Tasks/Application.h"
#include "Foundation/Text/TextCommandMgr.h"
#include "Foundation/TextConversion.h"
#include "Services/Analytics.h"

#include "Foundation/Text/Strings.h"
#include "Support/InstanceBodies.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <optional>
#include <string>
#include <utility>

namespace {

// Returns the message even when the code differs, because the expectation is non-fatal; the
// command line is printed with the failure to tell the calls apart.
std::wstring run(const std::wstring& line, int expectedCode = 0)
{
    const Kr::TextCommandResult result = Kr::TextCommandMgr::get().executeCommand(line);
    EXPECT_EQ(result.code(), expectedCode) << line;
    return result.message();
}

// The wrapper fills the map it is handed; the result of the call itself is not used here.
Kr::UlvarWrapper::ConsentMap consent()
{
    Kr::UlvarWrapper::ConsentMap map;
    Kr::UlvarWrapper::get()->isOptedIn(map);
    return map;
}

} // namespace

TEST(AnalyticsTextCommandsTest, SwitchesAnswerWhatTheyLeft)
{
    EXPECT_EQ(run(L"Analytics.ForceYorn /on"), L"Force Yorn Analytics: on");
    EXPECT_TRUE(Kv::AnalyticsMgr::get().forceYorn());
    EXPECT_EQ(run(L"Analytics.ForceYorn"), L"Force Yorn Analytics: on");
    // With both flags on one line the command ends up off. The Applog line below has them the
    // other way round and ends up on, so in both cases the later flag holds.
    EXPECT_EQ(run(L"Analytics.ForceYorn /on /off"), L"Force Yorn Analytics: off");

    EXPECT_EQ(run(L"Analytics.Applog /off /on"), L"1");
    EXPECT_TRUE(Kr::BootstrapOptionGroup::get()->enableAnalyticsApplog());
    EXPECT_EQ(run(L"Analytics.Applog /off"), L"0");

    // A call with a flag answers only OK, so each change is read back by a second call without
    // flags, which answers 1 or 0.
    EXPECT_EQ(run(L"Analytics.IsDADialogShown /true"), L"OK");
    EXPECT_EQ(run(L"Analytics.IsDADialogShown"), L"1");
    EXPECT_EQ(run(L"Analytics.IsDADialogShown /true /false"), L"OK");
    EXPECT_EQ(run(L"Analytics.IsDADialogShown"), L"0");
    EXPECT_EQ(run(L"Analytics.Enable /on"), L"Command not available");
}

TEST(AnalyticsTextCommandsTest, ConsentCommandsChangeEveryCategory)
{
    // Opting in first makes the categories true, so that a false value later is the work of the
    // opt-out and not a leftover.
    EXPECT_EQ(run(L"Analytics.OptIn"), L"OK");
    for (const auto& [key, value] : consent())
        EXPECT_TRUE(value) << key;
    EXPECT_EQ(run(L"Analytics.OptOut"), L"OK");
    // A plain opt-out leaves the essential category granted; only the form with /all below
    // withdraws that one too.
    EXPECT_EQ(consent(), (Kr::UlvarWrapper::ConsentMap{{"essential", true}, {"marketing", false}, {"usage", false}}));
    EXPECT_EQ(run(L"Analytics.OptOut /all"), L"OK");
    for (const auto& [key, value] : consent())
        EXPECT_FALSE(value) << key;
    EXPECT_EQ(run(L"Analytics.dapUserOptIn /refresh"), L"0 (no change)");
}

TEST(AnalyticsTextCommandsTest, StatusListsTheStateAndEachCategory)
{
    Kr::UlvarWrapper::get()->zephraId(L"user-7");
    const std::wstring status = run(L"Analytics.status");
    // The session id is not set by this test, so it is taken from the wrapper and built into the
    // expected text.
    const std::wstring session = Kr::ToIString(Kr::UlvarWrapper::get()->sessionId());
    EXPECT_EQ(status, L"allowTracking: 1\nzrid: user-7 session: " + session
                          + L" enabled: 1 init: 1 DADialogShown: 0\n  essential: 1\n  marketing: 0\n  usage: 0");
}

namespace {

Kr::UlvarWrapper::DADialogOption dialogOption(const char* key, bool keptOnOptOut, bool required)
{
    Kr::UlvarWrapper::DADialogOption option;
    option.key = key;
    option.keptOnOptOut = keptOnOptOut;
    option.required = required;
    return option;
}

} // namespace

TEST(AnalyticsTextCommandsTest, OptOutKeepsWhatTheLastOptionOfAKeyKeepsAndRequires)
{
    auto* wrapper = Kr::UlvarWrapper::get();
    // A key stays granted after a plain opt-out just when its option is both kept and required:
    // "both" stays true, while "kept" and "required", with one flag each, turn false. For a
    // repeated key the last option decides alone and the flags are not merged, so "later" ends
    // false and "again" ends true.
    wrapper->setDADialogOptions({dialogOption("both", true, true), dialogOption("kept", true, false),
                                 dialogOption("required", false, true), dialogOption("neither", false, false),
                                 dialogOption("later", true, true), dialogOption("later", false, false),
                                 dialogOption("again", false, false), dialogOption("again", true, true)});
    run(L"Analytics.OptIn");
    EXPECT_EQ(run(L"Analytics.OptOut"), L"OK");
    EXPECT_EQ(consent(), (Kr::UlvarWrapper::ConsentMap{{"again", true},
                                                       {"both", true},
                                                       {"kept", false},
                                                       {"later", false},
                                                       {"neither", false},
                                                       {"required", false}}));
    // Grants everything again, since the opt-out above has already turned four of the six keys
    // false and /all would have less to show.
    run(L"Analytics.OptIn");
    EXPECT_EQ(run(L"Analytics.OptOut /all"), L"OK");
    for (const auto& [key, value] : consent())
        EXPECT_FALSE(value) << key;

    // Without options the map stored is empty, so a category that only the consent knows stays.
    wrapper->setDADialogOptions({});
    wrapper->setOptedIn({{"legacy", true}});
    // Neither form may touch "legacy": with no dialog options there is nothing to withdraw, and
    // /all does not widen that to categories known only to the consent.
    for (const wchar_t* line : {L"Analytics.OptOut", L"Analytics.OptOut /all"}) {
        EXPECT_EQ(run(line), L"OK");
        EXPECT_EQ(consent(), (Kr::UlvarWrapper::ConsentMap{{"legacy", true}})) << line;
    }
}

KV_TEST_IN_AN_INSTANCE(AnalyticsTextCommandsTest, StatusShowsTheSessionEachCategoryAndAConfigurationError)
{
    auto* wrapper = Kr::UlvarWrapper::get();
    wrapper->sessionId("s-42");
    wrapper->zephraId(L"user-7");
    wrapper->setDADialogOptions({dialogOption("usage", false, false), dialogOption("essential", true, true)});
    wrapper->misconfigured(L"no endpoint");
    // The categories are listed in key order, essential before usage, although the options were
    // set the other way round. The configuration error comes last, on a line of its own.
    EXPECT_EQ(run(L"Analytics.status"), L"allowTracking: 1\nzrid: user-7 session: s-42 enabled: 1 init: 1 "
                                        L"DADialogShown: 0\n  essential: 1\n  usage: 0\n*** Configuration Error "
                                        L"Detected no endpoint *** ");

    // After these four calls the status shows no user id, no categories and no error line, and
    // both enabled and init read 0. The session id s-42 is still shown.
    wrapper->reset();
    wrapper->setDADialogOptions({});
    wrapper->misconfigured(std::nullopt);
    wrapper->terminate();
    EXPECT_EQ(run(L"Analytics.status"), L"allowTracking: 1\nzrid:  session: s-42 enabled: 0 init: 0 DADialogShown: 0");
}

TEST(AnalyticsTextCommandsTest, HashTestShowsAStableHashAndWantsItsText)
{
    // The narrow and the wide form of the same text must give the same hash, and the fixed value
    // catches any change to the hash function.
    EXPECT_EQ(run(L"Analytics.HashTest abc"),
              L"Analytics.HashTest Hash for [abc]:narrow-char[e71fa2190541574b],wide-char[e71fa2190541574b]");
    EXPECT_EQ(run(L"Analytics.HashTest", 1), L"Expected: text");
}

KV_TEST_IN_AN_INSTANCE(AnalyticsTextCommandsTest, MemoryStorageKeepsWhatIsSentAndTestsItWithJsonLogic)
{
    // A switch that changes nothing answers the present state, and one that changes it answers OK:
    // off while off gives 0, the first on gives OK, the second on gives 1.
    EXPECT_EQ(run(L"Analytics.MemoryStorage /off"), L"0");
    EXPECT_EQ(run(L"Analytics.MemoryStorage /on"), L"OK");
    EXPECT_EQ(run(L"Analytics.MemoryStorage /on"), L"1");
    Kv::AnalyticsMgr::get().startTracking();
    // This one report, with command name Sketch and misc circle, is what the rules below are
    // judged against.
    EXPECT_EQ(run(L"Analytics.Send /1 Sketch circle"), L"Sent test event 1");

    struct Case {
        const wchar_t* condition;
        const wchar_t* answer;
    };
    // The storage is handed to JsonLogic as an array of reports, so an empty "var" outside the
    // inner test means the whole list and "0.eventValue" the value of the first report. A missing
    // attribute counts as false, which makes its negation true, and "in" with two strings looks
    // for a substring: "ket" is in "Sketch". An unknown operator and damaged JSON both answer
    // false and leave the result code at 0.
    for (const Case& c : {
             Case{LR"({"some":[{"var":""},{"==":[{"var":"commandName"},"Sketch"]}]})", L"true"},
             Case{LR"({"none":[{"var":""},{"==":[{"var":"misc"},"circle"]}]})", L"false"},
             Case{LR"({"all":[{"var":""},{"in":[{"var":"attributes.accessLayer"},["Brisolt","Morvek"]]}]})", L"true"},
             Case{LR"({"and":[{">":[{"var":"0.eventValue"},-1]},{"!":{"var":"missing"}}]})", L"true"},
             Case{LR"({"or":[false,{"in":["ket","Sketch"]}]})", L"true"},
             Case{LR"({"nosuchop":[1]})", L"false"},
             Case{LR"({"==":[1})", L"false"},
         })
        EXPECT_EQ(run(std::wstring(L"Analytics.MemoryStorage /test ") + Kr::Strings::quote(c.condition)), c.answer)
            << c.condition;
    EXPECT_EQ(run(L"Analytics.MemoryStorage /test", 1), L"Expected: attribute value");

    // Off empties the storage first.
    EXPECT_EQ(run(L"Analytics.MemoryStorage /on /off"), L"OK");
    // This rule is true as soon as one report is stored, whatever it contains, so the answer false
    // shows that the list is empty.
    EXPECT_EQ(run(LR"(Analytics.MemoryStorage /test "{\"some\":[{\"var\":\"\"},true]}")"), L"false");
    // No rules.json has been written, yet the answer speaks of the storage: its state is checked
    // before the file.
    EXPECT_EQ(run(L"Analytics.TestMemoryStorageFromJson rules.json", 1), L"Analytics memory storage is not enabled.");
}

KV_TEST_IN_AN_INSTANCE(AnalyticsTextCommandsTest, RulesFilesAreFoundReadAndJudged)
{
    // Without this, the command would stop at the disabled storage and never get to the file
    // checks below.
    run(L"Analytics.MemoryStorage /on");
    // A random name keeps runs that share the temporary directory from meeting each other's files.
    const auto folder = boost::filesystem::temp_directory_path() / boost::filesystem::unique_path();
    boost::filesystem::create_directories(folder);
    const auto write = [&folder](const char* name, const std::string& text) {
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the command finds the whole text on disk.
        std::ofstream(folder / name, std::ios::binary) << text;
        return (folder / name).wstring();
    };
    // The rule holds only for an empty list, because "none" with a constant true fails on the
    // first element. The same file therefore passes before a report is sent and fails after it.
    const std::wstring empty = write("empty.json", R"({"none":[{"var":""},true]})");
    const std::wstring broken = write("broken.json", "{not json");
    const std::wstring missing = (folder / "missing.json").wstring();

    EXPECT_EQ(run(L"Analytics.TestMemoryStorageFromJson", 1), L"Missing path to rules file.");
    EXPECT_EQ(run(L"Analytics.TestMemoryStorageFromJson " + Kr::Strings::quote(missing), 1),
              L"File not found: " + missing);
    // A name longer than the file system allows: its status cannot be read at all.
    const std::wstring unreadable = (folder / std::string(300, 'n')).wstring();
    EXPECT_EQ(run(L"Analytics.TestMemoryStorageFromJson " + Kr::Strings::quote(unreadable), 1),
              L"File not found: " + unreadable);
    EXPECT_EQ(run(L"Analytics.TestMemoryStorageFromJson " + Kr::Strings::quote(broken), 1),
              L"Invalid JSON in rules file: " + broken);
    // What is there but is no regular file is refused for what it is, not as damaged JSON.
    const std::wstring fifo = (folder / "fifo.json").wstring();
    // Opening a FIFO for reading normally blocks until a writer appears, so the command has to
    // look at the file type before it opens the file, or this test would hang.
    ASSERT_EQ(::mkfifo(Kr::toPath(fifo).c_str(), 0600), 0);
    EXPECT_EQ(run(L"Analytics.TestMemoryStorageFromJson " + Kr::Strings::quote(fifo), 1),
              L"Cannot read rules file: " + fifo + L" (it is a FIFO, not a regular file)");
    EXPECT_EQ(run(L"Analytics.TestMemoryStorageFromJson " + Kr::Strings::quote(empty)), L"Success testing.");
    {
        // A name beyond ASCII is found also where the process locale cannot convert it.
        const boost::filesystem::path named = folder / "r\xc3\xa8gles.json";
        std::ofstream(named, std::ios::binary) << R"({"none":[{"var":""},true]})";
        // Boost converts between narrow and wide paths with this process-wide locale, and the
        // classic one cannot convert the accented letter. The wide name is therefore made by
        // toWidePath, and the command has to manage without the path's own conversion as well.
        const std::locale previous = boost::filesystem::path::imbue(std::locale::classic());
        const std::wstring line = L"Analytics.TestMemoryStorageFromJson " + Kr::Strings::quote(Kr::toWidePath(named));
        const Kr::TextCommandResult result = Kr::TextCommandMgr::get().executeCommand(line);
        // Put back before the results are compared, so the path operations that follow work with
        // the usual locale again.
        boost::filesystem::path::imbue(previous);
        EXPECT_EQ(result.code(), 0);
        EXPECT_EQ(result.message(), L"Success testing.");
    }
    Kv::AnalyticsMgr::get().startTracking();
    // Puts one report into the storage, which is all it takes to make the rule in empty.json fail.
    run(L"Analytics.Send /1 Sketch circle");
    EXPECT_EQ(run(L"Analytics.TestMemoryStorageFromJson " + Kr::Strings::quote(empty), 1),
              L"Failure testing against rules file: " + empty + L". Memory storage dumped to log");
    boost::filesystem::remove_all(folder);
}

KV_TEST_IN_AN_INSTANCE(AnalyticsTextCommandsTest, SendRefusesMalformedReportsAndSendsTheOthers)
{
    Kv::AnalyticsMgr::get().startTracking();
    // Empties the recorded events, so the checks and indexes below concern only the reports sent
    // here.
    Kr::Analytics::clearTrackedEvents();
    EXPECT_EQ(run(L"Analytics.Send", 1), L"No report specified");
    EXPECT_EQ(run(L"Analytics.Send /1 OnlyName", 1), L"Expected: commandName misc");
    // The three ways to be refused: 2147483648 is one more than a 32-bit signed integer can hold,
    // 12x has text after the number, and the last value is empty.
    for (const wchar_t* value : {L"2147483648", L"12x", L"\"\""})
        EXPECT_EQ(run(std::wstring(L"Analytics.Send /2 Name Type ") + value, 1), L"Invalid event value") << value;
    EXPECT_TRUE(Kr::Analytics::trackedEvents().empty());

    EXPECT_EQ(run(L"Analytics.Send /2 /1 Name Misc"), L"Sent test event 1") << "the first flag of the list decides";
    // A leading plus sign is accepted as part of the number: +7 arrives as 7.
    EXPECT_EQ(run(L"Analytics.Send /2 Name Type +7"), L"Sent test event 2");
    EXPECT_EQ(run(L"Analytics.Send /4 Name Misc Key Value"), L"Sent test event 4");
    const auto sent = Kr::Analytics::trackedEvents();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[1].report.eventValue, 7);
    EXPECT_EQ(sent[2].report.getAttribute(L"Key"), L"Value");
    // This test does not call initialize, and the deferred report is recorded at once with its
    // mark. The next test does call it and finds the events only after the idle tasks have run.
    EXPECT_TRUE(sent[2].deferred);

    const std::wstring first = run(L"Analytics.Send /test");
    // A search limited to position 0 makes this a check of the prefix; what follows it must differ
    // from run to run, as the next line expects.
    EXPECT_EQ(first.rfind(L"test_", 0), 0u);
    EXPECT_NE(run(L"Analytics.Send /test"), first);
}

KV_TEST_IN_AN_INSTANCE(AnalyticsTextCommandsTest, ReportsMarkedToWaitAreSentWhenTheApplicationIsIdleAndNamedForIt)
{
    Kv::AnalyticsMgr::get().initialize();
    Kv::AnalyticsMgr::get().startTracking();
    Kr::Application::get()->name("kvtest");
    Kr::Analytics::clearTrackedEvents();
    // The arguments are taken in the order environment, command name, type, value. The minus sign
    // belongs to the number, so -5 is not read as a flag.
    EXPECT_EQ(run(L"Analytics.Send /3 Modeling Extrude Distance -5"), L"Sent test event 3");
    EXPECT_EQ(run(L"Analytics.Send /4 Sketch Circle Key Value"), L"Sent test event 4");
    EXPECT_TRUE(Kr::Analytics::trackedEvents().empty()) << "both wait for the idle tasks";

    Kr::Application::get()->runUntilIdle();
    // The events come out in the order in which the commands were given, /3 before /4, and the
    // indexes below count on that.
    const auto sent = Kr::Analytics::trackedEvents();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].report.environment, L"Modeling");
    EXPECT_EQ(sent[0].report.commandName, L"Extrude");
    EXPECT_EQ(sent[0].report.type, L"Distance");
    EXPECT_EQ(sent[0].report.eventValue, -5);
    EXPECT_EQ(sent[1].report.commandName, L"Sketch");
    EXPECT_EQ(sent[1].report.misc, L"Circle");
    EXPECT_EQ(sent[1].report.getAttribute(L"Key"), L"Value");
    for (const auto& event : sent)
        EXPECT_EQ(event.report.appName, L"kvtest");
}

KV_TEST_IN_AN_INSTANCE(AnalyticsTextCommandsTest, AV2ReportThroughTheApiWaitsUntilTrackingStarts)
{
    Kv::AnalyticsMgr::get().initialize();
    Kr::Analytics::clearTrackedEvents();
    // The report is held back and not lost: the list is empty now, and starting tracking delivers
    // it without another command.
    run(L"Analytics.ReportV2 /track");
    EXPECT_TRUE(Kr::Analytics::trackedEventsV2().empty());
    Kv::AnalyticsMgr::get().startTracking();
    const auto sent = Kr::Analytics::trackedEventsV2();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].componentName(), L"TextCommandTest");
}

TEST(AnalyticsTextCommandsTest, ReportV2IsBuiltFieldByFieldAcrossRuns)
{
    // The report under construction outlives each command, so every call below adds to what the
    // earlier ones left until /clear.
    EXPECT_EQ(run(L"Analytics.ReportV2"), L"");
    // Two field flags share one value here. The component type gets Modeling and the environment
    // stays unset.
    run(L"Analytics.ReportV2 /componentType /environment Modeling");
    // An attribute without a value is not added. The next line does add one, and the slash before
    // Shape does not become part of its name.
    run(L"Analytics.ReportV2 /addAttribute Lonely");
    run(L"Analytics.ReportV2 /addAttribute /Shape Round");
    // The capital letter matters: True is not recognised as true, and the field is set to false
    // rather than left unset.
    run(L"Analytics.ReportV2 /MEEnabled True");
    Kr::Analytics::clearTrackedEvents();
    EXPECT_EQ(run(L"Analytics.ReportV2 /track /valid"), L"1");
    const auto sent = Kr::Analytics::trackedEventsV2();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].componentName(), L"TextCommandTest");
    EXPECT_EQ(sent[0].componentType().value_or(L""), L"Modeling");
    EXPECT_FALSE(sent[0].environment().has_value()) << "only the first field flag is applied";
    ASSERT_EQ(sent[0].attributes().size(), 1u);
    EXPECT_EQ(sent[0].attributes()[0], std::make_pair(std::wstring(L"Shape"), std::wstring(L"Round")));
    EXPECT_EQ(sent[0].MEEnabled(), std::optional<bool>(false));

    run(L"Analytics.ReportV2 /componentName \"\"");
    // An empty component name makes the report invalid; clearing it brings back one that passes,
    // as the last call shows.
    EXPECT_EQ(run(L"Analytics.ReportV2 /valid"), L"0");
    EXPECT_EQ(run(L"Analytics.ReportV2 /clear /valid"), L"1");
}
