#include "Common/Info/Info.h"

#include "Common/Info/LocalizedString.h"
#include "Foundation/Resources/Resource.h"
#include "Foundation/Tasks/OperationContext.h"
#include "Foundation/TextConversion.h"

#include <atomic>

namespace Kv {

namespace {

std::atomic<std::int32_t> s_liveCount{0};

// While an operation of this kind runs, descriptors that die are not taken off the count.
constexpr int FrozenCountOperation = 2;

/// Stores the value and answers true only when it differs from the stored one.
template <class T>
bool storeIfChanged(T& field, const T& value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

} // namespace

Info::Info(const std::wstring& key, const std::wstring& name, Kr::ImageSetResource* icon)
    : m_key(key)
    , m_name(name)
    , m_icon(icon)
{
    counted();
}

Info::Info(const std::wstring& key, const std::wstring& name, Kr::ImageSetResource* icon, const ToolTipInfo& tooltip)
    : m_key(key)
    , m_name(name)
    , m_tooltip(tooltip)
    , m_icon(icon)
{
    counted();
}

Info::Info(const std::wstring& key, const std::wstring& name, Kr::ImageSetResource* icon, const ToolTipInfo& tooltip,
           const std::string& hotkey)
    : m_key(key)
    , m_name(name)
    , m_tooltip(tooltip)
    , m_icon(icon)
    , m_hotkey(hotkey)
{
    counted();
}

Info::Info(const std::wstring& key, const std::wstring& name, Kr::ImageSetResource* icon, const ToolTipInfo& tooltip,
           const std::string& hotkey, std::any anyData)
    : m_key(key)
    , m_name(name)
    , m_tooltip(tooltip)
    , m_icon(icon)
    , m_hotkey(hotkey)
    , m_anyData(std::move(anyData))
{
    counted();
}

Info::Info(const std::wstring& key, const std::wstring& name, Kr::ImageSetResource* icon, const ToolTipInfo& tooltip,
           std::uint64_t id)
    : m_key(key)
    , m_name(name)
    , m_tooltip(tooltip)
    , m_icon(icon)
    , m_id(id)
{
    counted();
}

Info::Info(const std::wstring& key, const std::wstring& name, Kr::ImageSetResource* icon, const ToolTipInfo& tooltip,
           std::uint64_t id, const std::wstring& groupName, ECompactGroupType groupType)
    : m_key(key)
    , m_name(name)
    , m_tooltip(tooltip)
    , m_icon(icon)
    , m_groupName(groupName)
    , m_groupType(groupType)
    , m_id(id)
{
    counted();
}

Info::Info(const std::wstring& key, const std::wstring& name, const std::wstring& helpUrl, Kr::ImageSetResource* icon)
    : m_key(key)
    , m_name(name)
    , m_helpUrl(helpUrl)
    , m_icon(icon)
{
    counted();
}

Info::Info(const std::wstring& key, const std::wstring& name, const std::wstring& helpUrl, Kr::ImageSetResource* icon,
           const ToolTipInfo& tooltip)
    : m_key(key)
    , m_name(name)
    , m_helpUrl(helpUrl)
    , m_tooltip(tooltip)
    , m_icon(icon)
{
    counted();
}

Info::Info(const std::wstring& key, const std::wstring& name, const std::string& hotkey)
    : m_key(key)
    , m_name(name)
    , m_hotkey(hotkey)
{
    counted();
}

Info::Info(const std::wstring& key, const std::wstring& name, ECompactGroupType groupType,
           const std::wstring& groupName, const std::wstring& helpUrl, Kr::ImageSetResource* icon)
    : m_key(key)
    , m_name(name)
    , m_helpUrl(helpUrl)
    , m_icon(icon)
    , m_groupName(groupName)
    , m_groupType(groupType)
{
    counted();
}

Info::Info(const std::wstring& key, const std::wstring& name, bool nameTrusted, Kr::ImageSetResource* icon,
           const ToolTipInfo& tooltip)
    : m_key(key)
    , m_name(name)
    , m_nameTrusted(nameTrusted)
    , m_tooltip(tooltip)
    , m_icon(icon)
{
    counted();
}

Info::Info(const Info& other)
    : m_editableText(other.m_editableText)
    , m_key(other.m_key)
    , m_name(other.m_name)
    , m_nameTrusted(other.m_nameTrusted)
    , m_helpUrl(other.m_helpUrl)
    , m_tooltip(other.m_tooltip)
    , m_tipsAndTricks(other.m_tipsAndTricks)
    , m_icon(other.m_icon)
    , m_hotkey(other.m_hotkey)
    , m_needsDeletion(other.m_needsDeletion)
    , m_feature(other.m_feature)
    , m_groupName(other.m_groupName)
    , m_groupType(other.m_groupType)
    , m_resourceID(other.m_resourceID)
    , m_statusIcon(other.m_statusIcon)
    , m_id(other.m_id)
    , m_anyData(other.m_anyData)
{
    counted();
}

Info::~Info()
{
    if (!Kr::OperationContext::isOperationActive(FrozenCountOperation, nullptr))
        s_liveCount.fetch_sub(1, std::memory_order_relaxed);
}

void Info::counted()
{
    s_liveCount.fetch_add(1, std::memory_order_relaxed);
}

bool Info::tooltip(const ToolTipInfo& value)
{
    return storeIfChanged(m_tooltip, value);
}

bool Info::ciStatusTooltip(const ToolTipInfo& value)
{
    return value != statusIcon().tooltip && storeIfChanged(ownStatusIcon().tooltip, value);
}

bool Info::ciStatusIconResourceId(const std::wstring& value)
{
    return value != statusIcon().resourceId && storeIfChanged(ownStatusIcon().resourceId, value);
}

void Info::ciStatusIconColor(const std::wstring& value)
{
    if (value != statusIcon().color)
        ownStatusIcon().color = value;
}

const Info::StatusIcon& Info::statusIcon() const
{
    static const StatusIcon none;
    return m_statusIcon ? *m_statusIcon : none;
}

Info::StatusIcon& Info::ownStatusIcon()
{
    if (!m_statusIcon || m_statusIcon.use_count() > 1)
        m_statusIcon = std::make_shared<StatusIcon>(statusIcon());
    return *m_statusIcon;
}

bool Info::changeAppearance(const std::wstring& name)
{
    return storeIfChanged(m_name, name);
}

bool Info::changeAppearance(Kr::ImageSetResource* icon)
{
    return storeIfChanged(m_icon, icon);
}

bool Info::changeAppearance(const std::wstring& name, Kr::ImageSetResource* icon)
{
    const bool renamed = storeIfChanged(m_name, name);
    return storeIfChanged(m_icon, icon) || renamed;
}

bool Info::isExtended() const
{
    return !m_hotkey.empty() || !m_tooltip.isEmpty() || !m_tipsAndTricks.isEmpty();
}

void Info::deleteIfNecessary()
{
    if (m_needsDeletion)
        delete this;
}

std::wstring Info::toString(bool verbose) const
{
    if (!verbose)
        return formatText(L"Id: %1%, Name: %2%", {m_key, m_name});
    return formatText(
        L"Id: %1%, Name: %2%, %3%, %4%, %5%, %6%",
        {m_key, m_name, m_icon ? L"Icon: " + m_icon->uri() : L"NoIcon",
         m_hotkey.empty() ? L"NoHotKey" : L"Hotkey: " + Kr::ToIString(m_hotkey),
         m_tooltip.isEmpty() ? L"NoTooltip" : L"Tooltip: (" + m_tooltip.toString() + L")",
         m_tipsAndTricks.isEmpty() ? L"NoTipsAndTricks" : L"TipsAndTricks: (" + m_tipsAndTricks.toString() + L")"});
}

Info* Info::emptyInfo()
{
    static Info empty(L"EmptyInfo", L"Empty", static_cast<Kr::ImageSetResource*>(nullptr));
    return &empty;
}

Info* Info::generateInfo(std::wstring baseKey, std::wstring name, std::uint8_t number)
{
    // The number is a small integer, written in decimal, never as a character.
    const auto key = localizedString("%1%", "%2%%3%", baseKey, baseKey, static_cast<unsigned>(number));
    auto* info = new Info(key, name, static_cast<Kr::ImageSetResource*>(nullptr));
    info->markAsNeedingDeletion(true);
    return info;
}

std::int32_t Info::count()
{
    return s_liveCount.load(std::memory_order_relaxed);
}

} // namespace Kv
