#include "Notifications/Message.h"
#include "Foundation/Data/Uuid.h"
#include "Notifications/AlertMessage.h"
#include "Notifications/CheckOptionMessage.h"
#include "Notifications/MessageEvent.h"
#include "Notifications/MessageManager.h"
#include "Support/GoingWithItsNotifier.h"
#include "Support/InstanceBodies.h"
#include "Support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <list>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

using Kv::Message;
using Kv::MessageManager;

bool holds(const std::list<Message*>& messages, const Message* message)
{
    return std::find(messages.begin(), messages.end(), message) != messages.end();
}

// The manager is the process's: each test of the program ends the messages that it left live (an
// ending one may end others with it).
const KvTest::RestoredAfterEachTest liveMessages{[] {
    return [before = MessageManager::get().messages()] {
        for (Message* message : MessageManager::get().messages())
            if (!holds(before, message) && holds(MessageManager::get().messages(), message))
                message->cancel();
    };
}};

/// Records every message event in one log, with what the handlers saw.
class RecordingSite : public Kv::MessageEventSite {
public:
    RecordingSite() { Kv::MessageEventSource::get().subscribe(this); }
    ~RecordingSite() override { Kv::MessageEventSource::get().unsubscribe(this); }

    void messageCreated(Kv::MessageEvent* event) override { log.push_back(L"created " + event->message()->text()); }
    void messageDismissed(Kv::MessageEvent* event) override
    {
        const auto* m = event->message();
        log.push_back(L"dismissed " + m->text() + L" " + std::to_wstring(static_cast<int>(m->status())) + L" "
                      + m->response());
    }

    std::vector<std::wstring> log;
};

Message* post(const std::wstring& text, const std::wstring& key = L"Key")
{
    auto* message = Message::make(text, key, Message::Severity::Warning, L"Title", 2, Message::Sensitivity::Default,
                                  {L"Yes", L"No"}, nullptr);
    MessageManager::get().addMessage(message);
    return message;
}

int counter(const std::shared_ptr<Kv::Notification<>>& notification, int& count)
{
    notification->subscribe(&count, [&count] { ++count; });
    return count;
}

TEST(MessageTest, MakeTakesTextKeyTitleInOrderAndClampsImportance)
{
    auto* message = Message::make(L"Text", L"Key", Message::Severity::Error, L"Title", 9,
                                  Message::Sensitivity::Separate, {L"Ok"}, nullptr);
    EXPECT_EQ(message->text(), L"Text");
    EXPECT_EQ(message->key(), L"Key");
    EXPECT_EQ(message->title(), L"Title");
    EXPECT_EQ(message->importance(), Message::MaxImportance);
    EXPECT_EQ(message->defaultResponseIndex(), -1);
    EXPECT_EQ(message->status(), Message::Status::Open);
    EXPECT_TRUE(message->visible());
    EXPECT_TRUE(message->isSameOrDerivedFrom(Kr::UniqueString::find("Kv::Message")));
    EXPECT_EQ(message->queryInterface(nullptr), nullptr);
    delete message;
}

TEST(MessageTest, SettersNotifyOnChangeExceptImportanceAndResponsesWhichFollowTheirOwnRule)
{
    auto* message = Message::make(nullptr);
    int text = 0, importance = 0, responses = 0;
    counter(message->textNotification, text);
    counter(message->importanceNotification, importance);
    counter(message->allowedResponsesNotification, responses);

    message->text(L"a");
    message->text(L"a");
    EXPECT_EQ(text, 1);

    message->importance(-3);
    EXPECT_EQ(message->importance(), 0);
    message->importance(4);
    message->importance(7); // compared before clamping: stores 4 again and notifies
    EXPECT_EQ(message->importance(), 4);
    EXPECT_EQ(importance, 3);

    message->allowedResponses({L"x"});
    message->allowedResponses({L"x"});
    EXPECT_EQ(responses, 2);
    delete message;
}

TEST(MessageTest, DismissingALiveMessageAnnouncesInOrderThenDeletesIt)
{
    RecordingSite site;
    auto* message = post(L"Hello");
    const auto id = message->uniqueId();
    std::vector<std::wstring> order;
    message->responseNotification->subscribe(&order, [&] { order.push_back(L"response"); });
    message->statusNotification->subscribe(&order, [&] { order.push_back(L"status"); });
    MessageManager::get().messageRemovedNotification->subscribe(&order, [&](Message*) { order.push_back(L"removed"); });
    const auto before = MessageManager::get().count();

    message->dismiss(L"No");

    EXPECT_EQ(order, (std::vector<std::wstring>{L"response", L"status", L"removed"}));
    EXPECT_EQ(site.log, (std::vector<std::wstring>{L"created Hello", L"dismissed Hello 1 No"}));
    EXPECT_EQ(MessageManager::get().count(), before - 1);
    EXPECT_EQ(MessageManager::get().findMessageById(id), nullptr);
    MessageManager::get().messageRemovedNotification->unsubscribe(&order);
}

TEST(MessageTest, CancellingAMessageThatWasNeverPostedOnlyChangesItsStatus)
{
    RecordingSite site;
    auto* message = Message::make(nullptr);
    message->cancel();
    EXPECT_EQ(message->status(), Message::Status::Cancelled);
    EXPECT_TRUE(site.log.empty());
    delete message;
}

// A companion that reads its message as it goes with it finds it whole, and one that then deletes
// it frees it once: whether its creator deletes it unposted or the manager lets it go once dismissed.
KV_TEST_IN_AN_INSTANCE(MessageTest, ACompanionThatReadsAndDeletesItsMessageAsItGoesFindsItWholeAndFreesItOnce)
{
    using GoingWithItsMessage = KvTest::GoingWithItsNotifier<Message>;
    GoingWithItsMessage::addForThisTest();
    const std::pair<const char*, std::function<void(Message*)>> roads[] = {
        {"deleted by its creator", [](Message* message) { delete message; }},
        {"dismissed once posted",
         [](Message* message) {
             MessageManager::get().addMessage(message);
             message->dismiss(L"Yes");
         }},
    };
    for (const auto& [road, go] : roads) {
        SCOPED_TRACE(road);
        auto* message = Message::make(L"Going", L"GoingKey", Message::Severity::Warning, L"Title", 2,
                                      Message::Sensitivity::Default, {L"Yes"}, nullptr);
        ASSERT_NE(message, nullptr);
        std::wstring key;
        bool deleted = false;
        GoingWithItsMessage::asItGoes = [message, &key, &deleted] {
            key = message->key();
            delete message;
            deleted = true;
        };
        go(message);
        EXPECT_TRUE(deleted) << "the road was reached";
        EXPECT_EQ(key, L"GoingKey");
    }
}

TEST(MessageTest, SearchesFindTheOldestMatchAndNothingInAnEmptyManager)
{
    auto& manager = MessageManager::get();
    EXPECT_EQ(manager.front(), nullptr);
    EXPECT_EQ(manager.findMessageByKey(L"Same"), nullptr);

    auto* older = post(L"older", L"Same");
    auto* newer = post(L"newer", L"Same");
    EXPECT_EQ(manager.front(), older);
    EXPECT_EQ(manager.findMessageByKey(L"Same"), older);
    EXPECT_EQ(manager.findMessageByKey(L"same"), nullptr);
    EXPECT_EQ(manager.findMessageById(newer->uniqueId()), newer);
    EXPECT_EQ(manager.findMessageById(Kr::UuidGenerator::generateRandomUuid()), nullptr);
}

TEST(MessageTest, ANullMessageIsIgnored)
{
    RecordingSite site;
    int added = 0;
    MessageManager::get().messageAddedNotification->subscribe(&added, [&](Message*) { ++added; });
    MessageManager::get().addMessage(nullptr);
    EXPECT_EQ(MessageManager::get().count(), 0u);
    EXPECT_EQ(added, 0);
    EXPECT_TRUE(site.log.empty());
    MessageManager::get().messageAddedNotification->unsubscribe(&added);
}

TEST(MessageTest, AMessageAnsweredByAnAddedSubscriberFiresNoCreatedEvent)
{
    RecordingSite site;
    // A modal prompt answers the message while it is being posted.
    MessageManager::get().messageAddedNotification->subscribe(&site, [](Message* m) { m->dismiss(L"Yes"); });
    post(L"Prompt");
    MessageManager::get().messageAddedNotification->unsubscribe(&site);

    EXPECT_EQ(site.log, (std::vector<std::wstring>{L"dismissed Prompt 1 Yes"}));
    EXPECT_EQ(MessageManager::get().count(), 0u);
}

TEST(MessageTest, NestedBatchScopesRaiseAndLowerTheFlagOnce)
{
    std::vector<bool> seen;
    MessageManager::get().batchModeNotification->subscribe(&seen, [&](bool value) { seen.push_back(value); });
    {
        Kv::MessageBatchScope outer;
        Kv::MessageBatchScope inner;
        EXPECT_TRUE(MessageManager::get().batchMode());
    }
    EXPECT_FALSE(MessageManager::get().batchMode());
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
    MessageManager::get().batchModeNotification->unsubscribe(&seen);
}

} // namespace

namespace {

/// Makes a message of KIND with MAKE, and a companion of that kind, which finds the class of the
/// message as it goes with it, as its creator deletes it: its kind, while it is whole.
template <class Kind, class Make>
void expectTheKindStandsAsItsCompanionGoes(Make make)
{
    KvTest::expectOfItsKindAsItsCompanionGoes<Kind>(make, [](Kind* message) { delete message; });
}

} // namespace

// A companion of a kind of message that reads the message as it goes with it finds it whole: still of
// its kind.
KV_TEST_IN_AN_INSTANCE(MessageTest, ACompanionOfAKindOfMessageFindsItOfItsKindAsItGoes)
{
    expectTheKindStandsAsItsCompanionGoes<Kv::AlertMessage>(
        [] { return Kv::AlertMessage::make(nullptr, Message::Sensitivity::Default); });
    expectTheKindStandsAsItsCompanionGoes<Kv::CheckOptionMessage>([] { return Kv::CheckOptionMessage::make(); });
}

namespace {

// A client's kind of message, which its protected constructor allows, held in place (a local or a
// member) by its public destructor: it is destroyed without being freed.
class ClientsMessageHeldInPlace final : public Message {
public:
    ClientsMessageHeldInPlace()
        : Message(nullptr)
    {
        key(L"HeldInPlace");
        made = postCreation();
    }
    bool made = false;
};

} // namespace

// A companion of a client's message held in place reads it as it goes: it finds it whole, since
// `~Message` lets its companions go before it deletes the implementation.
KV_TEST_IN_AN_INSTANCE(MessageTest, ACompanionOfAClientsMessageHeldInPlaceFindsItWholeAsItGoes)
{
    using GoingWithItsMessage = KvTest::GoingWithItsNotifier<Message>;
    GoingWithItsMessage::addForThisTest();
    std::wstring key = L"unread";
    {
        ClientsMessageHeldInPlace message;
        ASSERT_TRUE(message.made);
        GoingWithItsMessage::asItGoes = [&message, &key] { key = message.key(); };
    }
    EXPECT_EQ(key, L"HeldInPlace");
}
