#include "Common/Busy/BusyOperation.h"

#include "Common/CompanionClassFactoryImpl.h"
#include "Replication/DataCatalog.h"

#include <cmath>

KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::BusyOperation);

namespace Kv {

namespace {

double clampedDelay(double seconds)
{
    // A NaN fails the comparison and so takes the minimum too.
    return seconds > BusyOperation::kMinimumShowAfterSec ? seconds : BusyOperation::kMinimumShowAfterSec;
}

} // namespace

BusyOperation::BusyOperation(bool bModal, double dShowAfterSec)
{
    const double delay = clampedDelay(dShowAfterSec);
    BusyOperationFacade::get()->createBusyOperation(bModal, delay);
    m_data = {bModal, delay};
    queueCompanionCreation<BusyOperation>();
    postCreation();
}

BusyOperation::~BusyOperation()
{
    BusyOperationFacade::get()->destroyBusyOperation();
    notifyDestruction();
    // Its companions go once they heard the goodbye, while the operation is whole: one may read it as it
    // goes.
    releaseCompanions();
}

BusyOperationFacade::BusyOperationFacade()
    : Pw::ReplicableObject(nullptr)
{
    auto* catalog = Pw::DataRegistry::get()->primaryRootData();
    Pw::QObjectDataCategory::get().addObject(catalog, this);
    catalog->setVariable(QString::fromLatin1(kModelVariable), QVariant(id()));
}

BusyOperationFacade::~BusyOperationFacade()
{
    emit onDestroyBusyOperation();
    Pw::DataRegistry::get()->primaryRootData()->variableCleared(QString::fromLatin1(kModelVariable));
}

BusyOperationFacade* BusyOperationFacade::get()
{
    static BusyOperationFacade facade;
    return &facade;
}

void BusyOperationFacade::createBusyOperation(bool bModal, double dShowAfterSec)
{
    emit onCreateBusyOperation(bModal, dShowAfterSec);
}

void BusyOperationFacade::destroyBusyOperation()
{
    emit onDestroyBusyOperation();
}

} // namespace Kv
