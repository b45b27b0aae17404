// Damaged forms of everything the library reads: each must end in an error or a clean refusal,
// never in a crash, a sanitizer report, a bug alert or a hang. Every test takes valid samples,
// damages them by seeded mutation and feeds them in for a bounded number of rounds.

#include "DamagedText.h"

#include "Manipulators/PlacementRecordsTable.h"
#include "Support/HostFixture.h"
#include "Support/InstanceBodies.h"
#include "Support/PresetValuesAdaptor.h"
#include "Support/TestEnvironment.h"

#include "Analytics/AnalyticItemCountsMgr.h"
#include "Analytics/WorkflowTrackManager.h"
#include "CommandFramework/Interactive/InteractiveCommand.h"
#include "Common/RecentDocuments/RecentDocuments.h"
#include "Inputs/CommandInputSet.h"
#include "Inputs/JSON/JSONToInputFactory.h"
#include "Inputs/Values/RealValueCommandInput.h"
#include "Sessions/ActiveAssetUtils.h"
#include "presets/CommandPresetValueJSON.h"
#include "presets/CommandPresets.h"
#include "presets/CommandPresetsAdaptor.h"
#include "presets/CommandPresetsOptions.h"
#include "presets/CommandPresetsUtils.h"

#include "Foundation/AppLog.h"
#include "Foundation/Data/JSON.h"
#include "Foundation/Files/FileUtil.h"
#include "Foundation/Files/PathInfo.h"
#include "Foundation/Status.h"
#include "Foundation/Text/TextCommand.h"
#include "Foundation/Text/TextCommandMgr.h"
#include "Foundation/TextConversion.h"
#include "Model/Selections/Selection.h"
#include "Units/Expression.h"
#include "Units/ParamExpressionUtil.h"
#include "Units/Parameter.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <thread>

using namespace KvTest;

namespace {

/// Runs the rounds: `make` draws one damaged input, `feed` reads it. A round that raises a bug
/// alert fails the test, naming the run and the input; the rounds stop at the first failure.
template <class Text>
void feedDamaged(const std::string& what, int defaultRounds, const std::function<Text(Damager&)>& make,
                 const std::function<void(const Text&)>& feed)
{
    // The seed comes with the run, and `make` should draw from this damager alone: a round is then
    // fixed by the seed and its place in the sequence, and a failure can be played again.
    const DamageRun run = damageRun(defaultRounds);
    Damager damager(run.seed);
    RoundClock clock(what, run);
    // The failure check covers the whole current test, not just the rounds, so a failure recorded
    // before this call means that no round runs. An ASSERT inside `feed` leaves only that lambda;
    // it is this check that then ends the loop.
    for (int round = 0; round < run.rounds && !::testing::Test::HasFailure(); ++round) {
        const Text input = make(damager);
        // The clock has to be started before its text is taken for the trace, so that a failure
        // inside `feed` is reported with this round's input and not the one before.
        clock.start(round, printable(input));
        SCOPED_TRACE(clock.current());
        feed(input);
        // Alerts gather while `feed` runs and are turned into failures only after it returned.
        // They are cleared once the loop is through with its references, so the next round answers
        // for its own alerts alone.
        for (const Kr::BugAlert& alert : Kr::bugAlerts())
            ADD_FAILURE() << "Bug alert " << alert.condition << " in " << alert.function << " at " << alert.file << ":"
                          << alert.line;
        Kr::clearBugAlerts();
        clock.stop();
    }
}

/// Draws a damaged form of one of the samples.
template <class Text>
std::function<Text(Damager&)> damagedSample(std::vector<Text> samples)
{
    // The samples move into the closure, because the function is called long after the caller's
    // vector is gone. At least one sample is needed, as the index is drawn below their number;
    // with a single sample it is 0 each time and only the damage varies.
    return [samples = std::move(samples)](Damager& damager) {
        return damager.damaged(samples[damager.below(samples.size())]);
    };
}

// Splits at each line feed and keeps empty lines, so the result is never empty. "a\n" has size 2:
// the first pass takes "a" and sets `from` to 2, the second takes the empty rest and sets it to 3,
// which ends the loop. An empty text gives one empty line.
std::vector<std::wstring> lines(const std::wstring& text)
{
    std::vector<std::wstring> out;
    std::size_t from = 0;
    while (from <= text.size()) {
        // Without a further line feed `find` answers npos, the largest value; the minimum brings
        // it down to the text's end, so that `end + 1` cannot wrap round to 0 and loop for ever.
        const std::size_t end = std::min(text.find(L'\n', from), text.size());
        out.push_back(text.substr(from, end - from));
        from = end + 1;
    }
    return out;
}

// The ASSERT needs a function that returns void, and it leaves this function only: a caller goes
// on after a failed write, with the failure recorded in the test.
void writeFile(const boost::filesystem::path& path, const std::string& text)
{
    ASSERT_TRUE(Kr::FileUtil::writeTextFile(path, text));
}

// The outcome of the read is not passed on. A caller learns of an unreadable file only by judging
// the text it gets, as the JSON check on saved presets does.
std::string fileText(const boost::filesystem::path& path)
{
    std::string text;
    Kr::FileUtil::readTextFile(path, text);
    return text;
}

// --- Through the host: transcript lines, text-command arguments, expressions -----------------

const std::wstring kTranscript = L"Commands.Start ExtrudeCommand\n"
                                 L"Commands.SetSelections Profile \"Design/Plate:1\" (0,0,5)\n"
                                 L"Commands.SetDouble Distance 0 (10 mm + 2.5 mm) ()\n"
                                 L"Commands.Start CommitCommand\n"
                                 L"Commands.Start AddHoleCommand Name string::Vent Diameter double::4\n"
                                 L"Commands.Start ExtrudeCommand\n"
                                 L"Commands.SetDouble Distance 0 (depth = 2 * 3 mm) (depth)\n"
                                 L"Commands.Start CancelCommand\n"
                                 L"? Commands /all\n";

/// The sample design in a host, with the extrusion ready to run.
class DamagedHostInputs : public HostTest {
protected:
    /// The running extrusion's "Distance", starting the extrusion when it is not running.
    Kv::RealValueCommandInput* distance()
    {
        // The first pass looks for the input in whatever command runs; if it is not there, the
        // command is cancelled and a fresh extrusion set up, which the second pass looks at. A
        // null answer means that even this gave no such input. The command's name is not compared:
        // any interactive command with a "Distance" input is taken, along with the state earlier
        // rounds left in it.
        for (int attempt = 0; attempt < 2; ++attempt) {
            auto* command = dynamic_cast<Kv::InteractiveCommand*>(activeCommand());
            Kv::CommandInputSet* inputs = command ? command->commandInputSet() : nullptr;
            if (auto* input =
                    inputs ? dynamic_cast<Kv::RealValueCommandInput*>(inputs->getInputMatchingKey(L"Distance", false))
                           : nullptr)
                return input;
            // Cancelling comes first, so that the extrusion does not start on top of a command
            // that lacks the input.
            host().cancelRunningCommand();
            host().run(L"Commands.Start ExtrudeCommand");
            host().run(L"Commands.SetSelections Profile \"Design/Plate:1\" (0,0,5)");
        }
        return nullptr;
    }
};

TEST_F(DamagedHostInputs, DamagedTranscriptLinesRunOrFailWithAMessage)
{
    // The transcript is damaged as one text and split afterwards, so damage to a line feed can
    // join or part lines. Undamaged it gives ten lines, the last one empty because the text ends
    // with a line feed, and that one too must succeed or bring a message.
    feedDamaged<std::wstring>("Damaged transcript lines", 150, damagedSample<std::wstring>({kTranscript}),
                              [this](const std::wstring& transcript) {
                                  // Lines of one round share the host's state: when a damaged line
                                  // fails to commit or cancel, the following ones meet a command
                                  // still running. The cancel after the loop keeps this from
                                  // reaching into the next round.
                                  for (const std::wstring& line : lines(transcript)) {
                                      const Kr::TextCommandResult result = host().run(line);
                                      EXPECT_TRUE(result.succeeded() || !result.message().empty()) << Kr::toUtf8(line);
                                  }
                                  host().cancelRunningCommand();
                              });
}

TEST_F(DamagedHostInputs, EveryTextCommandTakesDamagedArguments)
{
    // The names are asked of the manager at run time, so a newly registered command joins the draw
    // without a change here. Each round picks one of them; which are met depends on the seed and
    // the number of rounds.
    std::vector<std::wstring> names;
    for (const Kr::TextCommand* command : Kr::TextCommandMgr::get().commands())
        names.push_back(command->fullName());
    ASSERT_FALSE(names.empty());
    // Words that fit the extrusion and the hole command stand beside awkward ones: an empty quoted
    // text, a negative number, and 1e308, which is near the top of a double's range, so that
    // multiplying it by 10 already overflows to infinity.
    const std::vector<std::wstring> arguments = {L"Distance",
                                                 L"Profile",
                                                 L"\"Design/Plate:1\"",
                                                 L"(0,0,5)",
                                                 L"0",
                                                 L"(10 mm)",
                                                 L"()",
                                                 L"string::Vent",
                                                 L"double::4",
                                                 L"ExtrudeCommand",
                                                 L"AddHoleCommand",
                                                 L"/all",
                                                 L"-1",
                                                 L"1e308",
                                                 L"\"\"",
                                                 L"\"a b\"",
                                                 L"kvRaveriVozuNotifierTest",
                                                 L"Name",
                                                 L"Diameter",
                                                 L"int::3",
                                                 L"bool::1",
                                                 L"en-US"};

    // Whether an extrusion runs is decided by the line's length and not by another draw, so the
    // input named in a failure is enough to tell which state it met.
    feedDamaged<std::wstring>(
        "Damaged text-command arguments", 300,
        [&](Damager& damager) {
            std::wstring line = names[damager.below(names.size())];
            // Draws 0 to 5 arguments. The command's name stays whole, so that the line still
            // reaches a command; only arguments are damaged, and not all of them, so that some
            // lines get past the first check of their arguments.
            for (std::size_t i = damager.below(6); i > 0; --i) {
                const std::wstring& argument = arguments[damager.below(arguments.size())];
                line += L" " + (damager.oneIn(3) ? damager.damaged(argument) : argument);
            }
            return line;
        },
        [this](const std::wstring& line) {
            // Half the lines meet a running extrusion, whose inputs they may address.
            if (line.size() % 2 == 0)
                distance();
            const Kr::TextCommandResult result = host().run(line);
            EXPECT_TRUE(result.succeeded() || !result.message().empty());
            // Without this cancel, a line of odd length in the next round could meet a command
            // left running by this one.
            host().cancelRunningCommand();
        });
}

TEST_F(DamagedHostInputs, DamagedExpressionsEvaluateOrAreRefused)
{
    auto* table = Kr::Parameters::ParameterTable::find(Kv::ActiveAssetUtils::editingAsset());
    ASSERT_NE(table, nullptr);
    const Kr::Units::ComplexUnit mm(*Kr::Units::SimpleUnit::find(L"mm"));
    // `thickness` has to exist before `width`, whose expression names it: 4 mm * 3 makes 12 mm.
    // Several samples below use these two names, and would otherwise be tried only as unknown
    // ones.
    ASSERT_NE(table->add(L"thickness", L"4 mm", mm), nullptr);
    ASSERT_NE(table->add(L"width", L"thickness * 3", mm), nullptr);
    const Kr::Units::UnitContext units(mm);

    feedDamaged<std::wstring>(
        "Damaged expressions", 300,
        damagedSample<std::wstring>({L"10 mm + 2.5 mm", L"2 * (3 mm + 4 in) / sin(30 deg)", L"thickness * 2",
                                     L"depth = max(1 mm, thickness, 3 cm) - abs(-2 mm)", L"atan2(1, 2) * 1 rad",
                                     L"sqrt(4 mm * 9 mm) + 1 mm ^ 2 / 1 mm", L"\"text\"", L"-(width + pi * 1 mm)",
                                     L"round(2.5) * floor(1.7) * 1 ft"}),
        [&](const std::wstring& text) {
            // The same text goes through several readers in turn. This one gets no table, while
            // the next is handed the one that holds `thickness` and `width`.
            Kr::Expressions::Value value;
            std::wstring error;
            const bool evaluated = Kr::Expressions::Interface::evaluateText(text, units, nullptr, value, error);
            EXPECT_TRUE(evaluated || !error.empty());

            double number = 0;
            std::wstring valueText, nameText;
            // Both evaluations share this string. A message left by the first would otherwise pass
            // for an explanation from the second.
            error.clear();
            const bool typed = Kr::ParamExpressionUtil::evaluateExpressionString(
                text, table, L"", L"", units, Kr::Expressions::Interface::latestVersion(), true, false, number,
                valueText, nameText, {}, {}, true, &error);
            EXPECT_TRUE(typed || !error.empty());
            // Nothing is expected of these two answers; the calls only have to return without a
            // crash or an alert.
            Kr::ParamExpressionUtil::negateExpressionString(text, table, L"", units);
            Kr::ParamExpressionUtil::evaluatesToInteger(text, table, units);

            // A change the table refuses leaves the parameter as it was.
            if (!table->setExpression(L"width", text)) {
                // Checked is that `width` still has a value to read, not that it is still 12 mm.
                double width = 0;
                EXPECT_TRUE(table->value(L"width", width));
            }
            // An accepted text would stay in the table and change what `width` means in later
            // rounds, so the known expression is put back either way. The sample that negates
            // `width` would even make the parameter refer to itself.
            table->setExpression(L"width", L"thickness * 3");

            // The input is fetched anew in each round, as the command run below may have ended the
            // extrusion it belonged to.
            Kv::RealValueCommandInput* input = distance();
            ASSERT_NE(input, nullptr);
            input->textChanged(text);
            // Here the text sits inside the parentheses of a command line, so a stray closing one
            // in it can end the value early and leave the rest to be read as further arguments.
            host().run(L"Commands.SetDouble Distance 0 (" + text + L") ()");
        });
}

// --- JSON input descriptions and placement records -------------------------------------------

TEST(DamagedForms, DamagedInputDescriptionsMakeAnInputOrSayWhyNot)
{
    // In these raw strings the \n of the text area stays a backslash and a letter, which is JSON's
    // own escape for a line break.
    const std::vector<std::string> samples = {
        R"({"type": "bool", "value": true})",
        R"({"type": "choice", "values": ["a", "b", "c"], "value": "b"})",
        R"({"type": "text", "value": "hello"})",
        R"({"type": "double", "value": 2.5, "min": -1, "max": 10})",
        R"({"type": "integer", "value": 3, "min": 0, "max": 7})",
        R"({"type": "length", "value": 0.5})",
        R"({"type": "circularCount", "value": 6})",
        R"({"type": "select", "prompt": "Pick a face", "min": 1, "max": 3, "filters": ["Faces", "Edges"]})",
        R"({"type": "textArea", "value": "notes\nover two lines"})",
    };
    feedDamaged<std::string>("Damaged input descriptions", 400, damagedSample(samples), [](const std::string& text) {
        // Each round gets a set of its own and destroys it at the end, so that inputs made from
        // one description cannot clash with those of the next.
        Kv::CommandInputSet* set = Kv::CommandInputSet::make(nullptr);
        auto* info = new Kv::Info(L"Field", L"Field", static_cast<Kr::ImageSetResource*>(nullptr));
        // Ownership of the info depends on the outcome: it is deleted below only when no input was
        // made from it. After a success the test must not touch it again.
        info->markAsNeedingDeletion(true);
        std::wstring error;
        if (!Kv::JSONToInputFactoryMgr::get().makeCommandInput(Kr::JSONNode(text), set, 0, info, &error)) {
            EXPECT_FALSE(error.empty());
            delete info;
        }
        set->destroy();
    });
}

TEST(DamagedForms, DamagedPlacementRecordsReadOrAreRefused)
{
    // `samples` runs parallel to `kinds`: the text at an index was written by a filled record of
    // the kind at that index.
    const std::vector<RecordKind>& kinds = allRecordKinds();
    ASSERT_FALSE(kinds.empty());
    std::vector<std::string> samples;
    for (const RecordKind& kind : kinds) {
        Kr::JSONNode written;
        kind.filled()->toJSON(written);
        samples.push_back(written.stringify());
    }
    // Carries the kind from the drawing to the reading, since the text alone does not tell it.
    // This works because `feedDamaged` calls the two lambdas strictly in turn; drawing several
    // inputs ahead would pair texts with the wrong kind.
    std::size_t chosen = 0;
    feedDamaged<std::string>(
        "Damaged placement records", 400,
        [&](Damager& damager) {
            chosen = damager.below(kinds.size());
            return damager.damaged(samples[chosen]);
        },
        [&](const std::string& text) {
            const auto record = kinds[chosen].empty();
            if (record->fromJSON(Kr::JSONNode(text))) {
                // What was read writes out again as valid JSON.
                Kr::JSONNode again;
                // Only the validity of the new text is asked for. It need not equal what was read,
                // as damage may have dropped or changed fields.
                record->toJSON(again);
                EXPECT_TRUE(Kr::JSONNode(again.stringify()).isValid()) << kinds[chosen].name;
            }
        });
}

// --- Preset files and the presets options file -----------------------------------------------

std::string presetRecord(const char* id, const char* name)
{
    // The "big" value is 2^64 - 1, the largest unsigned 64-bit number, kept as text because a
    // double would round it. Some values leave out their id or their type, so that the reader
    // meets absent fields even before any damage.
    return std::string(R"({"ver":0,"id":")") + id + R"(","name":")" + name
         + R"(","modified":"100","Inputs":[{"id":"Distance","Values":[{"type":10,"val":1.5},)"
           R"({"id":"flip","type":0,"val":true},{"id":"steps","type":24,"val":[1,2.5]},)"
           R"({"id":"big","type":8,"val":"18446744073709551615"},{"id":"who","type":11,)"
           R"("val":"11111111-2222-4333-8444-555555555555"}]},{"id":"Name","Values":[{"val":"Vent"}]}]})";
}

/// The file of the preset set of that id, holding two presets.
std::string presetFile(const std::string& id)
{
    return R"({"CommandPresets":{"ver":0,"id":")" + id
         + R"(","defaultPresetId":"00000000-0000-0000-0000-000000000000","Presets":[)"
         + presetRecord("22222222-2222-4333-8444-555555555555", "Deep") + ","
         + presetRecord("33333333-2222-4333-8444-555555555555", "Wide") + "]}}";
}

/// Writes the text as the file of the set of that id, then registers the set, which reads it.
Kv::CommandPresets* readPresetSet(const std::string& id, const std::string& text)
{
    // The id must be a well-formed uuid, as the parsed result is dereferenced unchecked. Only the
    // file's text may be damaged, never the id that names it.
    const auto path = Kr::PathInfo::optionsDirectory(true) / ("CommandPresets-" + id + ".json");
    EXPECT_TRUE(Kr::FileUtil::writeTextFile(path, text));
    std::shared_ptr<Kv::CommandPresets> made =
        Kv::CommandPresets::make(*Kv::CommandPresetsUtils::uuidFromText(id), 0, false, false);
    // The plain pointer is taken before the move empties `made`. From then on the options hold the
    // set, and callers use the pointer without owning it.
    Kv::CommandPresets* set = made.get();
    Kv::CommandPresetsOptions::get().addPresets(std::move(made));
    return set;
}

// The preset options and the sets it registers are the process's: it plays in an instance of its own.
KV_TEST_IN_AN_INSTANCE(DamagedForms, DamagedPresetFilesLoadOrAreRefused)
{
    const std::string sampleId = "0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F9";
    // If the undamaged file did not give its two presets, the rounds below would be damaging
    // something that is refused anyway.
    ASSERT_EQ(readPresetSet(sampleId, presetFile(sampleId))->sortedUserPresets().size(), 2u);

    // Each round reads a set of its own, so that a file that looks newer switches off only what
    // it reaches; the set's id leads the input.
    int round = 0;
    // Declared outside the rounds, so the adaptors live as long as the test, just as the sets they
    // are attached to stay registered after their round.
    std::vector<std::shared_ptr<ValuesAdaptor>> adaptors;
    feedDamaged<std::string>(
        "Damaged preset files", 120,
        [&round](Damager& damager) {
            // The fixed part has 24 characters and the number adds 12 hexadecimal digits, so 36
            // and the closing null fit into 40. Round 1 ends in 000000000001, round 26 in
            // 00000000001A.
            char id[40];
            std::snprintf(id, sizeof id, "0F1E2D3C-4B5A-4978-8695-%012X", ++round);
            return std::string(id) + "\n" + damager.damaged(presetFile(id));
        },
        [&adaptors](const std::string& input) {
            // The id is put in front after the damage and so is always whole. The first line feed
            // ends it, at position 36, and the file's text starts at 37; further line feeds belong
            // to that text.
            const std::string id = input.substr(0, input.find('\n'));
            Kv::CommandPresets* set = readPresetSet(id, input.substr(id.size() + 1));
            adaptors.push_back(ValuesAdaptor::attach(set));
            for (Kv::CommandPreset* preset : set->sortedUserPresets())
                set->loadPreset(preset->id(), false, {});
            // A save merges into the damaged file; what it writes reads back.
            const bool saved = set->addPreset(set->newId(), L"Mine", false, true, true, false, false);
            std::vector<std::wstring> alternatives;
            // The terms are tried from the left, so the file is read back only when the save
            // answered true and the set is not switched off by its schema version. A refused save
            // is no failure here.
            EXPECT_TRUE(!saved || set->disabledBySchemaVersion()
                        || Kr::JSONNode(fileText(Kr::toPath(set->persistFile(alternatives)))).isValid());
            Kr::Status status;
            // Loads once more over the set already in memory, now from the file as the save left
            // it; the status is not judged.
            set->load(status, true);
        });
}

// The preset options and the sets it registers are the process's: it plays in an instance of its own.
KV_TEST_IN_AN_INSTANCE(DamagedForms, ADamagedPresetsOptionsFileLoadsOrIsRefused)
{
    Kv::CommandPresetsOptions& options = Kv::CommandPresetsOptions::get();
    std::vector<std::wstring> alternatives;
    const auto path = Kr::toPath(options.persistFile(alternatives));
    // The rounds take these in turn: 0, 1 and 2 use created, modified and applied, and round 3
    // starts again with created.
    const Kv::ECommandPresetsSorting orders[] = {Kv::eSortingCreated, Kv::eSortingModified, Kv::eSortingApplied};
    int round = 0;
    feedDamaged<std::string>(
        "Damaged presets options file", 200,
        damagedSample<std::string>({R"({"CommandPresetsOptions":{"ver":0,"sorting":2},"kept":[1]})"}),
        [&](const std::string& text) {
            // There is one options object for the process, so each load works on top of what the
            // previous rounds left in it, unlike the preset sets, which are new each time.
            writeFile(path, text);
            Kr::Status status;
            options.load(status, true);
            Kv::CommandPresets::sorting(orders[round++ % std::size(orders)]);
        });
}

// --- The recent-documents file ---------------------------------------------------------------

/// The manager reads its file once a process: each reading is done in a process of its own,
/// forked before anything reads it here, within a time bound. Answers 10 and the number of
/// entries read; 2 for a failed expectation, 3 for a bug alert, -1 for a crash or a hang.
int readRecentDocuments(const boost::filesystem::path& file, const std::string& text)
{
    // Written before the fork, so that the child finds the file in place. A failed write is
    // recorded before the fork too; the child inherits that record and ends with 2.
    writeFile(file, text);
    const pid_t child = ::fork();
    if (child == 0) {
        Kv::RecentDocumentMgr& manager = Kv::RecentDocumentMgr::get();
        std::vector<Kv::RecentDocument*> recent;
        manager.recentDocuments(recent, 0);
        std::vector<Kv::RecentDocument*> latest;
        manager.recentDocuments(latest, 1);
        // There may be no last document after a damaged file, so its path is looked up only when
        // there is one.
        if (Kv::RecentDocument* last = manager.recentDocument())
            manager.recentDocument(last->path());
        // The save may change the file, which does no harm to later readings, as each writes its
        // own text first. `_exit` then skips the exit handlers and static destructors copied from
        // the parent. The count is capped at 100, so the status is at most 110, fits into the
        // eight bits the parent sees and stays clear of 2 and 3.
        manager.saveOnCLose();
        ::_exit(::testing::Test::HasFailure() ? 2
                : !Kr::bugAlerts().empty()    ? 3
                                              : 10 + static_cast<int>(std::min<std::size_t>(recent.size(), 100)));
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int status = 0;
    // WNOHANG makes the wait answer 0 while the child still runs, which lets the parent watch the
    // deadline. A child past it is killed and then waited for without that flag, so that none is
    // left behind as a zombie.
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // A child ended by a signal, as by a crash, has no exit status and gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(DamagedForms, ADamagedRecentDocumentsFileGivesTheEntriesItCanReadOrNone)
{
    const auto folder = KvTest::testRoot() / "Designs";
    std::filesystem::create_directories(folder);
    std::string entries;
    // The names bring in a letter beyond ASCII and a space, and each display name holds escaped
    // characters, so damage can also strike inside a multi-byte character or an XML entity.
    for (const char* name : {"Plate.f3d", "Ölpumpe.f3d", "Gear box.f3d"}) {
        const auto design = folder / name;
        writeFile(design.string(), "design");
        entries += "<Document Path=\"" + design.string() + "\" Pinned=\"true\" DisplayName=\"" + name
                 + " &amp; &lt;x&gt;\" DocumentGUID=\"G-" + name + "\"/>";
    }
    const std::string sample = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Documents>" + entries
                             + "<Document Path=\"/nowhere/missing.f3d\" DocumentGUID=\"M\"/></Documents>";
    const auto mru = Kr::PathInfo::userDataDirectoryLocal(false, true) / "MRU.xml";
    // Registered before the first write, so that what gets restored is the file as it was before
    // the test.
    KvTest::restoreFileAfterThisTest(mru.string());
    // Four entries are listed, but /nowhere/missing.f3d does not exist, so three remain and the
    // answer is 13.
    ASSERT_EQ(readRecentDocuments(mru, sample), 10 + 3) << "the undamaged file keeps the documents that exist";

    // Any number of entries will do, even none, which answers 10. A crash, a hang, a failed
    // expectation and an alert all answer less.
    feedDamaged<std::string>("Damaged recent-documents file", 40, damagedSample<std::string>({sample}),
                             [&](const std::string& text) { EXPECT_GE(readRecentDocuments(mru, text), 10); });
}

// --- The analytics counters and workflows files ----------------------------------------------

TEST(DamagedForms, DamagedAnalyticsFilesLoadOrAreRefused)
{
    const auto counters = Kr::PathInfo::cloudCacheDirectory(true) / "_analytic-counters.json";
    const auto workflows = Kr::PathInfo::cloudCacheDirectory(true) / "_analytic-workflows.json";
    KvTest::restoreFileAfterThisTest(counters.string());
    KvTest::restoreFileAfterThisTest(workflows.string());
    const std::string countersSample = R"({"ExtrudeCommand":{"open":5,"commit":2},"Hole":{"open":1}})";
    // The second workflow has no state, steps or data, so the reader meets a sparse entry next to
    // a full one.
    const std::string workflowsSample =
        R"({"_ver_":2,"keys":[["w.1","v.1"],["z.2"]],"workflows":[{"keys":["w.1"],"type":1,"name":"first",)"
        R"("state":1,"tracked":true,"steps":[{"name":"Upload","status":2},{"name":"Open","status":0}],)"
        R"("data":{"size":12}},{"keys":["z.2"],"type":2,"name":"second"}]})";

    feedDamaged<std::string>(
        "Damaged analytics files", 300,
        [&](Damager& damager) {
            // The letter says which of the two files the text is for. It is added after the
            // damage, so it is always there to be tested, and it shows in the trace which reader
            // failed.
            return damager.oneIn(2) ? "C" + damager.damaged(countersSample) : "W" + damager.damaged(workflowsSample);
        },
        [&](const std::string& input) {
            if (input[0] == 'C') {
                // The file has to be in place before `initialize`. Each round closes with
                // `terminate`, so that the next one can initialize the same manager again with a
                // new file.
                writeFile(counters, input.substr(1));
                Kv::AnalyticItemCountsMgr* manager = Kv::AnalyticItemCountsMgr::get();
                manager->initialize();
                manager->increase(L"ExtrudeCommand", L"open");
                manager->getItem(L"Hole");
                manager->terminate();
            } else {
                writeFile(workflows, input.substr(1));
                auto& tracker = Kv::Analytics::WorkflowTrackManager::get();
                tracker.initialize();
                tracker.keyHistory();
                // Asks with type 1, the type of the first sample workflow, and the key "w", which
                // is only the beginning of its key "w.1". The answer is not judged.
                tracker.getWorkflow(L"w", Kv::Analytics::WorkflowTrackManager::WorkflowType(1));
                tracker.terminate();
            }
        });
}

} // namespace
