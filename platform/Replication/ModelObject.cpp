#include "Replication/ModelObject.h"

#include <atomic>

namespace Pw {

namespace {

QByteArray nextId()
{
    // A counter rather than the address: an address comes back once its object is freed, and an id
    // must never name two objects of one process.
    static std::atomic<quint64> counter{0};
    return QByteArrayLiteral("pw-") + QByteArray::number(++counter);
}

} // namespace

ReplicableObject::ReplicableObject(QObject* parent)
    : QObject(parent)
    , m_id(nextId())
{
}

ReplicableObject::~ReplicableObject() = default;

AbstractModelObject::AbstractModelObject(QObject* parent)
    : ReplicableObject(parent)
{
}

AbstractModelObject::~AbstractModelObject() = default;

StandardLeafObject::StandardLeafObject(QObject* parent)
    : AbstractModelObject(parent)
{
}

StandardLeafObject::~StandardLeafObject() = default;

} // namespace Pw
