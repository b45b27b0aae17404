#pragma once

#include "Common/Export.h"
#include "Common/StateChangeNotifyUtil.h"
#include "Services/MachineBusyIndicator.h"

#include "Replication/ModelObject.h"

namespace Kv {

/// Marks a stretch of long-running work for the lifetime of the object: the machine is marked
/// busy, and the user interface is asked, through `BusyOperationFacade`, to show its busy display
/// after the delay. Busy operations nest; each one announces its start and its end once.
///
/// A notifier: its companions exist, and its created notification has fired, when the constructor
/// returns; its destruction is announced to them. Made and destroyed on the user-interface thread.
class KV_API BusyOperation : public ScNotifier {
public:
    struct BusyOperationData {
        bool bModal = true;
        /// Never below `kMinimumShowAfterSec`.
        double dShowAfterSec = 2.0;
    };

    /// The shortest delay before the busy display shows, in seconds.
    static constexpr double kMinimumShowAfterSec = 2.0;

    /// A delay below the minimum, or one that is not a number, becomes the minimum.
    explicit BusyOperation(bool bModal = true, double dShowAfterSec = kMinimumShowAfterSec);
    ~BusyOperation() override;
    BusyOperation(const BusyOperation&) = delete;
    BusyOperation& operator=(const BusyOperation&) = delete;

    const BusyOperationData& getBusyOperationData() const { return m_data; }

private:
    Kr::MachineBusyIndicator m_machineBusy;
    BusyOperationData m_data;
};
using CompanionClassFactoryForBusyOperation = CompanionClassFactoryFor<BusyOperation>;

/// The Qt user interface's view of the busy operations, published in the replicated data under the
/// catalog variable "busyOperationModel" (its id). It keeps no count: each busy operation emits one
/// create and one destroy, and a receiver that shows one display pairs them itself. One instance,
/// made on the first `get` and destroyed at unload, when it emits one more destroy.
class KV_API BusyOperationFacade : public Pw::ReplicableObject {
    Q_OBJECT

public:
    static constexpr const char* kModelVariable = "busyOperationModel";

    BusyOperationFacade();
    ~BusyOperationFacade() override;

    static BusyOperationFacade* get();

    void createBusyOperation(bool bModal, double dShowAfterSec);
    void destroyBusyOperation();

signals:
    void onCreateBusyOperation(bool bModal, double dShowAfterSec);
    void onDestroyBusyOperation();
};

} // namespace Kv
