#include "Analytics/AnalyticsEventSites.h"

#include "Analytics/AnalyticItemCountsMgr.h"
#include "Analytics/AnalyticsMgr.h"
#include "Analytics/WorkflowTrackManager.h"

#include "Foundation/Options/Option.h"
#include "Foundation/Options/OptionEvents.h"
#include "Foundation/Options/StandardOptionGroups.h"
#include "Foundation/Tasks/Application.h"
#include "Foundation/TextConversion.h"
#include "Model/Documents/Document.h"
#include "Services/Analytics.h"
#include "Services/DovraEvents.h"
#include "Services/Workflow.h"

#include <boost/algorithm/string/predicate.hpp>

namespace Kv {

namespace {

using Kr::Analytics::WorkflowType;

constexpr WorkflowType uploadTypes[] = {WorkflowType::FileUpload, WorkflowType::QueuedUpload};

std::wstring extensionOf(const Kr::DocumentEvent& event)
{
    const Kr::Document* document = event.document();
    const Kr::DocumentType* type = document ? document->documentType() : nullptr;
    return type ? type->extension() : std::wstring();
}

void tellService(Kr::DocumentEvent* event,
                 void (Kr::UlvarWrapper::*call)(const std::wstring&, std::uint64_t, const std::wstring&))
{
    if (!event)
        return;
    if (Kr::UlvarWrapper* wrapper = Kr::UlvarWrapper::get())
        (wrapper->*call)(event->path(), 0, extensionOf(*event));
}

std::wstring applicationName()
{
    const Kr::Application* application = Kr::Application::get();
    return application ? Kr::ToIString(application->name()) : std::wstring();
}

class AnalyticsDovraEventSite final : public Kr::DovraEventSite {
public:
    void onLoggedInEvent(Kr::LoggedInEvent* event) override
    {
        if (!event)
            return;
        const bool loggedIn = event->loggedIn();
        if (loggedIn) {
            AnalyticItemCountsMgr::get()->reInitialize();
            Analytics::WorkflowTrackManager::get().reInitialize();
        } else {
            AnalyticItemCountsMgr::get()->terminate();
            Analytics::WorkflowTrackManager::get().terminate();
            if (Kr::UlvarWrapper* wrapper = Kr::UlvarWrapper::get())
                wrapper->reset();
        }
        Kr::Analytics::Report report;
        report.appName = applicationName();
        report.commandName = loggedIn ? L"DovraLogIn" : L"DovraLogOut";
        report.accessPoint = L"Spawned";
        report.loggedIn = loggedIn;
        AnalyticsMgr::get().track(report);
        if (!loggedIn)
            return;
        Kr::Analytics::Report language;
        language.commandName = L"Language";
        language.environment = L"Preference";
        language.type = Kr::BootstrapOptionGroup::get()->userLanguage();
        AnalyticsMgr::get().track(language);
    }
};

class AnalyticsOptionEventSite final : public Kr::OptionEventSite {
public:
    void onOptionValueChanged(Kr::OptionEvent* event) override
    {
        const Kr::OptionBase* option = event ? event->option() : nullptr;
        if (!option || !option->id() || option->id()->name() != "userLanguageOptionId")
            return;
        const auto* text = dynamic_cast<const Kr::Option<std::wstring>*>(option);
        if (!text)
            return;
        Kr::Analytics::Report report;
        report.environment = L"Preference";
        report.commandName = L"SwitchLang";
        report.type = Kr::BootstrapOptionGroup::get()->userLanguage() + L"~" + text->value();
        AnalyticsMgr::get().track(report);
    }
};

template <class Site, class Source>
Site& subscribedOnce(Source& source)
{
    static Site* site = [&source] {
        static Site instance;
        source.subscribe(&instance);
        return &instance;
    }();
    return *site;
}

AnalyticsDovraEventSite& dovraSite()
{
    return subscribedOnce<AnalyticsDovraEventSite>(Kr::DovraEventSource::get());
}

AnalyticsOptionEventSite& optionSite()
{
    return subscribedOnce<AnalyticsOptionEventSite>(Kr::OptionEventSource::get());
}

void endUpload(Kr::CloudFileStoreEvent* event)
{
    if (event)
        AnalyticItemCountsMgr::get()->remove(Kr::getUserPortionOfUploadFilePath(event->queuedFilePath()));
}

std::wstring withoutZip(std::wstring extension)
{
    if (boost::algorithm::ends_with(extension, L".zip"))
        extension.resize(extension.size() - 4);
    return extension;
}

} // namespace

void AnalyticDocumentEventSite::documentFullyOpened(Kr::DocumentEvent* event)
{
    tellService(event, &Kr::UlvarWrapper::onDocumentOpen);
}

void AnalyticDocumentEventSite::documentCreated(Kr::DocumentEvent* event)
{
    tellService(event, &Kr::UlvarWrapper::onDocumentCreated);
}

void AnalyticDocumentEventSite::documentClosed(Kr::DocumentEvent* event)
{
    tellService(event, &Kr::UlvarWrapper::onDocumentClose);
}

void AnalyticDocumentEventSite::documentSaved(Kr::DocumentEvent* event)
{
    tellService(event, &Kr::UlvarWrapper::onDocumentSaved);
}

void AnalyticCloudFileEventSite::fileUploaded(Kr::CloudFileStoreEvent* event)
{
    endUpload(event);
}

void AnalyticCloudFileEventSite::uploadCanceled(Kr::CloudFileStoreEvent* event)
{
    endUpload(event);
}

void AnalyticCloudFileEventSite::preFileQueuedForUpload(Kr::CloudFileStorePreFileQueuedForUploadEvent* event)
{
    Kr::Analytics::IWorkflowTracker* tracker = Kr::Analytics::getWorkflowTracker();
    if (!event || !tracker)
        return;
    const bool replace = true;
    for (const WorkflowType type : uploadTypes)
        tracker->addAlterKey(event->originalFile(), event->uploadFile(), type, replace);
    for (const WorkflowType type : uploadTypes)
        tracker->getWorkflow(event->uploadFile(), type)->data["fileRefs"] = event->fileRefCount();
}

void AnalyticCloudFileEventSite::postFileQueuedForUpload(Kr::CloudFileStorePostFileQueuedForUploadEvent* event)
{
    Kr::Analytics::IWorkflowTracker* tracker = Kr::Analytics::getWorkflowTracker();
    if (!event || !tracker)
        return;
    const auto file = tracker->getWorkflow(event->uploadFile(), WorkflowType::FileUpload);
    const auto queued = tracker->getWorkflow(event->uploadFile(), WorkflowType::QueuedUpload);
    const std::wstring extension = withoutZip(event->fileExt());
    const char* fileType = Kr::CloudFileUtility::isNonCadAssetType(event->assetType()) ? "NonCAD" : "CAD";
    for (const auto& workflow : {file, queued})
        workflow->data["inQueue"] = true;
    for (const auto& workflow : {file, queued})
        workflow->data["fileExt"] = extension;
    for (const auto& workflow : {file, queued})
        workflow->data["fileType"] = fileType;
}

AnalyticDocumentEventSite& analyticDocumentSite()
{
    return subscribedOnce<AnalyticDocumentEventSite>(Kr::DocumentEventSource::get());
}

AnalyticCloudFileEventSite& analyticCloudFileSite()
{
    return subscribedOnce<AnalyticCloudFileEventSite>(Kr::CloudFileStoreEventSource::get());
}

void analyticsDovraSite()
{
    dovraSite();
}

void analyticsOptionSite()
{
    optionSite();
}

void unsubscribeAnalyticsEventSites()
{
    Kr::DovraEventSource::get().unsubscribe(&dovraSite());
    Kr::OptionEventSource::get().unsubscribe(&optionSite());
    Kr::CloudFileStoreEventSource::get().unsubscribe(&analyticCloudFileSite());
    Kr::DocumentEventSource::get().unsubscribe(&analyticDocumentSite());
}

} // namespace Kv
