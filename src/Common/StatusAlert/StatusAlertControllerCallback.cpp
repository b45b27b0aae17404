#include "Common/StatusAlert/StatusAlertControllerCallback.h"

namespace Kv {

Kr::UniqueString* StatusAlertControllerCallback::classType()
{
    static Kr::UniqueString* const id = Kr::UniqueString::find("Kv::StatusAlertControllerCallback");
    return id;
}

const Kr::InterfaceList& StatusAlertControllerCallback::staticInterfaceIds()
{
    static const Kr::InterfaceList ids{classType()};
    return ids;
}

bool StatusAlertControllerCallback::queryInterfaceOrGetInterfaces(const Kr::UniqueString* id,
                                                                  Kr::InterfaceList* interfaces)
{
    return Kr::detail::answerInterfaceQuery(staticInterfaceIds(), id, interfaces);
}

StatusAlertControllerCallback::~StatusAlertControllerCallback() = default;

void* StatusAlertControllerCallback::queryInterface(const Kr::UniqueString* id) const
{
    return id && id == interfaceId() ? const_cast<StatusAlertControllerCallback*>(this) : nullptr;
}

bool StatusAlertControllerCallback::isSameOrDerivedFrom(const Kr::UniqueString* id) const
{
    return id && id == interfaceId();
}

void StatusAlertControllerCallback::getInterfaces(Kr::InterfaceList&) const {}

void StatusAlertControllerCallback::onDialogShow(const std::vector<const Kr::StatusCode*>&) {}

void StatusAlertControllerCallback::onDialogClose() {}

void StatusAlertControllerCallback::leftClicked(const Kr::StatusCode*) {}

void StatusAlertControllerCallback::rightClicked(const Kr::StatusCode*) {}

std::wstring StatusAlertControllerCallback::icon(const Kr::StatusCode*)
{
    return {};
}

bool StatusAlertControllerCallback::addIconOverlay() const
{
    return false;
}

void StatusAlertControllerCallback::hovered(const Kr::StatusCode*) {}

void StatusAlertControllerCallback::mouseleave(const Kr::StatusCode*) {}

} // namespace Kv
