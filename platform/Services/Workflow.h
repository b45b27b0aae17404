#pragma once

#include "Foundation/Data/JSON.h"
#include "Foundation/Events/Event.h"
#include "Foundation/Events/EventSource.h"
#include "Foundation/Export.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Kr::Analytics {

struct Report;

/// The kinds of workflow that analytics measures.
enum class WorkflowType : std::int32_t {
    Unknown = 0,
    FileUpload = 1,
    QueuedUpload = 2,
    OpenDesign = 4,
};

/// How a step of a workflow ended.
enum class ExecuteStatus : std::int32_t {
    Failed = 0,
    Succeeded = 1,
    Running = 2,
    Cancelled = 3,
};

/// A multi-step user activity measured from its start to its end. Calls into one workflow are not
/// serialised: a workflow is driven from one thread at a time.
class KR_PLATFORM_API IWorkflow {
public:
    virtual ~IWorkflow();

    virtual void fromJson(const JSONRef& entry) = 0;
    /// Writes the workflow's state into ENTRY, its "type" among it.
    virtual void toJson(JSONNode& entry) const = 0;
    virtual void enterStep(const std::wstring& step) = 0;
    virtual void leaveStepStatus1(const std::wstring& step) = 0;
    virtual void leaveStepStatusOther(const std::wstring& step) = 0;
    virtual void leaveStepStatus3(const std::wstring& step) = 0;
    /// Fills the whole report about the workflow.
    virtual void fillReport(Report& report) const = 0;
    /// Whether the workflow has something to report now.
    virtual bool shouldTrack() const = 0;
    virtual void finish(const std::int32_t& status) = 0;
    virtual void onTracked() = 0;
    virtual bool blocksPersistence() const = 0;
    virtual bool permitsPersistence() const = 0;

    /// Free attributes of the workflow, an object; they go into its report.
    JSONNode data{"{}"};
    /// False keeps the workflow out of the saved workflows.
    bool persistent = true;
};

/// The workflow of every known type: its steps with their outcome and whether it ended.
class KR_PLATFORM_API Workflow final : public IWorkflow {
public:
    enum class State : std::int32_t { Running = 0, Succeeded = 1, Failed = 2 };

    Workflow(WorkflowType type, std::wstring name);

    WorkflowType type() const { return m_type; }
    const std::wstring& name() const { return m_name; }
    State state() const { return m_state; }
    bool tracked() const { return m_tracked; }
    /// Each step entered, in order, with how it ended (`ExecuteStatus::Running` while open).
    const std::vector<std::pair<std::wstring, ExecuteStatus>>& steps() const { return m_steps; }

    void fromJson(const JSONRef& entry) override;
    void toJson(JSONNode& entry) const override;
    void enterStep(const std::wstring& step) override;
    void leaveStepStatus1(const std::wstring& step) override;
    void leaveStepStatusOther(const std::wstring& step) override;
    void leaveStepStatus3(const std::wstring& step) override;
    /// "Workflow" named by the type's number, the creation text as `type`, the outcome as
    /// `exitInfo`, the data members and the steps as attributes.
    void fillReport(Report& report) const override;
    /// True once ended and not yet reported.
    bool shouldTrack() const override;
    /// 1 succeeds; anything else fails.
    void finish(const std::int32_t& status) override;
    void onTracked() override;
    /// An ended workflow has nothing left to measure in a later run.
    bool blocksPersistence() const override;
    bool permitsPersistence() const override;

private:
    void leaveStep(const std::wstring& step, ExecuteStatus status);

    WorkflowType m_type;
    std::wstring m_name;
    State m_state = State::Running;
    bool m_tracked = false;
    std::vector<std::pair<std::wstring, ExecuteStatus>> m_steps;
};

/// Makes the workflows of the known types.
class KR_PLATFORM_API WorkflowFactory {
public:
    static WorkflowFactory& get();
    /// Null for a type that has no workflow.
    std::shared_ptr<IWorkflow> createWorkflow(WorkflowType type, const std::wstring& text) const;
    /// A workflow that stands for none: a new one on every call, never saved, so what a caller
    /// writes into it is lost.
    std::shared_ptr<IWorkflow> getDummyWorkflow() const;
};

/// A workflow started or ended: the key as its caller gave it, the workflow and its type.
class KR_PLATFORM_API WorkflowEvent : public Event {
    KR_INTERFACE(Kr::Analytics::WorkflowEvent, Event)

public:
    WorkflowEvent(std::wstring key, std::shared_ptr<IWorkflow> workflow, WorkflowType type);
    ~WorkflowEvent() override;

    const std::wstring& getKey() const { return m_key; }
    const std::shared_ptr<IWorkflow>& getWorkflow() const { return m_workflow; }
    WorkflowType getWorkflowType() const { return m_type; }

private:
    std::wstring m_key;
    std::shared_ptr<IWorkflow> m_workflow;
    WorkflowType m_type;
};

/// Receives workflow events; every handler does nothing unless overridden.
class KR_PLATFORM_API WorkflowEventSite : public EventSite {
public:
    virtual void WorkflowStarted(WorkflowEvent* event);
    virtual void WorkflowSucceed(WorkflowEvent* event);
    virtual void WorkflowFailed(WorkflowEvent* event);
    virtual void WorkflowCanceled(WorkflowEvent* event);

protected:
    WorkflowEventSite() = default;
    WorkflowEventSite(const WorkflowEventSite&) = default;
    WorkflowEventSite& operator=(const WorkflowEventSite&) = default;
};

class KR_PLATFORM_API WorkflowEventSource : public EventSource {
public:
    static WorkflowEventSource& get();
    void fireWorkflowStarted(WorkflowEvent* event);
    void fireWorkflowSucceed(WorkflowEvent* event);
    void fireWorkflowFailed(WorkflowEvent* event);
    void fireWorkflowCanceled(WorkflowEvent* event);

private:
    WorkflowEventSource();
};

/// The process's workflow tracker, through which any library starts and ends workflows by key.
class KR_PLATFORM_API IWorkflowTracker {
public:
    virtual void startWorkflow(const std::wstring& key, const std::wstring& text, const WorkflowType& type) = 0;
    virtual void cancelWorkflow(const std::wstring& key, const WorkflowType& type) = 0;
    virtual void endWorkflow(const std::wstring& key, const WorkflowType& type) = 0;
    virtual void failWorkflow(const std::wstring& key, const WorkflowType& type) = 0;
    virtual void removeWorkflow(const std::wstring& key, const WorkflowType& type) = 0;
    virtual void trackWorkflow(const std::wstring& key, const WorkflowType& type, bool force) = 0;
    virtual void addAlterKey(const std::wstring& oldKey, const std::wstring& newKey, const WorkflowType& type,
                             const bool& replace) = 0;
    /// Never null: a dummy workflow stands for an unknown key.
    virtual std::shared_ptr<IWorkflow> getWorkflow(const std::wstring& key, const WorkflowType& type) = 0;
    virtual void enterWorkflowStep(const std::wstring& key, const WorkflowType& type, const std::wstring& step) = 0;
    virtual void leaveWorkflowStep(const std::wstring& key, const WorkflowType& type, const std::wstring& step,
                                   ExecuteStatus status) = 0;

protected:
    virtual ~IWorkflowTracker();
};

/// The registered tracker, or null.
KR_PLATFORM_API IWorkflowTracker* getWorkflowTracker();
KR_PLATFORM_API void registerWorkflowTracker(IWorkflowTracker* tracker);
/// Clears the registration when TRACKER is the registered one.
KR_PLATFORM_API void unregisterWorkflowTracker(IWorkflowTracker* tracker);

} // namespace Kr::Analytics
