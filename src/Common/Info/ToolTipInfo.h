#pragma once

#include "Common/Export.h"

#include <cstdint>
#include <string>

namespace Kr {
class Resource;
}

namespace Kv {

/// How the user interface reads a tooltip's text. The library only stores and compares the value
/// and makes every tooltip of its own with `ToolTipFormatAuto`.
enum ToolTipFormat : std::int32_t { ToolTipFormatPlain = 0, ToolTipFormatRich = 1, ToolTipFormatAuto = 2 };

/// The tooltip of a UI item: a text composed of prefix, base and suffix, a longer description and
/// an optional tool clip (an image shown in an extended tooltip). A plain value.
///
/// The composed text is kept up to date by the prefix, base, suffix and layout setters; the
/// description is never part of it. The tool clip is not owned.
class KV_API ToolTipInfo {
public:
    ToolTipInfo(const std::wstring& prefix, const std::wstring& base, const std::wstring& suffix, bool textIsHorizontal,
                const std::wstring& description, Kr::Resource* toolClip, const std::string& toolClipEncoding,
                ToolTipFormat textFormat);
    /// Without prefix and suffix, on one line.
    ToolTipInfo(const std::wstring& base, const std::wstring& description, Kr::Resource* toolClip,
                const std::string& toolClipEncoding, ToolTipFormat textFormat);
    ToolTipInfo(const ToolTipInfo&) = default;
    ToolTipInfo& operator=(const ToolTipInfo&) = default;
    ~ToolTipInfo() = default;

    /// Every field but the tool clip's image data, which is only a cached form of the clip.
    bool operator==(const ToolTipInfo& other) const;

    const std::wstring& text() const { return m_text; }
    const std::wstring& prefix() const { return m_prefix; }
    const std::wstring& base() const { return m_base; }
    const std::wstring& suffix() const { return m_suffix; }
    const std::wstring& description() const { return m_description; }
    const std::string& toolClipEncoding() const { return m_toolClipEncoding; }
    const std::string& toolClipImageData() const { return m_toolClipImageData; }
    bool textIsHorizontal() const { return m_textIsHorizontal; }
    bool hasLightBackground() const { return m_lightBackground; }
    ToolTipFormat textFormat() const { return m_textFormat; }
    Kr::Resource* toolClip() const { return m_toolClip; }

    /// These recompose the text when the value changes.
    void prefix(const std::wstring& value);
    void suffix(const std::wstring& value);
    void base(const std::wstring& value);
    void base(std::wstring&& value);
    /// True joins the parts with a blank, false puts each on its own line.
    void textIsHorizontal(bool value);

    void description(const std::wstring& value) { m_description = value; }
    void setLightBackground(bool value) { m_lightBackground = value; }
    void textFormat(ToolTipFormat value) { m_textFormat = value; }
    void toolClip(Kr::Resource* value) { m_toolClip = value; }
    void toolClipEncoding(const std::string& value) { m_toolClipEncoding = value; }
    void toolClipImageData(const std::string& value) { m_toolClipImageData = value; }

    /// No text, no description and no tool clip.
    bool isEmpty() const;
    /// A description or a tool clip, which the user interface shows in the extended form.
    bool isExtended() const;
    std::wstring toString() const;

    /// The tooltip of items that have none.
    static const ToolTipInfo& theEmptyOne();

private:
    void composeText();

    std::wstring m_text;
    std::wstring m_prefix;
    std::wstring m_base;
    std::wstring m_suffix;
    bool m_textIsHorizontal = true;
    std::wstring m_description;
    Kr::Resource* m_toolClip = nullptr;
    std::string m_toolClipEncoding;
    bool m_lightBackground = false;
    std::string m_toolClipImageData;
    ToolTipFormat m_textFormat = ToolTipFormatAuto;
};

/// The tips-and-tricks panel of a UI item: title, tips, description, an optional video and a
/// more-information text. A plain value; the video is not owned.
class KV_API TipsAndTricksInfo {
public:
    TipsAndTricksInfo() = default;
    TipsAndTricksInfo(const std::wstring& title, const std::wstring& tips, const std::wstring& description,
                      const std::wstring& moreInfo);
    TipsAndTricksInfo(const std::wstring& title, const std::wstring& description, Kr::Resource* video);

    const std::wstring& title() const { return m_title; }
    const std::wstring& description() const { return m_description; }
    const std::wstring& tips() const { return m_tips; }
    const std::wstring& moreInfo() const { return m_moreInfo; }
    Kr::Resource* video() const { return m_video; }

    bool isValid() const { return true; }
    /// No title, no description and no video: tips and more information alone show no panel.
    bool isEmpty() const;
    std::wstring toString() const;

private:
    std::wstring m_title;
    std::wstring m_description;
    std::wstring m_tips;
    Kr::Resource* m_video = nullptr;
    std::wstring m_moreInfo;
};

} // namespace Kv
