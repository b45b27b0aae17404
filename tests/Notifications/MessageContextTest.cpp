/*
 * Checks what rides along with a command or a status: a message package inside a command context,
 * the mark of a blocking check, and a controller that is copied from a status to its alerts.
 * Between these, nested busy scopes are checked against an application state published in the root
 * data catalog. The busy counter and the state pointer are static, and the alerts are filed under
 * the null session, so each test has to leave them as the next one expects: scopes closed, alerts
 * cleared.
 */
#include "Collaboration/MessageContext.h"
#include "CommandFramework/Commands/CommandContext.h"
#include "Common/Application/ApplicationState.h"
#include "Common/StatusAlert/StatusAlertControllerCallback.h"
#include "Notifications/AlertMessage.h"
#include "Notifications/ApplicationBusyContext.h"
#include "Notifications/Message.h"
#include "Notifications/MessagePackage.h"
#include "Replication/DataCatalog.h"

#include "Foundation/Status.h"
#include "Foundation/Test/TestMgr.h"
#include "Foundation/UniqueString.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using Kv::BlockingCheck;
using Kv::CommandContext;
using Kv::MessageContext;

// Arguments of a context are looked up by such a name object, not by plain text.
const Kr::UniqueString* name(const char* text)
{
    return Kr::UniqueString::find(text, true);
}

// A package without a message; the tests only compare its address. The context hands back that
// same address, so a package is declared before the context that carries it and outlives it.
struct Package {
    Kv::MessagePackage package{nullptr, Kv::MessagePackage::ResponseHandler([](int) { return true; })};
};

TEST(MessageContextTest, APackageTravelsInTheContextUntilCleared)
{
    Package held;
    CommandContext context(CommandContext::eMenuBar);
    EXPECT_EQ(MessageContext::get(context), nullptr);

    MessageContext::store(context, &held.package);
    EXPECT_EQ(MessageContext::get(context), &held.package);
    EXPECT_EQ(MessageContext::get(CommandContext(context)), &held.package) << "copies carry it too";

    Package other;
    // A second store replaces the first package; a context carries one at a time.
    MessageContext::store(context, &other.package);
    EXPECT_EQ(MessageContext::get(context), &other.package);

    MessageContext::clearContext(context);
    EXPECT_EQ(MessageContext::get(context), nullptr);
    // Clearing removes the argument itself and does not leave one behind with a null value.
    EXPECT_FALSE(context.hasArgument(name("MsgBox:Message")));
}

// Wrapping sets immediate execution and adds the mark, the command id and the package. Unwrapping
// takes back all of these but the mark, and arguments that were there before pass through both
// steps.
TEST(BlockingCheckTest, WrappingHoldsTheCommandBackAndUnwrappingKeepsOnlyTheMark)
{
    Package held;
    CommandContext context(CommandContext::eHotKey);
    // Set to false so that the change to true made by wrapping can be seen, and the return to
    // false after unwrapping.
    context.executeImmediately(false);
    // An unrelated argument, there to show that neither step drops what the caller put in.
    context.addArgument(name("Depth"), 3);

    const CommandContext wrapped = BlockingCheck::wrap(context, L"ExtrudeCommand", &held.package);
    EXPECT_TRUE(wrapped.executeImmediately());
    EXPECT_TRUE(BlockingCheck::inProgress(wrapped));
    EXPECT_EQ(BlockingCheck::originalCommandId(wrapped), L"ExtrudeCommand");
    EXPECT_EQ(MessageContext::get(wrapped), &held.package);
    // The mark is an ordinary integer argument, which reads as the text 1.
    const auto* mark = wrapped.findArgument(name("SkipBlockingCheck"));
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->type(), CommandContext::eInt);
    EXPECT_EQ(mark->text(), L"1");
    EXPECT_EQ(wrapped.commandAccessPoint(), CommandContext::eHotKey);
    EXPECT_TRUE(wrapped.hasArgument(name("Depth")));
    // wrap works on a copy, so the caller's context can still be used as it was.
    EXPECT_FALSE(BlockingCheck::inProgress(context)) << "the original context is left alone";

    const CommandContext unwrapped = BlockingCheck::unwrap(wrapped);
    EXPECT_FALSE(unwrapped.executeImmediately());
    // The mark outlives unwrapping, so a check still counts as in progress, while the command id
    // is empty and the package is gone.
    EXPECT_TRUE(BlockingCheck::inProgress(unwrapped));
    EXPECT_EQ(BlockingCheck::originalCommandId(unwrapped), L"");
    EXPECT_EQ(MessageContext::get(unwrapped), nullptr);
    EXPECT_TRUE(unwrapped.hasArgument(name("Depth")));
}

TEST(BlockingCheckTest, WrappingAContextThatAlreadyCarriesAPackageReplacesIt)
{
    Package first;
    Package second;
    CommandContext context(CommandContext::eMenuBar);
    MessageContext::store(context, &first.package);
    // The package passed to wrap wins over the one already stored.
    const CommandContext wrapped = BlockingCheck::wrap(context, L"Save", &second.package);
    EXPECT_EQ(MessageContext::get(wrapped), &second.package);
}

/// The application state as the user interface publishes it, with the changes it was told of.
class PublishedState {
public:
    PublishedState()
    {
        auto* catalog = Pw::DataRegistry::get()->primaryRootData();
        // The state is registered with the catalog first; the variable below then publishes its
        // id, by which a busy scope can find it.
        Pw::QObjectDataCategory::get().addObject(catalog, state.get());
        catalog->setVariable(QStringLiteral("applicationState"), QVariant(state->id()));
        // The state is the sender, so Qt drops this connection when the state is destroyed.
        QObject::connect(state.get(), &Kv::ApplicationState::applicationBusyChanged,
                         [this](bool busy) { changes.push_back(busy); });
    }
    // The body runs before the members are destroyed, so the variable is withdrawn while the state
    // still exists.
    ~PublishedState()
    {
        Pw::DataRegistry::get()->primaryRootData()->variableCleared(QStringLiteral("applicationState"));
    }

    std::unique_ptr<Kv::ApplicationState> state = std::make_unique<Kv::ApplicationState>();
    // One entry per signal in the order received: true for busy, false for idle.
    std::vector<bool> changes;
};

// Only the step of the counter from 0 to 1 and the one back to 0 reach the state; the scopes in
// between just count.
TEST(ApplicationBusyContextTest, NestedScopesSwitchBusyOnceAndIdleOnce)
{
    PublishedState published;
    {
        Kv::ApplicationBusyContext outer;
        EXPECT_EQ(Kv::ApplicationBusyContext::applicationState, published.state.get());
        {
            Kv::ApplicationBusyContext inner;
            EXPECT_EQ(Kv::ApplicationBusyContext::counter, 2);
        }
        // The inner scope has closed and the counter is back at 1, so the state must still be
        // busy.
        EXPECT_TRUE(published.state->applicationBusy());
    }
    EXPECT_EQ(Kv::ApplicationBusyContext::counter, 0);
    // Two scopes, yet one pair of changes; a signal per scope would give four entries.
    EXPECT_EQ(published.changes, (std::vector<bool>{true, false}));
}

// With nothing published the pointer stays null, and the scope must still count up and down
// without a state to switch. This also needs the state of an earlier test to have been forgotten.
TEST(ApplicationBusyContextTest, WithoutAPublishedStateTheScopesOnlyCount)
{
    {
        Kv::ApplicationBusyContext scope;
        EXPECT_EQ(Kv::ApplicationBusyContext::applicationState, nullptr);
        EXPECT_EQ(Kv::ApplicationBusyContext::counter, 1);
    }
    EXPECT_EQ(Kv::ApplicationBusyContext::counter, 0);
}

TEST(ApplicationBusyContextTest, ADestroyedStateIsForgottenAndTheNextScopeFindsItsSuccessor)
{
    // Held by pointer so that it can be destroyed in the middle of the test.
    auto first = std::make_unique<PublishedState>();
    {
        Kv::ApplicationBusyContext scope;
    }
    // The pointer is kept after the last scope has closed, which is why destroying the state has
    // to reset it.
    ASSERT_EQ(Kv::ApplicationBusyContext::applicationState, first->state.get());
    first.reset();
    // Without this reset the next scope would use a freed state instead of looking for the new
    // one.
    EXPECT_EQ(Kv::ApplicationBusyContext::applicationState, nullptr);

    PublishedState second;
    {
        Kv::ApplicationBusyContext scope;
        EXPECT_EQ(Kv::ApplicationBusyContext::applicationState, second.state.get());
    }
    // The single scope above switched the second state on and off, so the lookup happened again
    // after the first was gone.
    EXPECT_EQ(second.changes, (std::vector<bool>{true, false}));
}

/// A controller that may travel to the codes of its status, or not; copies remember their origin.
class Controller final : public Kv::StatusAlertControllerCallback {
public:
    // An origin must not be 0, since controllerOrigin returns that for an alert without a
    // controller.
    Controller(bool travels, int origin)
        : travels(travels)
        , origin(origin)
    {
    }
    bool travels;
    int origin;

protected:
    // Decides whether the controller may be copied from one host to another; false keeps it on the
    // status it was added to.
    bool onCanCopy(const Kr::InterfaceHost*, const Kr::InterfaceHost*) const override { return travels; }
    Kr::IHostedInterface* onMakeCopy(const Kr::InterfaceHost*, const Kr::InterfaceHost*) const override
    {
        // The copy keeps the origin, so a test sees which controller an alert's one came from,
        // though not whether it is a copy.
        return new Controller(travels, origin);
    }
};

// Returns 0 when the alert's code has no controller. The cast holds because these tests attach no
// other kind of controller.
int controllerOrigin(const Kv::AlertMessage* alert)
{
    const Kr::StatusCode code = alert->statusCode();
    const auto* controller = code.query<Kv::StatusAlertControllerCallback>();
    return controller ? static_cast<const Controller*>(controller)->origin : 0;
}

// The status has a controller of origin 1 and its second code one of origin 2. After the push the
// first alert answers 1 and the second 2, so the status's controller fills a gap but replaces
// nothing.
TEST(AlertControllerTest, EachAlertReachesTheStatusControllerUnlessItsCodeHasItsOwn)
{
    Kr::Status status;
    status.addError(L"plain");
    Kr::StatusCode own = Kr::StatusCode::makeError(L"own");
    own.interfaceHost()->add(new Controller(true, 2));
    status.add(own);
    status.interfaceHost()->add(new Controller(true, 1));

    // Separate makes each code a posted alert. The list is newest first, so back() is the alert of
    // the first code and front() that of the second.
    Kv::AlertMessage::pushAlert(nullptr, status, Kv::Message::Sensitivity::Separate);
    const auto alerts = Kv::AlertMessage::getMessageList(nullptr);
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(controllerOrigin(alerts.back()), 1) << "the first code gets a copy of the status's controller";
    EXPECT_EQ(controllerOrigin(alerts.front()), 2) << "a code keeps a controller of its own";
    // The null session is shared by the tests here, and the next one expects to find only its own
    // alerts.
    Kv::AlertMessage::clearAllAlerts(nullptr);
}

TEST(AlertControllerTest, AControllerThatStaysWithItsStatusIsNotCopied)
{
    Kr::Status status;
    status.addWarning(L"w");
    // Origin 1 but not allowed to travel, so the alert must answer 0.
    status.interfaceHost()->add(new Controller(false, 1));
    Kv::AlertMessage::pushAlert(nullptr, status, Kv::Message::Sensitivity::Default);
    const auto alerts = Kv::AlertMessage::getMessageList(nullptr);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(controllerOrigin(alerts.front()), 0);
    Kv::AlertMessage::clearAllAlerts(nullptr);
}

TEST(AlertControllerTest, AlertsWordedForATestRunKeepTheirCodeAndController)
{
    Kr::Status status;
    // Text and code are given apart, so the test can see that only the text is reworded.
    Kr::StatusCode own = Kr::StatusCode::makeError(L"broken", "E42");
    own.interfaceHost()->add(new Controller(true, 3));
    status.add(own);
    Kv::AlertMessage::pushAlert(nullptr, status, Kv::Message::Sensitivity::Separate);

    // The switch applies to the whole process and changes how alertsToStatus words the messages.
    Kr::Test::TestMgr::setTesting(true);
    Kr::Status out;
    Kv::AlertMessage::alertsToStatus(nullptr, out, true);
    // Switched off before the first assertion that can end the test early, so a failure does not
    // leave it on for later tests.
    Kr::Test::TestMgr::setTesting(false);

    const auto codes = out.getTopLevelStatusCodes();
    ASSERT_EQ(codes.size(), 1u);
    // Only the text has gained a prefix; the code below is still E42.
    EXPECT_EQ(codes.front().message(), L"[8] broken");
    EXPECT_EQ(codes.front().code(), "E42");
    const auto* controller = codes.front().query<Kv::StatusAlertControllerCallback>();
    ASSERT_NE(controller, nullptr) << "rewording must not strip what rides on the code";
    // Origin 3 was on the code before the push, so it has come through both the alert and the
    // rewording.
    EXPECT_EQ(static_cast<const Controller*>(controller)->origin, 3);
    Kv::AlertMessage::clearAllAlerts(nullptr);
}

} // namespace
