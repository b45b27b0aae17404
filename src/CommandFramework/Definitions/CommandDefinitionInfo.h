#pragma once

// The calls of command definitions into their UI descriptor, in one place.

#include <string>

namespace Kr {
class ImageSetResource;
}

namespace Kv {

class Info;
class ToolTipInfo;

namespace DefinitionInfo {

Info* emptyInfo();
/// A heap descriptor with the key and name, marked as needing deletion.
Info* makeOwned(const std::wstring& key, const std::wstring& name);
/// Deletes the descriptor when it is marked as needing deletion.
void release(Info* info);
const std::wstring& key(const Info* info);
const std::wstring& name(const Info* info);
std::wstring toString(const Info* info, bool verbose);
bool isExtended(const Info* info);
bool changeAppearance(Info* info, const std::wstring& name);
bool changeAppearance(Info* info, Kr::ImageSetResource* icon);
bool changeAppearance(Info* info, const std::wstring& name, Kr::ImageSetResource* icon);
/// Each answers whether the descriptor changed.
bool setTooltipBase(Info* info, const std::wstring& text);
bool setTooltipDescription(Info* info, const std::wstring& text);
bool setHotkey(Info* info, const std::string& hotkey);
void setTooltip(Info* info, const ToolTipInfo& tooltip);

} // namespace DefinitionInfo

} // namespace Kv
