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

Kr::UniqueString* MenuItem::classType()
{
    static Kr::UniqueString* const id = Kr::UniqueString::find("Kv::MenuItem");
    return id;
}

const Kr::InterfaceList& MenuItem::staticInterfaceIds()
{
    static const Kr::InterfaceList ids{classType(), Info::classType()};
    return ids;
}

void* MenuItem::queryInterface(const Kr::UniqueString* id) const
{
    if (!id)
        return nullptr;
    if (id == classType())
        return const_cast<MenuItem*>(this);
    return Info::queryInterface(id);
}

bool MenuItem::isSameOrDerivedFrom(const Kr::UniqueString* id) const
{
    return Kr::detail::containsInterface(staticInterfaceIds(), id);
}

void MenuItem::getInterfaces(Kr::InterfaceList& out) const
{
    const auto& ids = staticInterfaceIds();
    out.insert(out.end(), ids.begin(), ids.end());
}

bool MenuItem::queryInterfaceOrGetInterfaces(const Kr::UniqueString* id, Kr::InterfaceList* interfaces)
{
    return Kr::detail::answerInterfaceQuery(staticInterfaceIds(), id, interfaces);
}

} // namespace Kv
