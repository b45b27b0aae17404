#include "Services/Workflow.h"

#include "Foundation/Events/Deliver.h"
#include "Foundation/TextConversion.h"
#include "Services/Analytics.h"

#include <atomic>

namespace Kr::Analytics {

namespace {

std::atomic<IWorkflowTracker*> s_tracker{nullptr};

const wchar_t* stateText(Workflow::State state)
{
    switch (state) {
    case Workflow::State::Succeeded: return L"Succeeded";
    case Workflow::State::Failed: return L"Failed";
    case Workflow::State::Running: break;
    }
    return L"Running";
}

} // namespace

IWorkflow::~IWorkflow() = default;
IWorkflowTracker::~IWorkflowTracker() = default;

Workflow::Workflow(WorkflowType type, std::wstring name)
    : m_type(type)
    , m_name(std::move(name))
{
}

void Workflow::fromJson(const JSONRef& entry)
{
    m_name = entry["name"].asIString(m_name);
    const int state = entry["state"].asInt(static_cast<int>(State::Running));
    if (state >= 0 && state <= static_cast<int>(State::Failed))
        m_state = static_cast<State>(state);
    m_tracked = entry["tracked"].asBool(false);
    m_steps.clear();
    for (const JSONRef step : entry["steps"])
        m_steps.emplace_back(step["name"].asIString(), static_cast<ExecuteStatus>(step["status"].asInt(2)));
    if (entry["data"].isObject())
        data = JSONNode(entry["data"]);
}

void Workflow::toJson(JSONNode& entry) const
{
    entry["type"] = static_cast<int>(m_type);
    entry["name"] = m_name;
    entry["state"] = static_cast<int>(m_state);
    entry["tracked"] = m_tracked;
    JSONRef steps = entry["steps"];
    steps.makeEmptyArray();
    for (const auto& [name, status] : m_steps) {
        JSONRef step = steps.push_back(JSONNode("{}"));
        step["name"] = name;
        step["status"] = static_cast<int>(status);
    }
    entry["data"] = data;
}

void Workflow::enterStep(const std::wstring& step)
{
    m_steps.emplace_back(step, ExecuteStatus::Running);
}

void Workflow::leaveStep(const std::wstring& step, ExecuteStatus status)
{
    // The latest open step of that name ends; a step never entered is recorded as it ends.
    for (auto entry = m_steps.rbegin(); entry != m_steps.rend(); ++entry)
        if (entry->first == step && entry->second == ExecuteStatus::Running) {
            entry->second = status;
            return;
        }
    m_steps.emplace_back(step, status);
}

void Workflow::leaveStepStatus1(const std::wstring& step)
{
    leaveStep(step, ExecuteStatus::Succeeded);
}

void Workflow::leaveStepStatusOther(const std::wstring& step)
{
    leaveStep(step, ExecuteStatus::Failed);
}

void Workflow::leaveStepStatus3(const std::wstring& step)
{
    leaveStep(step, ExecuteStatus::Cancelled);
}

void Workflow::fillReport(Report& report) const
{
    report.commandName = L"Workflow" + std::to_wstring(static_cast<int>(m_type));
    report.type = m_name;
    report.exitInfo = stateText(m_state);
    report.eventValue = static_cast<std::int32_t>(m_steps.size());
    for (const JSONRef member : data) {
        std::wstring text;
        if (!member.get(text))
            text = fromUtf8(member.stringify(false));
        report.addAttribute(member.wname(), text);
    }
    for (std::size_t index = 0; index < m_steps.size(); ++index)
        report.addAttribute(L"step" + std::to_wstring(index),
                            m_steps[index].first + L"=" + std::to_wstring(static_cast<int>(m_steps[index].second)));
}

bool Workflow::shouldTrack() const
{
    return m_state != State::Running && !m_tracked;
}

void Workflow::finish(const std::int32_t& status)
{
    m_state = status == static_cast<std::int32_t>(ExecuteStatus::Succeeded) ? State::Succeeded : State::Failed;
}

void Workflow::onTracked()
{
    m_tracked = true;
}

bool Workflow::blocksPersistence() const
{
    return m_state != State::Running;
}

bool Workflow::permitsPersistence() const
{
    return true;
}

WorkflowFactory& WorkflowFactory::get()
{
    static WorkflowFactory factory;
    return factory;
}

std::shared_ptr<IWorkflow> WorkflowFactory::createWorkflow(WorkflowType type, const std::wstring& text) const
{
    switch (type) {
    case WorkflowType::FileUpload:
    case WorkflowType::QueuedUpload:
    case WorkflowType::OpenDesign: return std::make_shared<Workflow>(type, text);
    case WorkflowType::Unknown: break;
    }
    return nullptr;
}

std::shared_ptr<IWorkflow> WorkflowFactory::getDummyWorkflow() const
{
    auto dummy = std::make_shared<Workflow>(WorkflowType::Unknown, std::wstring());
    dummy->persistent = false;
    return dummy;
}

WorkflowEvent::WorkflowEvent(std::wstring key, std::shared_ptr<IWorkflow> workflow, WorkflowType type)
    : m_key(std::move(key))
    , m_workflow(std::move(workflow))
    , m_type(type)
{
}

WorkflowEvent::~WorkflowEvent() = default;

void WorkflowEventSite::WorkflowStarted(WorkflowEvent*) {}
void WorkflowEventSite::WorkflowSucceed(WorkflowEvent*) {}
void WorkflowEventSite::WorkflowFailed(WorkflowEvent*) {}
void WorkflowEventSite::WorkflowCanceled(WorkflowEvent*) {}

WorkflowEventSource::WorkflowEventSource()
    : EventSource(std::string_view("WorkflowEventSource"))
{
}

WorkflowEventSource& WorkflowEventSource::get()
{
    static WorkflowEventSource source;
    return source;
}

void WorkflowEventSource::fireWorkflowStarted(WorkflowEvent* event)
{
    deliver(*this, &WorkflowEventSite::WorkflowStarted, event);
}

void WorkflowEventSource::fireWorkflowSucceed(WorkflowEvent* event)
{
    deliver(*this, &WorkflowEventSite::WorkflowSucceed, event);
}

void WorkflowEventSource::fireWorkflowFailed(WorkflowEvent* event)
{
    deliver(*this, &WorkflowEventSite::WorkflowFailed, event);
}

void WorkflowEventSource::fireWorkflowCanceled(WorkflowEvent* event)
{
    deliver(*this, &WorkflowEventSite::WorkflowCanceled, event);
}

IWorkflowTracker* getWorkflowTracker()
{
    return s_tracker.load(std::memory_order_acquire);
}

void registerWorkflowTracker(IWorkflowTracker* tracker)
{
    s_tracker.store(tracker, std::memory_order_release);
}

void unregisterWorkflowTracker(IWorkflowTracker* tracker)
{
    s_tracker.compare_exchange_strong(tracker, nullptr);
}

} // namespace Kr::Analytics
