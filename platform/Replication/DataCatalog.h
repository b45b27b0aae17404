#pragma once

#include "Replication/ModelObject.h"

#include <QHash>
#include <QMetaObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

namespace Pw {

/// The names of the properties under which an object is published. Only names: the values are read
/// from the object itself whenever someone asks, never copied.
struct PropertyRecord {
    QList<QByteArray> names;
};

/// A catalogue of published objects, found by their ids, and of named variables. It refers to its
/// objects without owning them (though it is often their QObject parent); a destroyed object leaves
/// it by itself.
class KR_PLATFORM_API DataCatalog : public QObject {
    Q_OBJECT

public:
    explicit DataCatalog(QObject* parent = nullptr);
    ~DataCatalog() override;

    /// Enters the object and answers its id; entering it again changes nothing but the record, when
    /// one is given. Null gives an empty id.
    QByteArray addObject(ReplicableObject* object, const PropertyRecord* record = nullptr);
    /// Takes the object out again; it is not deleted. False when it was not entered.
    bool removeItem(ReplicableObject* object);

    /// Null when no entered object has that id.
    ReplicableObject* object(const QByteArray& id) const;
    bool contains(const ReplicableObject* object) const;
    /// The entered objects, in the order they were entered.
    QList<ReplicableObject*> objects() const;
    /// The property names the object was entered with; empty without a record.
    QList<QByteArray> publishedProperties(const ReplicableObject* object) const;

    void setVariable(const QString& name, const QVariant& value);
    /// Invalid when there is no such variable.
    QVariant variable(const QString& name) const;
    bool hasVariable(const QString& name) const;
    /// Clears the variable; nothing happens when there is none.
    void variableCleared(const QString& name);
    QStringList variableNames() const;

signals:
    void objectAdded(const QByteArray& id);
    void objectRemoved(const QByteArray& id);
    /// The variable was set or cleared.
    void variableChanged(const QString& name);

private:
    struct Entry {
        ReplicableObject* object = nullptr;
        QList<QByteArray> properties;
        QMetaObject::Connection destroyed;
    };

    void forget(const QByteArray& id);

    QList<QByteArray> m_order;
    QHash<QByteArray, Entry> m_entries;
    QHash<const ReplicableObject*, QByteArray> m_ids;
    QHash<QString, QVariant> m_variables;
};

/// The way plain Qt objects are published in a catalogue.
class KR_PLATFORM_API QObjectDataCategory {
public:
    static QObjectDataCategory& get();

    /// Enters the object into the catalogue; empty for a null catalogue or object.
    QByteArray addObject(DataCatalog* catalog, ReplicableObject* object, const PropertyRecord* record = nullptr);
    /// The object of that id in the catalogue, or null.
    ReplicableObject* object(const DataCatalog* catalog, const QByteArray& id) const;

    QObjectDataCategory(const QObjectDataCategory&) = delete;
    QObjectDataCategory& operator=(const QObjectDataCategory&) = delete;

private:
    QObjectDataCategory() = default;
};

/// The process's replicated data: made on the first `get` and kept until the process ends.
class KR_PLATFORM_API DataRegistry : public QObject {
    Q_OBJECT

public:
    static DataRegistry* get();

    /// The catalogue where application-wide objects and variables are published; never null.
    DataCatalog* primaryRootData() const { return m_primaryRootData.get(); }

    ~DataRegistry() override;

private:
    DataRegistry();

    std::unique_ptr<DataCatalog> m_primaryRootData;
};

} // namespace Pw
