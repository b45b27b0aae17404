#pragma once

#include "Common/Export.h"
#include "Common/StateChangeNotifyUtil.h"

#include <memory>

namespace Kv {

class AssetSession;
class ViewMgr;

/// Asks the user interface about views. Its companions answer by subscribing to its questions;
/// without a user interface every question gets its default answer. Short-lived: made, asked and
/// destroyed by its asker.
class KV_API ViewUtility : public ScNotifier {
public:
    struct ViewAvailability {
        AssetSession* session = nullptr;
        bool exists = false;
    };
    struct ViewManagerFinder {
        const AssetSession* session = nullptr;
        ViewMgr* viewMgr = nullptr;
    };

    /// Complete, with its companions, when it returns.
    ViewUtility();
    ViewUtility(const ViewUtility& other);
    ViewUtility& operator=(const ViewUtility&) = delete;
    ~ViewUtility() override;
    static std::unique_ptr<ViewUtility> make() { return std::make_unique<ViewUtility>(); }

    /// Null unless a companion answers.
    ViewMgr* getViewMgr(const AssetSession* session) const;
    bool graphicsViewExists(AssetSession* session) const;
    /// True unless a companion says otherwise.
    bool isSelectionAllowed() const;

    const std::shared_ptr<Notification<ViewAvailability&>>& viewAvailabilityNotification() const
    {
        return m_viewAvailability;
    }
    const std::shared_ptr<Notification<ViewManagerFinder&>>& viewManagerFinderNotification() const
    {
        return m_viewManagerFinder;
    }
    const std::shared_ptr<Notification<bool&>>& selectionAllowedNotification() const { return m_selectionAllowed; }

private:
    NotificationField<ViewAvailability&> m_viewAvailability;
    NotificationField<ViewManagerFinder&> m_viewManagerFinder;
    NotificationField<bool&> m_selectionAllowed;
};

using CompanionClassFactoryForViewUtility = CompanionClassFactoryFor<ViewUtility>;

} // namespace Kv
