/*
 * Turns the codes of a status into alerts of an asset session, and lists, counts, cancels or
 * converts them back into a status. No list of alerts is kept here: each query walks the message
 * manager's live messages and adds the batch lists of the alerts found there. A batched alert is
 * therefore reachable only through its holder and disappears with it. While a transcript validates
 * alerts, clearing and the test conversion hold back.
 */
#include "Notifications/AlertMessage.h"

#include "Common/CompanionClassFactoryImpl.h"
#include "Common/StatusAlert/StatusAlertControllerCallback.h"
#include "Foundation/Test/TestMgr.h"
#include "Foundation/Text/Transcript.h"
#include "Foundation/TextConversion.h"
#include "Notifications/MessageManager.h"
#include "Notifications/SessionLinks.h"

#include <algorithm>
#include <memory>

KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::AlertMessage);

namespace Kv {

namespace {

// Issue types under which the test manager files an alert worded for a test run.
constexpr int ErrorIssueType = 8;
constexpr int WarningIssueType = 5;

bool alertsAreValidated()
{
    return Kr::TranscriptMgr::get().willValidateUIAlerts();
}

/// Rewords the code in place, so that whatever rides on it (its alert controller) stays with it.
void wordForTest(Kr::StatusCode& code, bool isError)
{
    const auto text = Kr::Test::TestMgr::formatIssueMessage(isError ? ErrorIssueType : WarningIssueType,
                                                            Kr::toUtf8(code.message()).c_str(), nullptr, nullptr, 0);
    code.setMessage(Kr::fromUtf8(text));
}

/// Lets a code without a status-alert controller of its own reach the status's controller, when
/// that controller agrees to travel.
void shareController(const Kr::Status& status, Kr::StatusCode& code)
{
    if (code.query<StatusAlertControllerCallback>())
        return;
    // The controller is asked whether it can move between the two hosts before any copy is made.
    const auto* controller = status.query<StatusAlertControllerCallback>();
    if (!controller || !controller->canCopy(status.interfaceHost(), code.interfaceHost()))
        return;
    // The copy stays owned here until the code's host accepts it; if add refuses, the unique_ptr
    // deletes it.
    std::unique_ptr<Kr::IHostedInterface> copy(controller->makeCopy(status.interfaceHost(), code.interfaceHost()));
    if (copy && code.interfaceHost()->add(copy.get()))
        copy.release();
}

} // namespace

AlertMessage::AlertMessage(AssetSession* assetSession, Sensitivity sensitivity)
    : Message(new AlertMessageImpl(this), assetSession)
{
    // Set before companions are queued, so they find it in place. pushAlert also reads it back to
    // choose between posting and batching.
    impl().sensitivity(sensitivity);
    queueCompanionCreation<AlertMessage>();
}

AlertMessage::~AlertMessage()
{
    // The list is emptied before the first deletion, so anything reading it meanwhile sees no
    // pointers to deleted alerts.
    for (AlertMessage* batched : std::exchange(m_batchList, {}))
        delete batched;
}

AlertMessage* AlertMessage::make(AssetSession* assetSession, Sensitivity sensitivity)
{
    auto* alert = new AlertMessage(assetSession, sensitivity);
    return alert->postCreation() ? alert : nullptr;
}

Kr::StatusCode AlertMessage::statusCode() const
{
    // The cast holds because the constructor always supplies an AlertMessageImpl.
    return static_cast<const AlertMessageImpl&>(impl()).statusCode;
}

void AlertMessage::statusCode(const Kr::StatusCode& code)
{
    static_cast<AlertMessageImpl&>(impl()).statusCode = code;
}

// Posted alerts are pushed to the front and batched ones appended. With A posted first, holding a1
// and a2, and then B holding b1, the list grows from A, a1, a2 to B, A, a1, a2, b1.
std::list<AlertMessage*> AlertMessage::getMessageList(AssetSession* assetSession)
{
    std::list<AlertMessage*> result;
    for (Message* message : MessageManager::get().messages()) {
        // Other kinds of message share the manager's list and are passed over. Sessions are
        // matched by pointer, so null selects the alerts made without a session.
        auto* alert = dynamic_cast<AlertMessage*>(message);
        if (!alert || alert->assetSession() != assetSession)
            continue;
        result.insert(result.end(), alert->m_batchList.begin(), alert->m_batchList.end());
        result.push_front(alert);
    }
    return result;
}

void AlertMessage::pushAlert(AssetSession* assetSession, const Kr::Status& status, Sensitivity sensitivity)
{
    if (status.isOk() || status.reported())
        return;
    auto codes = status.getTopLevelStatusCodes();
    MessageBatchScope batch;
    // The first alert that is not separate becomes the holder and the later ones join its batch.
    // Three codes thus make one posted alert with two batched, or three posted alerts when
    // separate.
    AlertMessage* holder = nullptr;
    for (auto& code : codes) {
        // Has to precede storing the code in the alert, so that the stored code carries the
        // controller.
        shareController(status, code);
        auto* alert = make(assetSession, sensitivity);
        alert->statusCode(code);
        // Whatever is not an error counts as a warning; there is no third severity here.
        alert->severity(code.isError() ? Severity::Error : Severity::Warning);
        if (alert->sensitivity() == Sensitivity::Separate)
            MessageManager::get().addMessage(alert);
        else if (!holder)
            holder = alert;
        else
            holder->m_batchList.push_back(alert);
    }
    // The holder goes last, so that its companions see its batch list complete.
    if (holder)
        MessageManager::get().addMessage(holder);
}

void AlertMessage::popAlert(AssetSession* assetSession)
{
    const auto alerts = getMessageList(assetSession);
    if (!alerts.empty())
        alerts.back()->cancel();
}

void AlertMessage::clearAllAlerts(AssetSession* assetSession)
{
    // Alerts under validation stay in place unless the transcript manager explicitly forces
    // clearing.
    if (alertsAreValidated() && !Kr::TranscriptMgr::get().forceEnableClearAllAlerts())
        return;
    const auto alerts = getMessageList(assetSession);
    if (alerts.empty())
        return;
    // Cancelling a holder deletes its batched alerts, so only the posted ones are touched.
    const auto live = MessageManager::get().messages();
    std::list<AlertMessage*> posted;
    for (AlertMessage* alert : alerts)
        if (std::find(live.begin(), live.end(), alert) != live.end())
            posted.push_back(alert);
    MessageBatchScope batch;
    // A listener of one cancellation may have ended another alert of the list already.
    for (AlertMessage* alert : posted) {
        // The live list is fetched anew on each round. The search compares addresses only, so an
        // alert that has already gone is never dereferenced.
        const auto now = MessageManager::get().messages();
        if (std::find(now.begin(), now.end(), alert) != now.end())
            alert->cancel();
    }
}

std::uint64_t AlertMessage::numberOfAlerts(AssetSession* assetSession)
{
    // Counts codes rather than posted messages: a holder with two batched alerts counts as three.
    return getMessageList(assetSession).size();
}

bool AlertMessage::isInErrorState(AssetSession* assetSession)
{
    const auto alerts = getMessageList(assetSession);
    // The batched alerts matter here, as a holder that is a warning may carry an error in its
    // batch. With no alerts the answer is false.
    return std::any_of(alerts.begin(), alerts.end(),
                       [](const AlertMessage* alert) { return alert->severity() == Severity::Error; });
}

void AlertMessage::alertsToStatus(AssetSession* assetSession, Kr::Status& status, bool forTest)
{
    if (forTest && alertsAreValidated())
        return;
    // Outside a testing context the codes are added with their own text, even when forTest is set.
    const bool worded = forTest && Kr::Test::TestMgr::get().inTestingContext();
    // The alerts stay posted; this only reads them. Codes arrive in list order, newest posted
    // alert first and batched ones last.
    for (AlertMessage* alert : getMessageList(assetSession)) {
        auto code = alert->statusCode();
        // The issue type follows the severity stored on the alert, not the code.
        if (worded)
            wordForTest(code, alert->severity() == Severity::Error);
        status.add(std::move(code));
    }
}

void AlertMessage::enabled(AssetSession* assetSession, bool value)
{
    // The flag is held by session rather than by alert, so it can be set before any alert exists.
    MessageSessionLinks::enableAlerts(assetSession, value);
}

bool AlertMessage::enabled(AssetSession* assetSession)
{
    return MessageSessionLinks::alertsEnabled(assetSession);
}

AlertMessageImpl::~AlertMessageImpl() = default;

} // namespace Kv
