/*
 * Pushes statuses as alerts for a session and checks how they are grouped, listed, counted, turned
 * back into a status, popped and cleared; the last tests cover check option messages and the
 * handlers of a package. A push without separation posts one live message that holds the remaining
 * codes as a batch, so the manager's count and a session's number of alerts differ. Manager, event
 * source and transcript manager belong to the process, and exact counts such as 1 need a manager
 * that starts empty. Several tests leave alerts live and rely on the restore in MessageTest.cpp,
 * which cancels leftovers after each test.
 */
#include "Notifications/AlertMessage.h"
#include "Foundation/Status.h"
#include "Foundation/Text/Transcript.h"
#include "Notifications/CheckOptionMessage.h"
#include "Notifications/MessageEvent.h"
#include "Notifications/MessageManager.h"
#include "Notifications/MessagePackage.h"
#include "Sessions/AssetSession.h"
#include "Sessions/SessionMgr.h"

#include "Model/Documents/Document.h"

#include <gtest/gtest.h>

namespace {

using Kv::AlertMessage;
using Kv::Message;
using Kv::MessageManager;

// Serves as an identity that alerts are filed under. No session object lives at this address, so a
// test that reads a session's own members must create a real one, as the test of the enabled flag
// does.
Kv::AssetSession* const session = reinterpret_cast<Kv::AssetSession*>(0x1000);

// The messages are numbered from zero: errors(3) carries e0, e1 and e2, so a test can tell by the
// text which code became which alert. With a count of 0 no code is added.
Kr::Status errors(int count)
{
    Kr::Status status;
    for (int i = 0; i < count; ++i)
        status.addError(L"e" + std::to_wstring(i));
    return status;
}

// Counts dismissed events for as long as it lives, whichever message they concern. Since a batch
// shares the event of its holder, the count follows posted messages and not alerts.
struct DismissCounter : Kv::MessageEventSite {
    DismissCounter() { Kv::MessageEventSource::get().subscribe(this); }
    ~DismissCounter() override { Kv::MessageEventSource::get().unsubscribe(this); }
    void messageDismissed(Kv::MessageEvent*) override { ++count; }
    int count = 0;
};

// Three codes pushed together give one live message and three alerts; the same three pushed as
// Separate give three live messages.
TEST(AlertMessageTest, OneStatusPostsOneHolderUnlessEachCodeMustStandAlone)
{
    AlertMessage::pushAlert(session, errors(3), Message::Sensitivity::Default);
    EXPECT_EQ(MessageManager::get().count(), 1u);
    EXPECT_EQ(AlertMessage::numberOfAlerts(session), 3u);
    EXPECT_TRUE(AlertMessage::isInErrorState(session));
    Kr::Status out;
    // The codes come out flat, batch included: one holder yields 3 top-level codes. The holder
    // stays live after this call, which the count of 4 below depends on.
    AlertMessage::alertsToStatus(session, out, false);
    EXPECT_EQ(out.getTopLevelStatusCodes().size(), 3u);

    AlertMessage::pushAlert(session, errors(3), Message::Sensitivity::Separate);
    // 1 holder from the first push plus 3 messages that stand alone.
    EXPECT_EQ(MessageManager::get().count(), 4u);
    // Alerts are counted per session, so those pushed above do not show up under the null session.
    EXPECT_EQ(AlertMessage::numberOfAlerts(nullptr), 0u);
}

// Posted alerts come newest first, but the batches follow with the oldest holder's first. With the
// names used below the list is a2, a1, b1, b2, b3.
TEST(AlertMessageTest, AListOrdersPostedAlertsNewestFirstThenTheBatches)
{
    AlertMessage::pushAlert(session, errors(3), Message::Sensitivity::Default); // a1 holds b1, b2
    AlertMessage::pushAlert(session, errors(2), Message::Sensitivity::Default); // a2 holds b3
    const auto list = AlertMessage::getMessageList(session);
    ASSERT_EQ(list.size(), 5u);
    const auto live = MessageManager::get().messages();
    // The manager lists its messages oldest first, the reverse of the alert list. The casts hold
    // because only alerts have been posted here.
    auto* a1 = static_cast<AlertMessage*>(live.front());
    auto* a2 = static_cast<AlertMessage*>(live.back());
    std::vector<AlertMessage*> expected{a2, a1};
    for (auto* b : a1->getBatchList())
        expected.push_back(b);
    for (auto* b : a2->getBatchList())
        expected.push_back(b);
    EXPECT_EQ(std::vector<AlertMessage*>(list.begin(), list.end()), expected);
}

TEST(AlertMessageTest, WarningsAreNotErrorsAndOkOrReportedStatusesPushNothing)
{
    Kr::Status warning;
    warning.addWarning(L"w");
    AlertMessage::pushAlert(session, warning, Message::Sensitivity::Default);
    EXPECT_EQ(AlertMessage::getMessageList(session).front()->severity(), Message::Severity::Warning);
    EXPECT_FALSE(AlertMessage::isInErrorState(session));

    auto reported = errors(1);
    // A status already marked as reported is not shown again, even though it holds an error.
    reported.reported(true);
    AlertMessage::pushAlert(session, reported, Message::Sensitivity::Default);
    AlertMessage::pushAlert(session, Kr::Status(), Message::Sensitivity::Default);
    // The one alert is the warning; neither the reported error nor the empty status added to it.
    EXPECT_EQ(AlertMessage::numberOfAlerts(session), 1u);
}

TEST(AlertMessageTest, ClearingDeletesEveryAlertUnlessAReplayValidatesThem)
{
    AlertMessage::pushAlert(session, errors(2), Message::Sensitivity::Default);
    AlertMessage::pushAlert(session, errors(3), Message::Sensitivity::Default);

    // While this flag is up, clearing leaves the alerts in place: 2 + 3 = 5 remain, and converting
    // them to a status yields no codes.
    Kr::TranscriptMgr::get().willValidateUIAlerts(true);
    AlertMessage::clearAllAlerts(session);
    EXPECT_EQ(AlertMessage::numberOfAlerts(session), 5u);
    Kr::Status out;
    AlertMessage::alertsToStatus(session, out, true);
    EXPECT_TRUE(out.getTopLevelStatusCodes().empty());
    // The flag is process-wide and has to be lowered here, or the clear below would again delete
    // nothing.
    Kr::TranscriptMgr::get().willValidateUIAlerts(false);

    // Subscribed only now, so that it counts the effect of the second clear alone.
    DismissCounter dismissed;
    AlertMessage::clearAllAlerts(session);
    // Two holders are dismissed for five alerts; the three batched ones go without an event of
    // their own.
    EXPECT_EQ(dismissed.count, 2);
    EXPECT_EQ(AlertMessage::numberOfAlerts(session), 0u);
}

// The clear has to cope with alerts that disappear while it is working through them, since ending
// the first one ends the second from within its removal.
TEST(AlertMessageTest, ClearingSurvivesAListenerThatEndsAnotherAlert)
{
    // Separate is needed to get two live messages; by default both codes would share one and the
    // listener would find no other to cancel.
    AlertMessage::pushAlert(session, errors(2), Message::Sensitivity::Separate);
    ASSERT_EQ(MessageManager::get().count(), 2u);
    // A companion that, on the end of one alert, cancels every other alert of the session.
    int removed = 0;
    // The address of the counter is the subscription's key. The lambda refers to this local, so it
    // must be unsubscribed before the test returns.
    MessageManager::get().messageRemovedNotification->subscribe(&removed, [&removed](Message* gone) {
        ++removed;
        for (Message* other : MessageManager::get().messages())
            if (other != gone)
                other->cancel();
    });
    AlertMessage::clearAllAlerts(session);
    MessageManager::get().messageRemovedNotification->unsubscribe(&removed);
    // One announcement per alert, although the second is removed inside the announcement of the
    // first.
    EXPECT_EQ(removed, 2);
    EXPECT_EQ(AlertMessage::numberOfAlerts(session), 0u);
}

// The warning is pushed first and the error second, so the text e0 of the survivor shows that the
// older one went.
TEST(AlertMessageTest, PopCancelsTheOldestPostedAlert)
{
    Kr::Status one;
    one.addWarning(L"first");
    AlertMessage::pushAlert(session, one, Message::Sensitivity::Default);
    AlertMessage::pushAlert(session, errors(1), Message::Sensitivity::Default);
    AlertMessage::popAlert(session);
    const auto left = AlertMessage::getMessageList(session);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left.front()->statusCode().message(), L"e0");
}

TEST(AlertMessageTest, EnabledSwitchesTheSessionsFlagAndTheNullSessionsForNone)
{
    auto* document = Kr::DocumentMgr::get().createDocument(L"Alerts");
    // The flag is stored in the session itself, so the made-up address will not do here.
    auto* design = Kv::SessionMgr::assetSession(document->createAsset(L"Design", "TalvexAssetType"));
    ASSERT_NE(design, nullptr);

    // Remembered rather than assumed, because the null session outlives this test and its value
    // may be either.
    const bool noSession = AlertMessage::enabled(nullptr);
    AlertMessage::enabled(design, true);
    EXPECT_TRUE(design->enableAlerts());
    AlertMessage::enabled(design, false);
    EXPECT_FALSE(AlertMessage::enabled(design));
    EXPECT_FALSE(design->enableAlerts());
    EXPECT_EQ(AlertMessage::enabled(nullptr), noSession);

    // A null argument reaches the shared null session: its flag flips while the flag of the design
    // stays false.
    AlertMessage::enabled(nullptr, !noSession);
    EXPECT_EQ(Kv::NullAssetSession::get().enableAlerts(), !noSession);
    EXPECT_FALSE(design->enableAlerts());
    // Comes after the last use of the design, whose document is closed here.
    Kr::DocumentMgr::get().closeAll();
}

TEST(CheckOptionMessageTest, PostedValuesArriveAsChangesAndEqualValuesAreQuiet)
{
    // Doubles as the key of both subscriptions and as the counter of changes.
    int state = 0;
    Kv::CheckOptionMessage* posted = nullptr;
    // The posted message is picked up from the manager's announcement. The cast requires that
    // nothing but a check option message is posted while this is subscribed.
    MessageManager::get().messageAddedNotification->subscribe(
        &state, [&](Message* m) { posted = static_cast<Kv::CheckOptionMessage*>(m); });
    Kv::CompanionClassFactoryForCheckOptionMessage::get(); // the class has a factory of its own
    Kv::CheckOptionMessage::postCheckOptionMessage(L"Text", L"Don't ask again", true, Message::Severity::Information,
                                                   Message::Sensitivity::Default, 1, {L"Ok"}, 0, L"Title");
    MessageManager::get().messageAddedNotification->unsubscribe(&state);
    ASSERT_NE(posted, nullptr);
    EXPECT_TRUE(posted->checkOptionState());
    EXPECT_EQ(posted->checkOptionText(), L"Don't ask again");
    // The class answers with the interface of its base, not with one of its own.
    EXPECT_EQ(posted->getInterfaceId()->name(), "Kv::Message");

    posted->checkOptionStateNotification->subscribe(&state, [&] { ++state; });
    // It was posted as true, so setting true again is no change; false below is the first one.
    posted->checkOptionState(true);
    EXPECT_EQ(state, 0);
    posted->checkOptionState(false);
    EXPECT_EQ(state, 1);
}

// The handler runs only for a message that is no longer open and whose response is among the
// allowed ones. In the other cases handle answers true by itself, which differs from the false of
// this handler.
TEST(MessagePackageTest, HandleHandsOverTheIndexOfAnAllowedResponseOnly)
{
    std::vector<int> calls;
    Kv::MessagePackage package(nullptr, Kv::MessagePackage::ResponseHandler([&](int i) {
                                   calls.push_back(i);
                                   return false;
                               }));
    // Never posted, so the test owns it and deletes it at the end.
    auto* message = Message::make(L"t", L"k", Message::Severity::None, L"", 0, Message::Sensitivity::Default,
                                  {L"Yes", L"No"}, nullptr);
    EXPECT_TRUE(package.handle(message, nullptr)); // still open
    message->dismiss(L"No");                       // not live: only its status changes
    EXPECT_FALSE(package.handle(message, nullptr));
    // The status stays dismissed, but this text is not in the list, so there is no index to pass
    // on.
    message->response(L"Maybe");
    EXPECT_TRUE(package.handle(message, nullptr));
    // Of three calls to handle only the second got through, with No at index 1 of Yes, No.
    EXPECT_EQ(calls, (std::vector<int>{1}));
    delete message;
}

TEST(MessagePackageTest, DefaultUsesTheResponseHandlerOrAnswersTrueWithoutOne)
{
    auto* message = Message::make(nullptr);
    message->defaultResponseIndex(2);
    int seen = -1;
    Kv::MessagePackage withResponse(message, Kv::MessagePackage::ResponseHandler([&](int i) {
                                        seen = i;
                                        return false;
                                    }));
    // The default index 2 goes to the handler, and the handler's own false comes back.
    EXPECT_FALSE(withResponse.doDefault());
    EXPECT_EQ(seen, 2);

    bool called = false;
    Kv::MessagePackage withContext(
        Message::make(nullptr),
        Kv::MessagePackage::ContextHandler([&](int, Kv::CommandContext*) { return called = true; }));
    // A context handler is not run by default handling, so the true comes from the package; the
    // flag checked next would otherwise be set.
    EXPECT_TRUE(withContext.doDefault());
    EXPECT_FALSE(called);
    // Releasing hands the message to the caller, who must delete it, and leaves the package with
    // null.
    delete withContext.releaseMessage();
    EXPECT_EQ(withContext.message(), nullptr);
}

} // namespace
