#include "Sessions/Views/ViewUtility.h"

#include "Common/CompanionClassFactoryImpl.h"

KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::ViewUtility);

namespace Kv {

ViewUtility::ViewUtility()
{
    queueCompanionCreation<ViewUtility>();
    postCreation();
}

ViewUtility::ViewUtility(const ViewUtility& other) = default;
ViewUtility::~ViewUtility() = default;

ViewMgr* ViewUtility::getViewMgr(const AssetSession* session) const
{
    return ask(m_viewManagerFinder, ViewManagerFinder{session, nullptr}).viewMgr;
}

bool ViewUtility::graphicsViewExists(AssetSession* session) const
{
    return ask(m_viewAvailability, ViewAvailability{session, false}).exists;
}

bool ViewUtility::isSelectionAllowed() const
{
    return ask(m_selectionAllowed, true);
}

} // namespace Kv
