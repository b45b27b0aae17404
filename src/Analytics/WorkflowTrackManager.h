#pragma once

#include "Analytics/SpinLock.h"
#include "Common/Export.h"

#include "Foundation/Files/SettingsFile.h"
#include "Services/Workflow.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Kv::Analytics {

/// The process's workflow tracker. A workflow is named by a caller's key and its type; other keys
/// can be added for it later (a design queued for upload under another file name) and then find
/// it too. Starts and ends fire workflow events with the caller's key; a workflow's report goes
/// through the analytics manager. Persistable open workflows and the key groups are kept across
/// runs in "_analytic-workflows.json" in the cloud cache folder. Callers may come from any thread.
class KV_API WorkflowTrackManager : public Kr::Analytics::IWorkflowTracker {
public:
    using WorkflowType = Kr::Analytics::WorkflowType;
    using WorkflowPtr = std::shared_ptr<Kr::Analytics::IWorkflow>;

    /// The one tracker, registered with the analytics API when first made.
    static WorkflowTrackManager& get();

    /// Loads the saved workflows once, adding them to those held. A file that exists but cannot
    /// be read (a FIFO, a device, too large) loads nothing and leaves the tracker unloaded, so
    /// that nothing is written over it. A file that is no JSON object loads nothing, and is kept
    /// aside before `terminate` writes the new one.
    void initialize();
    /// Saves the persistable workflows and the key groups through a temporary file that replaces
    /// the old one only when complete, then empties the tracker. Nothing while not loaded.
    void terminate();
    void reInitialize();
    bool initialized() const { return m_initialized; }

    void startWorkflow(const std::wstring& key, const std::wstring& text, const WorkflowType& type) override;
    void cancelWorkflow(const std::wstring& key, const WorkflowType& type) override;
    void endWorkflow(const std::wstring& key, const WorkflowType& type) override;
    void failWorkflow(const std::wstring& key, const WorkflowType& type) override;
    void removeWorkflow(const std::wstring& key, const WorkflowType& type) override;
    void trackWorkflow(const std::wstring& key, const WorkflowType& type, bool force) override;
    void addAlterKey(const std::wstring& oldKey, const std::wstring& newKey, const WorkflowType& type,
                     const bool& replace) override;
    WorkflowPtr getWorkflow(const std::wstring& key, const WorkflowType& type) override;
    void enterWorkflowStep(const std::wstring& key, const WorkflowType& type, const std::wstring& step) override;
    void leaveWorkflowStep(const std::wstring& key, const WorkflowType& type, const std::wstring& step,
                           Kr::Analytics::ExecuteStatus status) override;

    /// The key groups, each a list of internal keys, in the order they were made.
    std::vector<std::vector<std::wstring>> keyHistory() const;
    /// The internal keys that hold a workflow, in no particular order.
    std::vector<std::wstring> storedKeys() const;
    /// "key.type": the name under which a workflow is stored and listed in key groups.
    static std::wstring getInternalKey(const std::wstring& key, const WorkflowType& type);

    static const std::wstring m_localFileName;
    static constexpr int m_version = 2;
    static constexpr const char* s_workflows = "workflows";
    static constexpr const char* s_keys = "keys";
    static constexpr const char* s_key1 = "key1";
    static constexpr const char* s_key2 = "key2";

protected:
    WorkflowTrackManager();
    ~WorkflowTrackManager() override;

private:
    using KeyGroup = std::vector<std::wstring>;

    virtual WorkflowPtr searchWorkflow(const std::wstring& key, const WorkflowType& type);
    bool getAlterKeys(const std::wstring& key, std::vector<std::wstring>& alterKeys, const WorkflowType& type) const;
    /// The first group holding INTERNALKEY; the key-history lock must be held.
    std::vector<KeyGroup>::iterator groupOf(const std::wstring& internalKey);
    void updateKeyHistory(const std::wstring& oldKey, const std::wstring& newKey, const WorkflowType& type,
                          bool replace);
    void updateKeyHistory(const std::wstring& oldInternalKey, const std::wstring& newInternalKey, bool replace);
    void addWorkflow(const std::wstring& key, const WorkflowType& type, const WorkflowPtr& workflow);
    void fire(void (Kr::Analytics::WorkflowEventSource::*fire)(Kr::Analytics::WorkflowEvent*), const std::wstring& key,
              const WorkflowPtr& workflow, const WorkflowType& type);
    /// False, with nothing loaded, when the text is no JSON object.
    bool loadFrom(const std::string& text);

    std::unordered_map<std::wstring, WorkflowPtr> m_workflows;
    std::vector<KeyGroup> m_keyHistory;
    mutable SpinFlag m_workflowsLock{0};
    mutable SpinFlag m_keyHistoryLock{0};
    bool m_initialized = false;
    std::wstring m_filePath;
    Kr::SettingsFile m_file;
};

} // namespace Kv::Analytics
