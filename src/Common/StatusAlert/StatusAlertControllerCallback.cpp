/*
 * The event handlers do nothing and never look at their arguments, so an override need not call
 * them; the two queries answer with an empty text and false, also for a null code.
 */
#include "Common/StatusAlert/StatusAlertControllerCallback.h"

namespace Kv {

StatusAlertControllerCallback::~StatusAlertControllerCallback() = default;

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
