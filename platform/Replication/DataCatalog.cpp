/*
 * Keeps published objects in three containers that change together: entries by id, ids by object
 * address, and the order of entry. Whether an object is taken out or destroyed, `forget` clears it
 * from all three and then signals the removal. Named variables live apart, in a hash of their own.
 * The category passes calls on to a catalogue and answers empty or null without one, while the
 * registry holds one catalogue for the whole process.
 */
#include "Replication/DataCatalog.h"

namespace Pw {

DataCatalog::DataCatalog(QObject* parent)
    : QObject(parent)
{
}

DataCatalog::~DataCatalog()
{
    // Objects parented to the catalogue are deleted after this body; they must find no way back.
    for (const auto& entry : std::as_const(m_entries))
        disconnect(entry.destroyed);
}

QByteArray DataCatalog::addObject(ReplicableObject* object, const PropertyRecord* record)
{
    if (!object)
        return {};
    const QByteArray& id = object->id();
    if (auto found = m_entries.find(id); found != m_entries.end()) {
        if (record)
            found->properties = record->names;
        return id;
    }
    Entry entry;
    entry.object = object;
    if (record)
        entry.properties = record->names;
    // The id is copied into the slot: when the signal comes, only the QObject part of the object lives.
    entry.destroyed = connect(object, &QObject::destroyed, this, [this, id] { forget(id); });
    m_entries.insert(id, entry);
    m_ids.insert(object, id);
    m_order.append(id);
    // Emitted last, so that a listener already finds the object by id, by address and in the
    // order.
    emit objectAdded(id);
    return id;
}

bool DataCatalog::removeItem(ReplicableObject* object)
{
    if (!object || !m_entries.contains(object->id()))
        return false;
    const QByteArray id = object->id();
    // Without this, the later destruction of the removed object would take out whatever is entered
    // under the same id by then.
    disconnect(m_entries.value(id).destroyed);
    forget(id);
    return true;
}

// ID must not refer to the key inside the entry, which is erased before ID is last used; both
// callers pass a copy of their own.
void DataCatalog::forget(const QByteArray& id)
{
    auto found = m_entries.find(id);
    if (found == m_entries.end())
        return;
    m_ids.remove(found->object);
    m_entries.erase(found);
    m_order.removeOne(id);
    emit objectRemoved(id);
}

ReplicableObject* DataCatalog::object(const QByteArray& id) const
{
    // An unknown id yields a default entry, whose object is null.
    return m_entries.value(id).object;
}

bool DataCatalog::contains(const ReplicableObject* object) const
{
    return object && m_ids.contains(object);
}

QList<ReplicableObject*> DataCatalog::objects() const
{
    QList<ReplicableObject*> result;
    result.reserve(m_order.size());
    for (const auto& id : m_order)
        result.append(m_entries.value(id).object);
    return result;
}

QList<QByteArray> DataCatalog::publishedProperties(const ReplicableObject* object) const
{
    return object ? m_entries.value(m_ids.value(object)).properties : QList<QByteArray>{};
}

void DataCatalog::setVariable(const QString& name, const QVariant& value)
{
    m_variables.insert(name, value);
    // Emitted on each call, also when the value equals the one already held.
    emit variableChanged(name);
}

QVariant DataCatalog::variable(const QString& name) const
{
    return m_variables.value(name);
}

bool DataCatalog::hasVariable(const QString& name) const
{
    return m_variables.contains(name);
}

void DataCatalog::variableCleared(const QString& name)
{
    if (m_variables.remove(name))
        emit variableChanged(name);
}

QStringList DataCatalog::variableNames() const
{
    // The hash gives the names in no fixed order.
    return m_variables.keys();
}

QObjectDataCategory& QObjectDataCategory::get()
{
    static QObjectDataCategory category;
    return category;
}

QByteArray QObjectDataCategory::addObject(DataCatalog* catalog, ReplicableObject* object, const PropertyRecord* record)
{
    return catalog ? catalog->addObject(object, record) : QByteArray{};
}

ReplicableObject* QObjectDataCategory::object(const DataCatalog* catalog, const QByteArray& id) const
{
    return catalog ? catalog->object(id) : nullptr;
}

DataRegistry::DataRegistry()
    : m_primaryRootData(std::make_unique<DataCatalog>())
{
    m_primaryRootData->setObjectName(QStringLiteral("primaryRootData"));
}

DataRegistry::~DataRegistry() = default;

DataRegistry* DataRegistry::get()
{
    // Made once, even if several threads make the first call together.
    static DataRegistry registry;
    return &registry;
}

} // namespace Pw
