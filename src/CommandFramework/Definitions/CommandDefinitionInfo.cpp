/*
 * Forwards each call to the descriptor passed in and keeps no state here. Only release accepts
 * null; the other functions that take a descriptor dereference it unchecked.
 */
#include "CommandFramework/Definitions/CommandDefinitionInfo.h"

#include "Common/Info/Info.h"
#include "Common/Info/ToolTipInfo.h"

namespace Kv::DefinitionInfo {

Info* emptyInfo()
{
    // Without the qualifier this would call itself without end.
    return Info::emptyInfo();
}

Info* makeOwned(const std::wstring& key, const std::wstring& name)
{
    auto* info = new Info(key, name, static_cast<Kr::ImageSetResource*>(nullptr));
    // The mark is what lets release free this heap object later.
    info->markAsNeedingDeletion(true);
    return info;
}

void release(Info* info)
{
    if (info)
        info->deleteIfNecessary();
}

const std::wstring& key(const Info* info)
{
    return info->key();
}

const std::wstring& name(const Info* info)
{
    return info->name();
}

std::wstring toString(const Info* info, bool verbose)
{
    return info->toString(verbose);
}

bool isExtended(const Info* info)
{
    return info->isExtended();
}

bool changeAppearance(Info* info, const std::wstring& name)
{
    return info->changeAppearance(name);
}

bool changeAppearance(Info* info, Kr::ImageSetResource* icon)
{
    return info->changeAppearance(icon);
}

bool changeAppearance(Info* info, const std::wstring& name, Kr::ImageSetResource* icon)
{
    return info->changeAppearance(name, icon);
}

bool setTooltipBase(Info* info, const std::wstring& text)
{
    // With a base of "Save", passing "Save" returns false before any write, while "Open" is stored
    // and returns true.
    if (info->tooltip().base() == text)
        return false;
    info->tooltip().base(text);
    return true;
}

bool setTooltipDescription(Info* info, const std::wstring& text)
{
    if (info->tooltip().description() == text)
        return false;
    info->tooltip().description(text);
    return true;
}

bool setHotkey(Info* info, const std::string& hotkey)
{
    // An exact comparison, so a hotkey differing only in letter case counts as a change.
    if (info->hotkey() == hotkey)
        return false;
    info->hotkey(hotkey);
    return true;
}

void setTooltip(Info* info, const ToolTipInfo& tooltip)
{
    // Replaces the whole tooltip without comparing, so the caller does not learn whether anything
    // changed.
    info->tooltip(tooltip);
}

} // namespace Kv::DefinitionInfo
