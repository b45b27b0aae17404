#pragma once

#include "Common/Export.h"
#include "Common/Lifetime.h"
#include "ProblemReport/ProblemReportInfo.h"

#include "Foundation/Events/Event.h"
#include "Foundation/Events/EventSource.h"
#include "Services/ProblemReporting.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Kv {

/// A problem report: what happened, with the files, texts and comment properties that the
/// interested parts of the system attach while it is compiled. The sending routine calls
/// `finalise`, which writes the frames as "CallStackInfo.txt" and hands every attachment over, and
/// `comment`. In every recording operation a key already present keeps its first value.
class KV_API ProblemReport : public Kr::FerlReport {
public:
    static constexpr const wchar_t* kCallStackFileName = L"CallStackInfo.txt";

    explicit ProblemReport(const ProblemReportInfo& info);
    ~ProblemReport() override;

    /// The file at `path` goes into the report as `name`.
    void addFile(const std::wstring& name, const std::wstring& path);
    void addFile(const std::vector<unsigned char>& contents, const std::wstring& name);
    void addStringFile(const std::wstring& text, const std::wstring& name);
    void setCommentProperty(const std::wstring& name, const std::wstring& value);
    void setCommentProperties(const std::unordered_map<std::wstring, std::wstring>& properties);
    const std::unordered_map<std::wstring, std::wstring>& commentProperties() const;

    const ProblemReportInfo& info() const;

    /// The description, then, when there are properties, a blank line and one "name=value" line
    /// each.
    std::wstring comment() const override;
    void finalise() override;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

/// One of the three report events, naming the report. A copy queued for the user-interface thread
/// keeps the report alive until it is delivered.
class KV_API ProblemReportEvent : public Kr::Event {
    KR_INTERFACE(Kv::ProblemReportEvent, Kr::Event)

public:
    /// The report is not owned.
    explicit ProblemReportEvent(ProblemReport* report);
    /// The event shares the report's ownership.
    explicit ProblemReportEvent(std::shared_ptr<ProblemReport> report);

    ProblemReport* report() const { return m_report; }

private:
    ProblemReport* m_report;
    std::shared_ptr<ProblemReport> m_keepAlive;
};

class KV_API ProblemReportEventSite : public Kr::EventSite {
public:
    ~ProblemReportEventSite() override;
    /// Add files, texts and properties to the event's report here.
    virtual void reportBeingCompiled(ProblemReportEvent* event);
    virtual void reportSubmitted(ProblemReportEvent* event);
    virtual void reportCleaningUp(ProblemReportEvent* event);

protected:
    ProblemReportEventSite() = default;
    ProblemReportEventSite(const ProblemReportEventSite&) = default;
    ProblemReportEventSite& operator=(const ProblemReportEventSite&) = default;
};

class KV_API ProblemReportEventSource : public Kr::EventSource {
public:
    static ProblemReportEventSource& get();

    void subscribe(ProblemReportEventSite* site);
    void unsubscribe(ProblemReportEventSite* site);

private:
    friend class ProblemReporter;
    ProblemReportEventSource();

    void fireReportBeingCompiled(ProblemReportEvent* event);
    void fireReportSubmitted(ProblemReportEvent* event);
    void fireReportCleaningUp(ProblemReportEvent* event);
};

/// Compiles and submits one problem report: `compile` makes the report and lets the subscribers
/// fill it, `submit` sends it and lets them clean up, then lets it go.
///
/// A listener of the report's events may delete the reporter (`Kv::Lifetime`): it then tells
/// nothing more, and is freed when the call that told the listener returns. A report is sent once:
/// a `submit` from inside a submission does nothing.
class KV_API ProblemReporter : public Lifetime {
public:
    ProblemReporter(const std::string& exceptionType, const std::string& exceptionMessage);
    explicit ProblemReporter(const ProblemReportInfo& info);
    /// A report not yet submitted goes unsent.
    ~ProblemReporter() override;
    /// Every `delete` of a reporter goes by `Lifetime::retire`.
    void operator delete(ProblemReporter* reporter, std::destroying_delete_t) { deleteByRetiring(*reporter); }
    ProblemReporter(const ProblemReporter&) = delete;
    ProblemReporter& operator=(const ProblemReporter&) = delete;

    /// Makes the report once and fires ReportBeingCompiled; nothing while a report exists.
    void compile();
    /// Sends the report, fires ReportSubmitted and ReportCleaningUp, and lets it go; nothing
    /// without a report.
    void submit();
    /// The report compiled and not yet submitted, or null.
    ProblemReport* report() const;

    /// Compiles and submits a report; always true.
    static bool createAndSendReport(const std::string& exceptionType, const std::string& exceptionMessage);
    static bool createAndSendReport(const ProblemReportInfo& info);

private:
    bool onRetire(bool) override { return true; }

    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace Kv
