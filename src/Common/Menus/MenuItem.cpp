#include "Common/Menus/MenuItem.h"

namespace Kv {

MenuItem::MenuItem()
    : Info(std::wstring(), std::wstring(), static_cast<Kr::ImageSetResource*>(nullptr))
{
}

MenuItem::MenuItem(const Info& info, bool needsDeletion)
    : Info(info.key(), info.name(), info.icon(), info.tooltip(), info.hotkey())
{
    markAsNeedingDeletion(needsDeletion);
}

MenuItem::~MenuItem() = default;

} // namespace Kv
