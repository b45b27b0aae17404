#pragma once

#include "Foundation/Export.h"

#include <QByteArray>
#include <QList>
#include <QObject>

namespace Pw {

/// Base of every object that the replicated data publishes. Its id is a unique ASCII text given at
/// construction and kept for the object's whole life; views and other objects name it by that id.
class KR_PLATFORM_API ReplicableObject : public QObject {
    Q_OBJECT

public:
    explicit ReplicableObject(QObject* parent = nullptr);
    ~ReplicableObject() override;

    const QByteArray& id() const { return m_id; }

private:
    const QByteArray m_id;
};

/// Base of the objects of a model tree: list objects hold children of this type.
class KR_PLATFORM_API AbstractModelObject : public ReplicableObject {
    Q_OBJECT

public:
    explicit AbstractModelObject(QObject* parent = nullptr);
    ~AbstractModelObject() override;
};

using ModelObjectList = QList<AbstractModelObject*>;

/// A model object without children.
class KR_PLATFORM_API StandardLeafObject : public AbstractModelObject {
    Q_OBJECT

public:
    explicit StandardLeafObject(QObject* parent = nullptr);
    ~StandardLeafObject() override;
};

} // namespace Pw
