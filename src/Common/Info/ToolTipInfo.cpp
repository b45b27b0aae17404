/*
 * Builds tooltip values whose displayed text is derived from prefix, base, suffix and layout, and
 * tips-and-tricks values that are plain storage. The parts are the source and m_text is their
 * cached composition, so a change to any part has to pass through composeText before text(),
 * isEmpty() or a comparison reads it. Clips and videos are held as bare pointers that are tested
 * for null and read only for their uri in toString(), so the resource must still be alive at that
 * point.
 */
#include "Common/Info/ToolTipInfo.h"

#include "Common/Info/LocalizedString.h"
#include "Foundation/Resources/Resource.h"

namespace Kv {

ToolTipInfo::ToolTipInfo(const std::wstring& prefix, const std::wstring& base, const std::wstring& suffix,
                         bool textIsHorizontal, const std::wstring& description, Kr::Resource* toolClip,
                         const std::string& toolClipEncoding, ToolTipFormat textFormat)
    : m_prefix(prefix)
    , m_base(base)
    , m_suffix(suffix)
    , m_textIsHorizontal(textIsHorizontal)
    , m_description(description)
    , m_toolClip(toolClip)
    , m_toolClipEncoding(toolClipEncoding)
    , m_textFormat(textFormat)
{
    composeText();
}

// Base alone is what composeText yields for an empty prefix and suffix, so m_text is set directly.
// A later prefix or suffix setter still composes correctly because m_base is stored too.
ToolTipInfo::ToolTipInfo(const std::wstring& base, const std::wstring& description, Kr::Resource* toolClip,
                         const std::string& toolClipEncoding, ToolTipFormat textFormat)
    : m_text(base)
    , m_base(base)
    , m_description(description)
    , m_toolClip(toolClip)
    , m_toolClipEncoding(toolClipEncoding)
    , m_textFormat(textFormat)
{
}

bool ToolTipInfo::operator==(const ToolTipInfo& other) const
{
    // The clip is compared by address, so two separate resources with the same content make the
    // tooltips differ.
    return m_text == other.m_text && m_prefix == other.m_prefix && m_base == other.m_base && m_suffix == other.m_suffix
        && m_textIsHorizontal == other.m_textIsHorizontal && m_description == other.m_description
        && m_toolClip == other.m_toolClip && m_toolClipEncoding == other.m_toolClipEncoding
        && m_lightBackground == other.m_lightBackground && m_textFormat == other.m_textFormat;
}

void ToolTipInfo::prefix(const std::wstring& value)
{
    if (value == m_prefix)
        return;
    m_prefix = value;
    composeText();
}

void ToolTipInfo::suffix(const std::wstring& value)
{
    if (value == m_suffix)
        return;
    m_suffix = value;
    composeText();
}

void ToolTipInfo::base(const std::wstring& value)
{
    if (value == m_base)
        return;
    m_base = value;
    composeText();
}

void ToolTipInfo::base(std::wstring&& value)
{
    // On an equal value the argument is not moved from, so the caller's string keeps its content.
    if (value == m_base)
        return;
    m_base = std::move(value);
    composeText();
}

void ToolTipInfo::textIsHorizontal(bool value)
{
    if (value == m_textIsHorizontal)
        return;
    m_textIsHorizontal = value;
    composeText();
}

void ToolTipInfo::composeText()
{
    const wchar_t separator = m_textIsHorizontal ? L' ' : L'\n';
    std::wstring text;
    // A separator is added only beside a non-empty prefix or suffix, never on account of an empty
    // base. Prefix "A", base "B" and no suffix give "A B" when horizontal and "A", line break, "B"
    // otherwise; with an empty base the separator after "A" remains.
    if (!m_prefix.empty()) {
        text += m_prefix;
        text += separator;
    }
    text += m_base;
    if (!m_suffix.empty()) {
        text += separator;
        text += m_suffix;
    }
    m_text = std::move(text);
}

bool ToolTipInfo::isEmpty() const
{
    return m_text.empty() && m_description.empty() && !m_toolClip;
}

bool ToolTipInfo::isExtended() const
{
    return !m_description.empty() || m_toolClip;
}

std::wstring ToolTipInfo::toString() const
{
    return formatText(L"Text: %1%, %2%, %3%",
                      {m_text, m_description.empty() ? L"NoDescription" : L"Description: " + m_description,
                       m_toolClip ? L"Toolclip: " + m_toolClip->uri() : L"NoToolclip"});
}

const ToolTipInfo& ToolTipInfo::theEmptyOne()
{
    // Built on the first call and then shared by every caller, so its address stays the same.
    static const ToolTipInfo empty(std::wstring(), std::wstring(), nullptr, std::string(), ToolTipFormatAuto);
    return empty;
}

// Tips come before the description here, whereas the three-argument constructor takes the
// description second. The video stays null.
TipsAndTricksInfo::TipsAndTricksInfo(const std::wstring& title, const std::wstring& tips,
                                     const std::wstring& description, const std::wstring& moreInfo)
    : m_title(title)
    , m_description(description)
    , m_tips(tips)
    , m_moreInfo(moreInfo)
{
}

TipsAndTricksInfo::TipsAndTricksInfo(const std::wstring& title, const std::wstring& description, Kr::Resource* video)
    : m_title(title)
    , m_description(description)
    , m_video(video)
{
}

bool TipsAndTricksInfo::isEmpty() const
{
    return m_title.empty() && m_description.empty() && !m_video;
}

std::wstring TipsAndTricksInfo::toString() const
{
    // The placeholder labelled "items" shows the description; readers of these lines rely on it.
    return formatText(L"Title: %1%, items: %2%, %3%",
                      {m_title, m_description, m_video ? L"Video: " + m_video->uri() : L"NoVideo"});
}

} // namespace Kv
