/*
 * Builds command contexts, gives them arguments and reads these back as values or as typed text of
 * the form type::value. Arguments are keyed by interned names, and the helpers below turn a plain
 * text into its key, an argument into its typed text and a typed text into an owned argument. Some
 * tests insert an argument read from text into a fresh context, as a replay would. Two tests also
 * switch the process-wide transcript recorder and switch it off again, because a context's
 * behaviour depends on it.
 */
#include "CommandFramework/Commands/CommandContext.h"

#include "Foundation/Status.h"
#include "Foundation/Text/Transcript.h"
#include "Support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>

using Kv::CommandContext;

namespace {

// The same text gives the same pointer, so a test can call this again for each access instead of
// keeping the key.
const Kr::UniqueString* name(const char* text)
{
    return Kr::UniqueString::find(text, true);
}

// Passing true puts the type name in front: int::42 instead of 42. The argument must exist,
// because the lookup's result is used at once.
std::wstring typedText(const CommandContext& context, const char* argumentName)
{
    Kr::Status status;
    return context.findArgument(name(argumentName))->serialize(true, status);
}

// Takes ownership of what deserialize hands out, and is null where the text was refused. The
// status is dropped, so a test that needs it calls deserialize itself.
std::unique_ptr<CommandContext::Argument> read(const std::wstring& text)
{
    Kr::Status status;
    return std::unique_ptr<CommandContext::Argument>(CommandContext::Argument::deserialize(text, status));
}

} // namespace

TEST(CommandContextTest, ANewContextHasTheDocumentedDefaultsAndNamesItsAccessPoint)
{
    CommandContext context(CommandContext::eCommandDialog);
    EXPECT_TRUE(context.executeImmediately());
    EXPECT_TRUE(context.postponeToDeferQueue());
    EXPECT_FALSE(context.runBatchMode() || context.noUI() || context.runAPIMode() || context.disableScripting());
    EXPECT_EQ(context.assetSession(), nullptr);
    EXPECT_EQ(context.stackingCategory(), nullptr);
    EXPECT_EQ(context.executionBehavior(), 0u);
    EXPECT_EQ(context.alternateSelectionSetBehavior(), 0u);
    EXPECT_TRUE(context.alternateSelectionSetObjectPaths().empty());
    EXPECT_TRUE(context.argumentMap()->empty());

    // The values 0 and 16 have no name and give an empty text, not an error. One context is set
    // again for each pair, so an earlier name must not linger.
    const std::pair<int, const wchar_t*> names[] = {
        {7, L"CommandDialog"}, {15, L"TimelineContextMenu"}, {0, L""}, {16, L""}, {10, L"Spawned"}};
    for (const auto& [value, text] : names) {
        context.accessPoint(static_cast<CommandContext::ECommandAccessPoint>(value));
        EXPECT_EQ(context.accessPoint(), text) << value;
    }
    EXPECT_EQ(CommandContext::activeContext(CommandContext::eMouseEvent).commandAccessPoint(),
              CommandContext::eMouseEvent);
}

TEST(CommandContextTest, ValuesAreWrittenInTheirTextForm)
{
    CommandContext context(CommandContext::eSpawned);
    context.addArgument(name("i"), 42);
    context.addArgument(name("n"), -7);
    // Doubles are written with up to 17 significant digits, enough for a finite value to read back
    // unchanged: 0.1 becomes 0.10000000000000001, while 2.5 stays short. Zero keeps its sign.
    context.addArgument(name("d1"), 0.1);
    context.addArgument(name("d2"), 2.5);
    context.addArgument(name("d3"), 1e20);
    context.addArgument(name("d4"), -0.0);
    context.addArgument(name("d5"), -INFINITY);
    EXPECT_EQ(typedText(context, "i"), L"int::42");
    EXPECT_EQ(typedText(context, "n"), L"int::-7");
    EXPECT_EQ(typedText(context, "d1"), L"double::0.10000000000000001");
    EXPECT_EQ(typedText(context, "d2"), L"double::2.5");
    EXPECT_EQ(typedText(context, "d3"), L"double::1e+20");
    EXPECT_EQ(typedText(context, "d4"), L"double::-0");
    EXPECT_EQ(typedText(context, "d5"), L"double::-inf");
    Kr::Status status;
    EXPECT_EQ(context.findArgument(name("i"))->serialize(false, status), L"42");

    // An object argument added without an object has no text form, with or without type name.
    context.addArgument(name("o"), static_cast<Kr::SerializableObject*>(nullptr));
    EXPECT_EQ(typedText(context, "o"), L"");
    EXPECT_EQ(context.findArgument(name("o"))->serialize(false, status), L"");
}

TEST(CommandContextTest, ATextWithQuotesBlanksAndLineBreaksComesBackExactly)
{
    CommandContext context(CommandContext::eSpawned);
    const std::wstring original = L"say \"hi\"\nnow";
    context.addArgument(name("t"), original, nullptr);
    const std::wstring text = typedText(context, "t");
    // The type name, the separator and the opening quote fill indexes 0 to 8, so the search starts
    // behind that quote. The next quote must be the last character, which means those around hi
    // were written in another form.
    EXPECT_EQ(text.find(L'"', 9), text.size() - 1) << "only the enclosing quotes remain: " << text;
    EXPECT_EQ(text.find(L'\n'), std::wstring::npos);
    auto back = read(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->type(), CommandContext::eString);
    EXPECT_EQ(back->text(), original);
}

TEST(CommandContextTest, ReadingChecksEachValueText)
{
    // The int cases sit on both limits of 32 bits and one past the upper limit. Blanks, trailing
    // characters, a lone sign and an empty number are refused, but an empty string is a value.
    // Type names are matched with their case, so Int is unknown.
    const std::pair<const wchar_t*, bool> cases[] = {
        {L"int::2147483647", true},  {L"int::-2147483648", true}, {L"int::+5", true},
        {L"int::2147483648", false}, {L"int::", false},           {L"int::+", false},
        {L"int:: 5", false},         {L"int::5x", false},         {L"double::1e5", true},
        {L"double::-INF", true},     {L"double::nan(abc)", true}, {L"double::1e", false},
        {L"double::", false},        {L"double::0x10", false},    {L"pointer::18446744073709551615", true},
        {L"pointer::-1", true},      {L"pointer::1.5", false},    {L"string::", true},
        {L"no separator", false},    {L"Int::5", false},
    };
    for (const auto& [text, reads] : cases)
        EXPECT_EQ(static_cast<bool>(read(text)), reads) << std::wstring(text);

    auto plus = read(L"int::+5");
    EXPECT_EQ(plus->text(), L"+5");
    // The text is split at the first separator, so a later one belongs to the value.
    EXPECT_EQ(read(L"string::a::b")->text(), L"a::b");
}

TEST(CommandContextTest, ACloudItemOfATranscriptResolvesToItsLineageAndADamagedOneIsRefused)
{
    CommandContext context(CommandContext::eMenuBar);
    Kr::Status status;
    context.addArgument(CommandContext::pathArgumentName(), std::wstring(L"$(CLOUD)/2/urn:lineage:b"), &status);
    EXPECT_TRUE(status.isOk());
    EXPECT_EQ(context.argumentAsString(CommandContext::pathArgumentName()), L"urn:lineage:b");

    // Behind the cloud mark, a missing lineage or type is an error, never a file of the current folder.
    for (const wchar_t* damaged : {L"$(CLOUD)/", L"$(CLOUD)/2/", L"$(CLOUD)//urn:lineage:b", L"$(CLOUD)/two/urn:x"}) {
        // The four texts lack, in turn, both parts, the lineage, the type, and a type that is a
        // number.
        SCOPED_TRACE(std::wstring(damaged));
        CommandContext replayed(CommandContext::eMenuBar);
        Kr::Status refused;
        replayed.addArgument(CommandContext::path1ArgumentName(), std::wstring(damaged), &refused);
        EXPECT_FALSE(refused.isOk());
        EXPECT_EQ(replayed.argumentAsString(CommandContext::path1ArgumentName()), L"");

        Kr::Status readStatus;
        std::unique_ptr<CommandContext::Argument> read(
            CommandContext::Argument::deserialize(L"path::" + std::wstring(damaged), readStatus));
        ASSERT_TRUE(read);
        // Unlike a malformed number, a damaged path still yields an argument, with an empty text.
        // The failure shows in the status, and a null check misses it.
        EXPECT_FALSE(readStatus.isOk());
        EXPECT_EQ(read->text(), L"");
    }
}

TEST(CommandContextTest, GeneralArgumentsReadBackUnderTheirContextNames)
{
    auto paths = read(L"GP-objpath::\"a+b\"");
    ASSERT_TRUE(paths);
    EXPECT_TRUE(paths->generalArgument());
    EXPECT_EQ(paths->text(), L"a+b");
    EXPECT_EQ(paths->generalArgumentTypeName(), CommandContext::objectPathArgumentName());
    EXPECT_EQ(read(L"GP-objpath::a+b")->text(), L"a+b");
    // The type name in the text differs from the name the argument has in a context. This gives
    // the latter, and null for an ordinary type such as int.
    EXPECT_EQ(read(L"GP-executingBehavior::68")->generalArgumentTypeName(),
              CommandContext::executionBehaviorArgumentName());
    EXPECT_EQ(read(L"int::1")->generalArgumentTypeName(), nullptr);
}

TEST(CommandContextTest, TypedReadsWriteOnlyAValueOfTheAskedType)
{
    CommandContext context(CommandContext::eSpawned);
    context.addArgument(name("text"), std::wstring(L"12"), nullptr);
    context.addArgument(name("whole"), 3);

    int asInt = -1;
    EXPECT_FALSE(context.argument(name("text"), CommandContext::eInt, &asInt));
    EXPECT_EQ(asInt, -1);
    double asDouble = 0;
    // An int widens to a double but is not turned into a string; a string may also be read as a
    // path.
    EXPECT_TRUE(context.argument(name("whole"), CommandContext::eDouble, &asDouble));
    EXPECT_EQ(asDouble, 3.0);
    std::wstring asText;
    EXPECT_FALSE(context.argument(name("whole"), CommandContext::eString, &asText));
    EXPECT_TRUE(context.argument(name("text"), CommandContext::ePath, &asText));
    EXPECT_EQ(asText, L"12");
    EXPECT_FALSE(context.argument(name("missing"), CommandContext::eInt, &asInt));

    // An existing argument keeps its type.
    context.addArgument(name("text"), 5);
    EXPECT_EQ(context.findArgument(name("text"))->type(), CommandContext::eString);
    // The int 5 was converted to text, and the old value 12 is gone.
    EXPECT_EQ(context.argumentAsString(name("text")), L"5");
}

TEST(CommandContextTest, PointersReadBackWhicheverWayTheyWereWrittenButNeverFromText)
{
    int target = 0;
    CommandContext context(CommandContext::eSpawned);
    context.addArgument(name("decimal"), static_cast<void*>(&target));
    context.addVoidPointerArgument(name("stream"), &target);
    for (const char* which : {"decimal", "stream"}) {
        void* out = nullptr;
        EXPECT_TRUE(context.argument(name(which), CommandContext::ePointer, &out)) << which;
        EXPECT_EQ(out, &target) << which;
        EXPECT_EQ(context.argumentAsPointer(name(which)), &target) << which;
    }

    CommandContext replayed(CommandContext::eSpawned);
    // The address travels as text here, as in a transcript, and is refused on reading: an address
    // written by another run means nothing in this one.
    replayed.insertArgument(name("p"), read(typedText(context, "decimal")));
    void* out = &target;
    EXPECT_FALSE(replayed.argument(name("p"), CommandContext::ePointer, &out));
    EXPECT_EQ(out, &target);
    EXPECT_EQ(replayed.argumentAsPointer(name("p")), nullptr);
}

TEST(CommandContextTest, AddingAPointerUnderAnExistingNameRaisesABugAlertAndKeepsTheArgument)
{
    KvTest::expectBugAlerts();
    int target = 0;
    CommandContext context(CommandContext::eSpawned);
    context.addArgument(name("p"), 7);
    // An int added under a used name replaces the value, but a pointer does not: the 7 stays.
    context.addArgument(name("p"), static_cast<void*>(&target));
    EXPECT_EQ(context.argumentAsString(name("p")), L"7");
}

TEST(CommandContextTest, CopiesOwnTheirArgumentsAndSelfAssignmentChangesNothing)
{
    CommandContext source(CommandContext::eMenuBar);
    source.addArgument(name("a"), std::wstring(L"one"), nullptr);
    source.addArgument(name("b"), 2);

    CommandContext copy(source);
    copy.addArgument(name("a"), std::wstring(L"changed"), nullptr);
    EXPECT_EQ(source.argumentAsString(name("a")), L"one");

    CommandContext target(CommandContext::eHotKey);
    target.addArgument(name("b"), 9);
    target.addArgument(name("c"), 3);
    // Assignment replaces the whole map instead of merging: b goes from 9 to 2, a arrives and c is
    // dropped. The access point is taken over as well.
    target = source;
    EXPECT_EQ(target.argumentMap()->size(), 2u);
    EXPECT_EQ(target.argumentAsString(name("b")), L"2");
    EXPECT_FALSE(target.hasArgument(name("c")));
    EXPECT_EQ(target.commandAccessPoint(), CommandContext::eMenuBar);

    // Assigning through a reference avoids a compiler warning about self-assignment. An assignment
    // that cleared its target before copying would lose a here.
    CommandContext& alias = target;
    target = alias;
    EXPECT_EQ(target.argumentAsString(name("a")), L"one");
    EXPECT_FALSE(target.removeArgument(name("absent")));
}

TEST(CommandContextTest, BehavioursFromArgumentsAndTheirRecording)
{
    CommandContext context(CommandContext::eSpawned);
    context.executionBehavior(CommandContext::eBehaviorChained);
    EXPECT_FALSE(context.hasArgument(CommandContext::executionBehaviorArgumentName()));
    EXPECT_EQ(context.executionBehavior(), CommandContext::eBehaviorChained);

    // While the recorder runs, the setter adds an argument besides keeping the value. The
    // recording is ended before the checks so that it does not reach other contexts.
    Kr::TranscriptMgr::get().startRecording();
    CommandContext recorded(CommandContext::eSpawned);
    recorded.executionBehavior(CommandContext::eBehaviorChained);
    Kr::TranscriptMgr::get().stopRecording();
    // The plain read gives nothing for this general argument, although its typed text holds the
    // value 4.
    EXPECT_EQ(recorded.argumentAsString(CommandContext::executionBehaviorArgumentName()), L"");
    EXPECT_EQ(typedText(recorded, "ExecutingBehavior"), L"GP-executingBehavior::4");

    // A replayed behaviour wins over a later setter.
    CommandContext replayed(CommandContext::eSpawned);
    replayed.insertArgument(CommandContext::executionBehaviorArgumentName(), read(L"GP-executingBehavior::68"));
    replayed.executionBehavior(CommandContext::eBehaviorNesting);
    EXPECT_EQ(replayed.executionBehavior(), 68u);

    CommandContext selection(CommandContext::eSpawned);
    selection.insertArgument(CommandContext::alternateSelectionSetBehaviorArgumentName(),
                             read(L"GP-altselbehavior::4"));
    EXPECT_EQ(selection.alternateSelectionSetBehavior(), CommandContext::ePushSelectionSet);
    // Here the setter wins over the inserted argument, the reverse of the execution behaviour
    // above.
    selection.alternateSelectionSetBehavior(CommandContext::eClearSelectionSet);
    EXPECT_EQ(selection.alternateSelectionSetBehavior(), CommandContext::eClearSelectionSet);
}

TEST(CommandContextTest, ScriptableFollowsBehaviourAccessPointAndKeyRecording)
{
    const auto scriptable = [](CommandContext::ECommandAccessPoint point, std::uint32_t behavior) {
        CommandContext context(point);
        context.executionBehavior(static_cast<CommandContext::ECommandExecutionBehavior>(behavior));
        return context.scriptable();
    };
    EXPECT_TRUE(scriptable(CommandContext::eMenuBar, 0));
    EXPECT_FALSE(scriptable(CommandContext::eMenuBar, 8));
    EXPECT_FALSE(scriptable(CommandContext::eMenuBar, 68));
    EXPECT_FALSE(scriptable(CommandContext::eSessionDefault, 0));
    CommandContext disabled(CommandContext::eMenuBar);
    disabled.setDisableScriptingValue(true);
    EXPECT_FALSE(disabled.scriptable());

    // A hot key's command is not scriptable while key events are recorded. The flag is
    // process-wide, so it must be off again for later tests.
    Kr::TranscriptMgr::get().recordKeyEvent(true);
    EXPECT_FALSE(scriptable(CommandContext::eHotKey, 0));
    Kr::TranscriptMgr::get().recordKeyEvent(false);
    EXPECT_TRUE(scriptable(CommandContext::eHotKey, 0));
}

TEST(CommandContextTest, ArgumentsFromAFlatJsonObject)
{
    CommandContext context(CommandContext::eSpawned);
    // Numbers become int or double by how they are written. A boolean and an array become text,
    // the array without its blanks. A null member adds no argument at all.
    context.argumentsFromJSON(R"({"a": 3, "b": 2.5, "c": "x y", "d": true, "e": [1, 2], "f": null})");
    EXPECT_EQ(context.findArgument(name("a"))->type(), CommandContext::eInt);
    EXPECT_EQ(context.argumentAsString(name("a")), L"3");
    EXPECT_EQ(context.findArgument(name("b"))->type(), CommandContext::eDouble);
    EXPECT_EQ(context.argumentAsString(name("c")), L"x y");
    EXPECT_EQ(context.argumentAsString(name("d")), L"true");
    EXPECT_EQ(context.argumentAsString(name("e")), L"[1,2]");
    EXPECT_FALSE(context.hasArgument(name("f")));
}
