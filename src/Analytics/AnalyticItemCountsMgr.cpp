#include "Analytics/AnalyticItemCountsMgr.h"

#include "Foundation/AppLog.h"
#include "Foundation/Data/JSON.h"
#include "Foundation/Files/FileUtil.h"
#include "Foundation/Files/PathInfo.h"
#include "Foundation/TextConversion.h"
#include "Services/Analytics.h"

#include <boost/format.hpp>

namespace Kv {

const std::wstring AnalyticItemCountsMgr::m_localFileName = L"_analytic-counters.json";

namespace {

void logItems(const wchar_t* format, std::size_t count)
{
    Kr::AppLogMgr::get().appLog(Kr::AppLogMgr::Information, (boost::wformat(format) % count).str());
}

} // namespace

AnalyticItemCountsMgr* AnalyticItemCountsMgr::get()
{
    static AnalyticItemCountsMgr theOnlyOne;
    return &theOnlyOne;
}

AnalyticItemCountsMgr::AnalyticItemCountsMgr()
    : m_items(std::make_shared<_TS_ItemDict>())
{
    // The log must outlive us: the destructor writes to it when still initialised at unload.
    Kr::AppLogMgr::get();
}

AnalyticItemCountsMgr::~AnalyticItemCountsMgr()
{
    terminate();
}

void AnalyticItemCountsMgr::initialize()
{
    if (m_initialized)
        return;
    m_path = Kr::toWidePath(Kr::PathInfo::cloudCacheDirectory(true) / Kr::toPath(m_localFileName));
    m_file = Kr::SettingsFile(Kr::toPath(m_path));
    std::string text;
    if (m_file.read(text) == Kr::FileUtil::ReadResult::Unreadable)
        return;
    const Kr::JSONNode root(text);
    if (!text.empty() && !root.isObject()) {
        m_file.damaged(std::move(text));
    } else if (!text.empty()) {
        for (const Kr::JSONRef member : root) {
            auto counts = std::make_shared<Kr::Analytics::AnalyticItemCounts>();
            counts->fromJson(member);
            m_items->insertIfAbsent(member.wname(), std::move(counts));
        }
        logItems(L"AnalyticItemCounts Initialized with:%1% items", m_items->size());
    }
    m_initialized = true;
}

void AnalyticItemCountsMgr::terminate()
{
    if (!m_initialized)
        return;
    logItems(L"AnalyticItemCounts Terminating with:%1% items", m_items->size());
    Kr::JSONNode root("{}");
    for (const auto& [key, item] : m_items->snapshot()) {
        Kr::JSONRef member = root[Kr::toUtf8(key)];
        item->toJson(member);
    }
    // A failed write leaves the old file whole; the items still go, since the next user to sign
    // in must not inherit them.
    m_file.write(root.stringify(true));
    m_items->clear();
    m_initialized = false;
}

void AnalyticItemCountsMgr::reInitialize()
{
    terminate();
    initialize();
}

void AnalyticItemCountsMgr::increase(const std::wstring& key, const std::wstring& name)
{
    Item item = m_items->find(key);
    if (!item)
        item = m_items->insertIfAbsent(key, std::make_shared<Kr::Analytics::AnalyticItemCounts>());
    item->inc(name);
}

void AnalyticItemCountsMgr::remove(const std::wstring& key)
{
    m_items->erase(key);
}

std::shared_ptr<Kr::Analytics::AnalyticItemCounts> AnalyticItemCountsMgr::getItem(const std::wstring& key) const
{
    return m_items->find(key);
}

AnalyticItemCountsMgr::Item AnalyticItemCountsMgr::_TS_ItemDict::find(const std::wstring& key) const
{
    Analytics::SpinLockGuard guard(m_flag);
    const auto found = m_items.find(key);
    return found == m_items.end() ? Item() : found->second;
}

AnalyticItemCountsMgr::Item AnalyticItemCountsMgr::_TS_ItemDict::insertIfAbsent(const std::wstring& key, Item item)
{
    Analytics::SpinLockGuard guard(m_flag);
    return m_items.emplace(key, std::move(item)).first->second;
}

void AnalyticItemCountsMgr::_TS_ItemDict::erase(const std::wstring& key)
{
    Analytics::SpinLockGuard guard(m_flag);
    m_items.erase(key);
}

void AnalyticItemCountsMgr::_TS_ItemDict::clear()
{
    Analytics::SpinLockGuard guard(m_flag);
    m_items.clear();
}

std::size_t AnalyticItemCountsMgr::_TS_ItemDict::size() const
{
    Analytics::SpinLockGuard guard(m_flag);
    return m_items.size();
}

std::vector<std::pair<std::wstring, AnalyticItemCountsMgr::Item>> AnalyticItemCountsMgr::_TS_ItemDict::snapshot() const
{
    Analytics::SpinLockGuard guard(m_flag);
    return {m_items.begin(), m_items.end()};
}

} // namespace Kv
