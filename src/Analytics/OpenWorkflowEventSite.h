#pragma once

#include "Analytics/SpinLock.h"
#include "Common/Export.h"

#include "Model/Documents/DocumentEvents.h"
#include "Services/CloudFileStore.h"
#include "Services/Workflow.h"

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>

namespace Kr::CloudBrowser {
class Folder;
}

namespace Kv::Analytics {

/// Measures the opening of a design while an open-design workflow runs: where the design and the
/// files it links to lie, which were downloaded or missing, their size, their projects and whether
/// the design is a sample. When the workflow ends the measurements become attributes of its data,
/// which its own report carries; the site sends nothing itself. One measurement at a time: the end
/// of any open-design workflow ends it. Download and link-load events may come from other threads.
class KV_API OpenWorkflowEventSite final : public Kr::Analytics::WorkflowEventSite,
                                           public Kr::DocumentEventSite,
                                           public Kr::CloudFileStoreEventSite {
public:
    /// The one site, made on first use from any thread.
    static OpenWorkflowEventSite& get();
    ~OpenWorkflowEventSite() override;

    /// Subscribes to the workflow, document and cloud-file sources; nothing when subscribed.
    void registerSubscribe();
    /// Leaves the three sources; nothing when not subscribed.
    void removeSubscribe();
    bool subscribed() const { return m_subscribed; }
    bool tracking() const { return m_tracking; }

    void WorkflowStarted(Kr::Analytics::WorkflowEvent* event) override;
    void WorkflowSucceed(Kr::Analytics::WorkflowEvent* event) override;
    void WorkflowFailed(Kr::Analytics::WorkflowEvent* event) override;
    void WorkflowCanceled(Kr::Analytics::WorkflowEvent* event) override;

    void topLevelDocumentOpening(Kr::DocumentEvent* event) override;
    void documentFullyOpened(Kr::DocumentEvent* event) override;
    void documentHalfOpened(Kr::DocumentEvent* event) override;
    void documentLinksLoaded(Kr::DocumentEvent* event) override;
    void documentLinksUpdated(Kr::DocumentEvent* event) override;

    void fileDownloaded(Kr::CloudFileStoreEvent* event) override;

    /// The text from the last dot of NAME to its end; empty without a dot.
    static std::wstring getFileExtension(std::wstring name);

private:
    OpenWorkflowEventSite() = default;

    bool measuresOpenDesign(const Kr::Analytics::WorkflowEvent* event) const;
    void setTrackingState(bool tracking) { m_tracking = tracking; }
    void clearTrackData();
    void getTopDesignLocalPath();
    static std::wstring getDesignFileLocalPath(std::wstring path);
    void readLinksFromLocal(std::wstring path);
    void getFileDataFromWIPMeta();
    void setDownloadAndCacheData();
    bool checkTopFromDownload();
    void setTopDesignData();
    static void getSamplePath(const std::shared_ptr<Kr::CloudBrowser::Folder>& folder, std::string& path,
                              std::string& root);
    void getOutOfDateRefs();
    void writeMissingDesign();
    Kr::JSONNode& data() { return m_workflow->data; }

    bool m_subscribed = false;
    std::atomic<bool> m_tracking{false};
    std::wstring m_workflowKey;
    std::shared_ptr<Kr::Analytics::IWorkflow> m_workflow;
    SpinFlag m_downloadsLock{0};
    std::wstring m_designPath;
    std::wstring m_topDesignLocalPath;
    std::list<std::wstring> m_downloadedFiles;
    std::unordered_map<std::wstring, std::wstring> m_projects;
    std::unordered_map<std::wstring, std::wstring> m_links;
    double m_totalSize = 0;
    std::atomic<std::uint32_t> m_failedLinks{0};
};

} // namespace Kv::Analytics
