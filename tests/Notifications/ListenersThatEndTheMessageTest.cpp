// Whoever a live message or the manager tells of its dismissal (a response or status listener,
// the manager's removed listeners, the dismissed event) may dismiss or cancel that same message
// again. The message is finalised once: removed and dismissed are told once, nothing freed is
// used, and it is deleted when the call that finalised it returns.

#include "Notifications/Message.h"
#include "Notifications/MessageEvent.h"
#include "Notifications/MessageManager.h"
#include "Support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Kv::Message;
using Kv::MessageManager;

/// Where the listener acts.
enum class Road { Response, StatusOfDismiss, StatusOfCancel, Added, Removed, Dismissed };
/// What it does there, to the message that told it.
enum class Act { Dismiss, Cancel };

const char* nameOf(Road road)
{
    constexpr const char* names[] = {"Response", "StatusOfDismiss", "StatusOfCancel", "Added", "Removed", "Dismissed"};
    return names[static_cast<int>(road)];
}

const char* nameOf(Act act)
{
    return act == Act::Dismiss ? "Dismiss" : "Cancel";
}

/// Counts the manager's announcements of the played message and acts once on its road.
class Stage : public Kv::MessageEventSite {
public:
    Stage(Road road, Act act)
        : m_road(road)
        , m_act(act)
    {
        Kv::MessageEventSource::get().subscribe(this);
        auto& manager = MessageManager::get();
        manager.messageAddedNotification->subscribe(this, [this](Message* m) {
            if (m == message && m_road == Road::Added)
                perform();
        });
        manager.messageRemovedNotification->subscribe(this, [this](Message* m) {
            if (m != message)
                return;
            ++removed;
            if (m_road == Road::Removed)
                perform();
        });
    }
    ~Stage() override
    {
        Kv::MessageEventSource::get().unsubscribe(this);
        MessageManager::get().messageAddedNotification->unsubscribe(this);
        MessageManager::get().messageRemovedNotification->unsubscribe(this);
    }

    /// Makes the message, listens to its response and status, and posts it.
    void post()
    {
        message = Message::make(L"Played", L"Played", Message::Severity::Warning, L"Title", 2,
                                Message::Sensitivity::Default, {L"Yes", L"No"}, nullptr);
        message->responseNotification->subscribe(this, [this] {
            if (m_road == Road::Response)
                perform();
        });
        message->statusNotification->subscribe(this, [this] {
            statuses.push_back(message->status());
            const bool cancelling = message->status() == Message::Status::Cancelled;
            if ((m_road == Road::StatusOfDismiss && !cancelling) || (m_road == Road::StatusOfCancel && cancelling))
                perform();
        });
        id = message->uniqueId();
        MessageManager::get().addMessage(message);
    }

    void messageDismissed(Kv::MessageEvent* event) override
    {
        if (event->message() != message)
            return;
        ++dismissed;
        statusAtDismissal = event->message()->status();
        if (m_road == Road::Dismissed)
            perform();
    }

    /// Freed once it is finalised: compared by address only, then.
    Message* message = nullptr;
    boost::uuids::uuid id{};
    bool acted = false;
    int removed = 0;
    int dismissed = 0;
    /// Each status the message announced, and the one the dismissed event found.
    std::vector<Message::Status> statuses;
    Message::Status statusAtDismissal = Message::Status::Open;

private:
    void perform()
    {
        if (acted)
            return;
        acted = true;
        if (m_act == Act::Dismiss)
            message->dismiss(L"Yes");
        else
            message->cancel();
    }

    Road m_road;
    Act m_act;
};

} // namespace

TEST(ListenersThatEndTheMessageTest, AMessageEndedAgainByWhoeverItsEndTellsIsFinalisedOnce)
{
    const Road roads[] = {Road::Response, Road::StatusOfDismiss, Road::StatusOfCancel,
                          Road::Added,    Road::Removed,         Road::Dismissed};
    for (const Road road : roads)
        for (const Act act : {Act::Dismiss, Act::Cancel}) {
            SCOPED_TRACE(std::string(nameOf(road)) + " " + nameOf(act));
            const auto before = MessageManager::get().count();
            Stage stage(road, act);
            stage.post();

            // The road of a cancellation's status is reached only by a cancel; the others end
            // the message with a dismissal.
            if (!stage.acted) {
                if (road == Road::StatusOfCancel)
                    stage.message->cancel();
                else
                    stage.message->dismiss(L"No");
            }

            EXPECT_TRUE(stage.acted) << "the road was reached";
            EXPECT_EQ(stage.removed, 1) << "removed is told once";
            EXPECT_EQ(stage.dismissed, 1) << "dismissed is told once";
            EXPECT_EQ(MessageManager::get().findMessageById(stage.id), nullptr);
            EXPECT_EQ(MessageManager::get().count(), before);
        }
}

TEST(ListenersThatEndTheMessageTest, AMessageThatAListenerOfItsAnswerCancelsIsNotAlsoReportedDismissed)
{
    Stage stage(Road::Response, Act::Cancel);
    stage.post();
    stage.message->dismiss(L"No");

    ASSERT_TRUE(stage.acted);
    EXPECT_EQ(stage.statuses, std::vector<Message::Status>{Message::Status::Cancelled});
    EXPECT_EQ(stage.statusAtDismissal, Message::Status::Cancelled);
    EXPECT_EQ(stage.dismissed, 1);
}
