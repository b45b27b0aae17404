/*
 * Builds, copies, changes and counts item descriptors. Construction funnels through the
 * three-argument constructor, which fills the key, name and icon; the longer forms add rarely used
 * values on top. Those values sit in a separate block that readers reach through seldom(), which
 * falls back to shared defaults, and writers through ownSeldom(), which makes the block on demand.
 * The status icon adds a second layer of the same kind inside that block, shared between copies
 * until a write. The descriptors also share a live count, kept in an atomic.
 */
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
    // Of the constructors, just this one and the copy constructor count, because the others
    // delegate here. A second call in a delegating body would count the object twice while the
    // destructor takes it off once.
    counted();
}

Info::Info(const std::wstring& key, const std::wstring& name, Kr::ImageSetResource* icon, const ToolTipInfo& tooltip)
    : Info(key, name, icon)
{
    keepTooltip(tooltip);
}

Info::Info(const std::wstring& key, const std::wstring& name, Kr::ImageSetResource* icon, const ToolTipInfo& tooltip,
           const std::string& hotkey)
    : Info(key, name, icon, tooltip)
{
    if (!hotkey.empty())
        ownSeldom().hotkey = hotkey;
}

Info::Info(const std::wstring& key, const std::wstring& name, Kr::ImageSetResource* icon, const ToolTipInfo& tooltip,
           const std::string& hotkey, std::any anyData)
    : Info(key, name, icon, tooltip, hotkey)
{
    if (anyData.has_value())
        ownSeldom().anyData = std::move(anyData);
}

Info::Info(const std::wstring& key, const std::wstring& name, Kr::ImageSetResource* icon, const ToolTipInfo& tooltip,
           std::uint64_t id)
    : Info(key, name, icon, tooltip)
{
    m_id = id;
}

Info::Info(const std::wstring& key, const std::wstring& name, Kr::ImageSetResource* icon, const ToolTipInfo& tooltip,
           std::uint64_t id, const std::wstring& groupName, ECompactGroupType groupType)
    : Info(key, name, icon, tooltip, id)
{
    // Any value off its default needs the block: an empty name with eCompactGroupNone (0) does, an
    // empty name with eCompactGroupDefault (1) does not.
    if (!groupName.empty() || groupType != eCompactGroupDefault) {
        ownSeldom().groupName = groupName;
        ownSeldom().groupType = groupType;
    }
}

Info::Info(const std::wstring& key, const std::wstring& name, const std::wstring& helpUrl, Kr::ImageSetResource* icon)
    : Info(key, name, icon)
{
    if (!helpUrl.empty())
        ownSeldom().helpUrl = helpUrl;
}

Info::Info(const std::wstring& key, const std::wstring& name, const std::wstring& helpUrl, Kr::ImageSetResource* icon,
           const ToolTipInfo& tooltip)
    : Info(key, name, helpUrl, icon)
{
    keepTooltip(tooltip);
}

Info::Info(const std::wstring& key, const std::wstring& name, const std::string& hotkey)
    : Info(key, name, static_cast<Kr::ImageSetResource*>(nullptr))
{
    if (!hotkey.empty())
        ownSeldom().hotkey = hotkey;
}

Info::Info(const std::wstring& key, const std::wstring& name, ECompactGroupType groupType,
           const std::wstring& groupName, const std::wstring& helpUrl, Kr::ImageSetResource* icon)
    : Info(key, name, helpUrl, icon)
{
    if (!groupName.empty() || groupType != eCompactGroupDefault) {
        ownSeldom().groupName = groupName;
        ownSeldom().groupType = groupType;
    }
}

Info::Info(const std::wstring& key, const std::wstring& name, bool nameTrusted, Kr::ImageSetResource* icon,
           const ToolTipInfo& tooltip)
    : Info(key, name, icon, tooltip)
{
    m_nameTrusted = nameTrusted;
}

// The block is copied, but the status icon in it is a shared pointer, so source and copy hold the
// same icon until ownStatusIcon parts them.
Info::Info(const Info& other)
    : m_key(other.m_key)
    , m_name(other.m_name)
    , m_icon(other.m_icon)
    , m_id(other.m_id)
    , m_seldom(other.m_seldom ? std::make_unique<Seldom>(*other.m_seldom) : nullptr)
    , m_nameTrusted(other.m_nameTrusted)
    , m_needsDeletion(other.m_needsDeletion)
{
    counted();
}

Info& Info::operator=(const Info& other)
{
    if (this == &other)
        return *this;
    m_key = other.m_key;
    m_name = other.m_name;
    m_icon = other.m_icon;
    m_id = other.m_id;
    // A reference taken earlier from a getter such as helpUrl() dangles once the block is reset.
    if (!other.m_seldom)
        m_seldom.reset();
    else if (m_seldom)
        *m_seldom = *other.m_seldom;
    else
        m_seldom = std::make_unique<Seldom>(*other.m_seldom);
    m_nameTrusted = other.m_nameTrusted;
    m_needsDeletion = other.m_needsDeletion;
    return *this;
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

const Info::Seldom& Info::seldom() const
{
    // Getters hand out references into this object, so it must outlive them; a local or temporary
    // would leave them dangling.
    static const Seldom defaults;
    return m_seldom ? *m_seldom : defaults;
}

Info::Seldom& Info::ownSeldom()
{
    if (!m_seldom)
        m_seldom = std::make_unique<Seldom>();
    return *m_seldom;
}

void Info::keepTooltip(const ToolTipInfo& tooltip)
{
    // Equality leaves the tool clip's image data out; an empty tooltip that carries some is kept.
    if (!(tooltip == ToolTipInfo::theEmptyOne()) || !tooltip.toolClipImageData().empty())
        ownSeldom().tooltip = tooltip;
}

bool Info::tooltip(const ToolTipInfo& value)
{
    // The comparison runs first, against the shared defaults if need be, so setting a value that
    // is already in effect never makes a block. Once it differs, storeIfChanged stores it and
    // answers true.
    return value != seldom().tooltip && storeIfChanged(ownSeldom().tooltip, value);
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
    const auto& held = seldom().statusIcon;
    return held ? *held : none;
}

Info::StatusIcon& Info::ownStatusIcon()
{
    auto& held = ownSeldom().statusIcon;
    // Copy on write: after one copy of a description the use count is 2, so the first to change
    // its icon takes a new object built from the current values. The other keeps the old one,
    // whose count falls to 1 and which is then written in place. An unset icon starts from the
    // defaults that statusIcon() returns.
    if (!held || held.use_count() > 1)
        held = std::make_shared<StatusIcon>(statusIcon());
    return *held;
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
    // Kept in a variable so that both stores run; joining the two calls with || would skip the
    // icon whenever the name changed.
    const bool renamed = storeIfChanged(m_name, name);
    return storeIfChanged(m_icon, icon) || renamed;
}

bool Info::isExtended() const
{
    const Seldom& held = seldom();
    return !held.hotkey.empty() || !held.tooltip.isEmpty() || !held.tipsAndTricks.isEmpty();
}

void Info::deleteIfNecessary()
{
    // A marked descriptor must have come from new. The one from emptyInfo() is made without the
    // mark, so this call leaves it alone.
    if (m_needsDeletion)
        delete this;
}

std::wstring Info::toString(bool verbose) const
{
    // The text after "Id" is the key; the numeric m_id does not appear in either form.
    if (!verbose)
        return formatText(L"Id: %1%, Name: %2%", {m_key, m_name});
    const Seldom& held = seldom();
    return formatText(L"Id: %1%, Name: %2%, %3%, %4%, %5%, %6%",
                      {m_key, m_name, m_icon ? L"Icon: " + m_icon->uri() : L"NoIcon",
                       held.hotkey.empty() ? L"NoHotKey" : L"Hotkey: " + Kr::ToIString(held.hotkey),
                       held.tooltip.isEmpty() ? L"NoTooltip" : L"Tooltip: (" + held.tooltip.toString() + L")",
                       held.tipsAndTricks.isEmpty() ? L"NoTipsAndTricks"
                                                    : L"TipsAndTricks: (" + held.tipsAndTricks.toString() + L")"});
}

Info* Info::emptyInfo()
{
    static Info empty(L"EmptyInfo", L"Empty", static_cast<Kr::ImageSetResource*>(nullptr));
    return &empty;
}

// With the English default, base key "Row" and number 7 give "Row7": placeholder 2 is the second
// baseKey and placeholder 3 the number.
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
    // Relaxed order suffices because the counter guards no other data.
    return s_liveCount.load(std::memory_order_relaxed);
}

} // namespace Kv
