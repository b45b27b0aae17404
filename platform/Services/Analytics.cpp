#include "Services/Analytics.h"

#include "Model/Documents/Document.h"

#include <boost/uuid/uuid_io.hpp>

#include <mutex>

namespace Kr::Analytics {

namespace {

struct Tracked {
    std::mutex mutex;
    std::vector<TrackedEvent> events;
    std::vector<ReportV2> eventsV2;
};

Tracked& tracked()
{
    static Tracked instance;
    return instance;
}

} // namespace

StandardDocumentFields ExtractFromDocument(const Document* document)
{
    StandardDocumentFields fields;
    if (!document)
        return fields;
    fields.docId = boost::uuids::to_wstring(document->identifier());
    fields.version = document->filePath();
    return fields;
}

void Report::setDocumentFields(const StandardDocumentFields& fields)
{
    docId = fields.docId;
    lineage = fields.lineage;
    version = fields.version;
}

void Report::resetDocIDs()
{
    docId.clear();
    lineage.clear();
    version.clear();
}

ReportV2::ReportV2(std::wstring componentName)
    : m_componentName(std::move(componentName))
{
}

void ReportV2::mapEnvironmentFromWorkspace(const std::wstring& workspace, bool overwrite)
{
    if (overwrite || !m_environment)
        m_environment = workspace;
}

void ReportV2::addAttribute(const std::wstring& key, const std::wstring& value)
{
    m_attributes.emplace_back(key, value);
}

const std::wstring* ReportV2::attribute(const std::wstring& key) const
{
    for (const auto& [name, value] : m_attributes)
        if (name == key)
            return &value;
    return nullptr;
}

std::wstring makeComponentName(const std::wstring& key)
{
    return key;
}

void Report::setOption(int index, std::wstring key, std::wstring value)
{
    options[index] = {std::move(key), std::move(value)};
}

void trackEvent(const Report& report, bool immediate)
{
    auto& t = tracked();
    std::lock_guard lock(t.mutex);
    t.events.push_back({report, immediate});
}

void trackEvent(const ReportV2& report)
{
    auto& t = tracked();
    std::lock_guard lock(t.mutex);
    t.eventsV2.push_back(report);
}

std::vector<ReportV2> trackedEventsV2()
{
    auto& t = tracked();
    std::lock_guard lock(t.mutex);
    return t.eventsV2;
}

std::vector<TrackedEvent> trackedEvents()
{
    auto& t = tracked();
    std::lock_guard lock(t.mutex);
    return t.events;
}

void clearTrackedEvents()
{
    auto& t = tracked();
    std::lock_guard lock(t.mutex);
    t.events.clear();
    t.eventsV2.clear();
}

} // namespace Kr::Analytics
