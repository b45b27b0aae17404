#pragma once

#include "Common/Export.h"
#include "Common/Info/ToolTipInfo.h"
#include "Foundation/Object.h"

#include <any>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace Kr {
class ImageSetResource;
}

namespace Kv {

/// How the user interface groups an item in a compact layout. The library stores the value and
/// never interprets it; items without a group type of their own have `eCompactGroupDefault`.
enum ECompactGroupType : std::int32_t { eCompactGroupNone = 0, eCompactGroupDefault = 1 };

/// The description of one item that the user interface shows: a command, group, input, drop-down
/// item or menu entry. A plain object made by value or on the heap by whoever describes the item.
///
/// Ownership follows the needs-deletion mark: a heap descriptor handed to a holder is marked, and
/// the holder calls `deleteIfNecessary` when it replaces or drops it; unmarked descriptors stay with
/// whoever made them. A copy carries its source's mark. The icon is never owned.
class KV_API Info {
    // A descriptor answers for "Kv::Info" alone and adds no interfaces to any list, also through
    // the query entered in the interface register.
    KR_INTERFACE_ROOT_UNLISTED(Kv::Info)

public:
    Info(const std::wstring& key, const std::wstring& name, Kr::ImageSetResource* icon);
    Info(const std::wstring& key, const std::wstring& name, Kr::ImageSetResource* icon, const ToolTipInfo& tooltip);
    Info(const std::wstring& key, const std::wstring& name, Kr::ImageSetResource* icon, const ToolTipInfo& tooltip,
         const std::string& hotkey);
    Info(const std::wstring& key, const std::wstring& name, Kr::ImageSetResource* icon, const ToolTipInfo& tooltip,
         const std::string& hotkey, std::any anyData);
    Info(const std::wstring& key, const std::wstring& name, Kr::ImageSetResource* icon, const ToolTipInfo& tooltip,
         std::uint64_t id);
    Info(const std::wstring& key, const std::wstring& name, Kr::ImageSetResource* icon, const ToolTipInfo& tooltip,
         std::uint64_t id, const std::wstring& groupName, ECompactGroupType groupType);
    Info(const std::wstring& key, const std::wstring& name, const std::wstring& helpUrl, Kr::ImageSetResource* icon);
    Info(const std::wstring& key, const std::wstring& name, const std::wstring& helpUrl, Kr::ImageSetResource* icon,
         const ToolTipInfo& tooltip);
    /// A help link written as a literal is a help link: without these it would convert to the
    /// nameTrusted flag of the constructor below.
    Info(const std::wstring& key, const std::wstring& name, const wchar_t* helpUrl, Kr::ImageSetResource* icon)
        : Info(key, name, std::wstring(helpUrl ? helpUrl : L""), icon)
    {
    }
    Info(const std::wstring& key, const std::wstring& name, const wchar_t* helpUrl, Kr::ImageSetResource* icon,
         const ToolTipInfo& tooltip)
        : Info(key, name, std::wstring(helpUrl ? helpUrl : L""), icon, tooltip)
    {
    }
    Info(const std::wstring& key, const std::wstring& name, const std::string& hotkey);
    Info(const std::wstring& key, const std::wstring& name, ECompactGroupType groupType, const std::wstring& groupName,
         const std::wstring& helpUrl, Kr::ImageSetResource* icon);
    Info(const std::wstring& key, const std::wstring& name, bool nameTrusted, Kr::ImageSetResource* icon,
         const ToolTipInfo& tooltip);
    /// Only a real bool is a nameTrusted flag; any pointer would otherwise convert to one.
    template <class T>
    Info(const std::wstring&, const std::wstring&, const T*, Kr::ImageSetResource*, const ToolTipInfo&) = delete;

    Info(const Info& other);
    Info& operator=(const Info& other);
    virtual ~Info();

    const std::pair<std::wstring, std::wstring>& editableText() const { return seldom().editableText; }
    const std::wstring& key() const { return m_key; }
    const std::wstring& name() const { return m_name; }
    bool nameTrusted() const { return m_nameTrusted; }
    const std::wstring& helpUrl() const { return seldom().helpUrl; }
    const ToolTipInfo& tooltip() const { return seldom().tooltip; }
    /// For changing the tooltip in place; a reader of a descriptor that is not const takes it
    /// through `std::as_const`.
    ToolTipInfo& tooltip() { return ownSeldom().tooltip; }
    const TipsAndTricksInfo& tipsAndTricks() const { return seldom().tipsAndTricks; }
    TipsAndTricksInfo& tipsAndTricks() { return ownSeldom().tipsAndTricks; }
    Kr::ImageSetResource* icon() const { return m_icon; }
    const std::string& hotkey() const { return seldom().hotkey; }
    bool needsDeletion() const { return m_needsDeletion; }
    const std::string& feature() const { return seldom().feature; }
    const std::wstring& groupName() const { return seldom().groupName; }
    const ECompactGroupType& groupType() const { return seldom().groupType; }
    const std::wstring& resourceID() const { return seldom().resourceID; }
    const std::wstring& ciStatusIconResourceId() const { return statusIcon().resourceId; }
    const ToolTipInfo& ciStatusTooltip() const { return statusIcon().tooltip; }
    const std::wstring& ciStatusIconColor() const { return statusIcon().color; }
    std::uint64_t id() const { return m_id; }
    const std::any& anyData() const { return seldom().anyData; }

    void name(const std::wstring& value) { m_name = value; }
    void name(std::wstring&& value) { m_name = std::move(value); }
    void icon(Kr::ImageSetResource* value) { m_icon = value; }
    void hotkey(const std::string& value) { ownSeldom().hotkey = value; }
    void feature(const std::string& value) { ownSeldom().feature = value; }
    void resourceID(const std::wstring& value) { ownSeldom().resourceID = value; }
    void ciStatusIconColor(const std::wstring& value);
    void tipsAndTricks(const TipsAndTricksInfo& value) { ownSeldom().tipsAndTricks = value; }
    void markAsNeedingDeletion(bool value) { m_needsDeletion = value; }
    void anyData(std::any value) { ownSeldom().anyData = std::move(value); }

    /// These store the value and answer true only when it differs from the stored one.
    bool tooltip(const ToolTipInfo& value);
    bool ciStatusTooltip(const ToolTipInfo& value);
    bool ciStatusIconResourceId(const std::wstring& value);
    bool changeAppearance(const std::wstring& name);
    bool changeAppearance(Kr::ImageSetResource* icon);
    /// Stores both unless both are equal already.
    bool changeAppearance(const std::wstring& name, Kr::ImageSetResource* icon);

    /// A hotkey, a tooltip or tips and tricks to show beyond the name.
    bool isExtended() const;
    /// Deletes the descriptor when it carries the needs-deletion mark; the caller must not touch it
    /// afterwards either way.
    void deleteIfNecessary();
    /// "Id: …, Name: …", and with `verbose` the icon, hotkey, tooltip and tips and tricks.
    std::wstring toString(bool verbose) const;

    /// The shared descriptor of items without one; never null, never to be deleted.
    static Info* emptyInfo();
    /// A heap descriptor whose key is the base key followed by the number in decimal, marked as
    /// needing deletion.
    static Info* generateInfo(std::wstring baseKey, std::wstring name, std::uint8_t number);
    /// The number of live descriptors, for diagnostics.
    static std::int32_t count();

private:
    /// The status icon of a command input, which few descriptions have: kept apart, made when
    /// first set, and shared by copies until one of them changes it.
    struct StatusIcon {
        std::wstring resourceId;
        ToolTipInfo tooltip = ToolTipInfo::theEmptyOne();
        std::wstring color;
    };

    /// What most descriptions leave at its default: kept apart and made when one of them is first
    /// given, so that a plain description (a key, a name and perhaps an icon) stays small. A copy
    /// of a description has a block of its own.
    struct Seldom {
        std::pair<std::wstring, std::wstring> editableText;
        std::wstring helpUrl;
        ToolTipInfo tooltip = ToolTipInfo::theEmptyOne();
        TipsAndTricksInfo tipsAndTricks;
        std::string hotkey;
        std::string feature;
        std::wstring groupName;
        ECompactGroupType groupType = eCompactGroupDefault;
        std::wstring resourceID;
        std::shared_ptr<StatusIcon> statusIcon;
        std::any anyData;
    };

    void counted();
    /// The block, or the defaults of a description without one.
    const Seldom& seldom() const;
    Seldom& ownSeldom();
    /// Keeps the tooltip given to a constructor; the block is made only for one that shows
    /// something.
    void keepTooltip(const ToolTipInfo& tooltip);
    /// The icon set, or the one of a description without a status icon.
    const StatusIcon& statusIcon() const;
    StatusIcon& ownStatusIcon();

    std::wstring m_key;
    std::wstring m_name;
    Kr::ImageSetResource* m_icon = nullptr;
    std::uint64_t m_id = 0;
    std::unique_ptr<Seldom> m_seldom;
    bool m_nameTrusted = false;
    bool m_needsDeletion = false;
};

} // namespace Kv
