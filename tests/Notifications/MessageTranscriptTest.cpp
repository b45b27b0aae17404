/*
 * Checks that messages which end while a transcript is recorded leave a replayable
 * `Messages.Dismiss` line, and that the matching text command dismisses them again. A test posts a
 * message, ends it by dismissing or cancelling, then compares the recorded lines. Whether a line
 * is written depends on recording being on, on the active command that s_active simulates, and on
 * a mark that forces one message. The message queue, the transcript and the log are shared by the
 * process, so a test has to end what it posts.
 */
#include "Foundation/AppLog.h"
#include "Foundation/Text/TextCommandMgr.h"
#include "Foundation/Text/TextCommandParameters.h"
#include "Foundation/Text/Tokenizer.h"
#include "Foundation/Text/Transcript.h"
#include "Notifications/AlertMessage.h"
#include "Notifications/Message.h"
#include "Notifications/MessageManager.h"
#include "Notifications/SessionLinks.h"
#include "Notifications/Transcripting/MessageTranscripter.h"
#include "Notifications/Transcripting/ResponseReceiver.h"
#include "Notifications/Transcripting/TranscriptMessageTrigger.h"

#include "Support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

using Kv::Message;
using Kv::MessageManager;
namespace Links = Kv::MessageSessionLinks;

// What the installed link reports as the active command. SetUp does not set it, so a test that
// changes it must put Other back or the next test starts in the wrong state.
Links::ActiveCommand s_active = Links::ActiveCommand::Other;

class MessageTranscriptTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The lambda reads s_active at each call, so a test can switch the active command midway
        // without installing the links again.
        Links::install({{}, {}, [] { return s_active; }});
        // Tests compare the whole transcript, so no line of an earlier test may be left once
        // recording has started.
        Kr::TranscriptMgr::get().startRecording();
    }
    void TearDown() override { Kr::TranscriptMgr::get().stopRecording(); }

    // Queues a message that offers Yes and No. The tests use the returned pointer no further than
    // the call that ends the message.
    static Message* post(const std::wstring& key, const std::wstring& text = L"Hello")
    {
        auto* m = Message::make(text, key, Message::Severity::Warning, L"", 0, Message::Sensitivity::Default,
                                {L"Yes", L"No"}, nullptr);
        MessageManager::get().addMessage(m);
        return m;
    }
    static std::vector<std::wstring> lines() { return Kr::TranscriptMgr::get().lines(); }
};

// Cancelling is written as a dismissal with an empty quoted response, so one command covers both
// ways to end a message.
TEST_F(MessageTranscriptTest, ADismissalDuringACommandRecordsKeyAndQuotedResponse)
{
    post(L"SaveChanges")->dismiss(L"No");
    post(L"Other")->cancel();
    EXPECT_EQ(lines(),
              (std::vector<std::wstring>{L"Messages.Dismiss SaveChanges \"No\"", L"Messages.Dismiss Other \"\""}));
}

TEST_F(MessageTranscriptTest, DuringTheSessionDefaultCommandOnlyForcedMessagesAreRecordedOnce)
{
    s_active = Links::ActiveCommand::StartedAsSessionDefault;
    post(L"Plain")->dismiss(L"Yes");
    auto* forced = post(L"Forced");
    // The mark has to be set before the message ends, since that is when the line is written.
    Kv::MessageTranscripter::get()->forceTranscriptMessage(forced);
    forced->dismiss(L"Yes");
    // The same key as the marked message, yet no second line: the mark belongs to one message and
    // not to its key.
    post(L"Forced")->dismiss(L"Yes"); // the mark was used up
    s_active = Links::ActiveCommand::Other;
    EXPECT_EQ(lines(), (std::vector<std::wstring>{L"Messages.Dismiss Forced \"Yes\""}));
}

// With None active an unmarked message is not recorded, so a line for B could come only from a
// mark left behind by A. With Other active B would be recorded anyway and the test would prove
// nothing.
TEST_F(MessageTranscriptTest, AForcedMessageEndingWhileNotRecordingLeavesNoMark)
{
    s_active = Links::ActiveCommand::None;
    Kr::TranscriptMgr::get().stopRecording();
    auto* forced = post(L"A");
    Kv::MessageTranscripter::get()->forceTranscriptMessage(forced);
    forced->dismiss(L"Yes");
    Kr::TranscriptMgr::get().startRecording();
    // Likely born at the freed address: it must not count as forced.
    post(L"B")->dismiss(L"Yes");
    s_active = Links::ActiveCommand::Other;
    EXPECT_TRUE(lines().empty());
}

TEST_F(MessageTranscriptTest, AlertsAreNotRecorded)
{
    Kr::Status status;
    status.addError(L"bad");
    Kv::AlertMessage::pushAlert(nullptr, status, Message::Sensitivity::Default);
    // The alert is reached as the front of the queue, which counts on no other message waiting
    // there.
    MessageManager::get().front()->dismiss(L"Ok");
    EXPECT_TRUE(lines().empty());
}

TEST_F(MessageTranscriptTest, KeysAndResponsesThatWouldSplitTheLineReplayExactly)
{
    // The second response holds a whole dismiss command after a line break; unescaped, it would
    // replay as a command of its own.
    const std::vector<std::pair<std::wstring, std::wstring>> cases{
        {L"two words", L"say \"hi\""}, {L"line\nbreak", L"a\nMessages.Dismiss x \"y\""}, {L"back\\slash", L"c:\\d"}};
    for (const auto& [key, response] : cases) {
        Kr::Tokens tokens;
        ASSERT_TRUE(Kr::Tokenizer::get().parse(Kv::TranscriptMessageTrigger::dismissLine(key, response), tokens));
        // Reading starts at token 1, since token 0 is the command's name.
        Kr::TextCommandParameters parameters(tokens, 1);
        ASSERT_EQ(parameters.parameters(), 2u);
        EXPECT_EQ(parameters.parameter(0), key);
        EXPECT_EQ(parameters.parameter(1), response);
    }
    // An empty key is written as nothing at all, which leaves two spaces in a row, while the
    // response keeps its quotes.
    EXPECT_EQ(Kv::TranscriptMessageTrigger::dismissLine(L"", L"Yes"), L"Messages.Dismiss  \"Yes\"");
}

TEST_F(MessageTranscriptTest, AMessageWithoutKeyIsRecordedAfterABugAlert)
{
    KvTest::expectBugAlerts();
    post(L"")->dismiss(L"Yes");
    EXPECT_EQ(lines(), (std::vector<std::wstring>{L"Messages.Dismiss  \"Yes\""}));
    EXPECT_FALSE(Kr::bugAlerts().empty());
}

TEST_F(MessageTranscriptTest, TheDismissCommandFindsTheMessageByKey)
{
    Kr::TranscriptMgr::get().stopRecording();
    auto run = [](const std::wstring& line) { return Kr::TextCommandMgr::get().executeCommand(line); };
    auto one = run(L"Messages.Dismiss Greeting");
    // One parameter is refused for its form, before the lack of such a message matters.
    EXPECT_EQ(one.code(), 1);
    EXPECT_EQ(one.message(), L"Message without key and response found.");
    EXPECT_EQ(run(L"Messages.Dismiss Nobody Yes").message(), L"No message with given key found.");

    post(L"Greeting two");
    // A line is read whole: a response with more after it was not recorded so, and dismisses nothing.
    const auto longer = run(L"Messages.Dismiss \"Greeting two\" \"Yes\" No");
    EXPECT_EQ(longer.code(), 1);
    EXPECT_EQ(longer.message(), L"Unexpected text at the end of the line: No");
    // The refused line must have left the message in the queue, or the next command would have
    // nothing to dismiss.
    EXPECT_EQ(MessageManager::get().count(), 1u);
    const auto done = run(L"Messages.Dismiss \"Greeting two\" \"Yes\"");
    EXPECT_EQ(done.code(), 0);
    // The answer quotes the message's text, not the key it was found by.
    EXPECT_EQ(done.message(), L"Dismissed 'Hello'");
    EXPECT_EQ(MessageManager::get().count(), 0u);
}

TEST_F(MessageTranscriptTest, AReceiverHearsItsMessageEndOnce)
{
    auto* other = post(L"other");
    auto* awaited = post(L"awaited");
    std::vector<Message::Status> heard;
    // The receiver is declared after the vector its callback fills, so it is destroyed first and
    // cannot call into a dead vector.
    Kv::ResponseReceiver receiver(awaited, [&](Message* m) { heard.push_back(m->status()); });
    other->dismiss(L"Yes");
    awaited->cancel();
    post(L"later")->cancel();
    EXPECT_EQ(heard, (std::vector<Message::Status>{Message::Status::Cancelled}));
}

TEST_F(MessageTranscriptTest, AResponseGivenWhileNotRecordingReachesNoTranscriptOrLog)
{
    Kr::TranscriptMgr::get().stopRecording();
    post(L"Password")->dismiss(L"s3cret-Passw0rd");
    // Searching for the start of the response also catches a log line that holds just a part of
    // it.
    for (const auto& line : Kr::AppLogMgr::get().lines())
        EXPECT_EQ(line.text.find(L"s3cret"), std::wstring::npos);
    EXPECT_TRUE(lines().empty());
}

} // namespace
