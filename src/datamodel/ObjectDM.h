#pragma once
// The browser's list objects for objects that are not entities, and their factories.

#include "Common/Export.h"

#include "Foundation/Object.h"
#include "Replication/ListObject.h"

#include <functional>
#include <memory>

namespace Pw {
class DataCatalog;
}

namespace Kv {

/// The list object of any other object, which it asks its getter for whenever it needs it.
/// Made by `ObjectDMFactories::createDM`, which gives it to its caller.
class KV_API ObjectDM : public Pw::StandardListObject {
    Q_OBJECT

public:
    using Getter = std::function<const Kr::Object*()>;
    static constexpr int NextIndex = 0;

    /// The getter is never empty.
    ObjectDM(Getter&& getter, QObject* parent);
    ~ObjectDM() override;

    /// Nothing in the base.
    virtual void notify();
    /// Asked anew on every call.
    const Kr::Object* object() const { return m_getter(); }

protected:
    friend class ObjectDMFactories;
    /// Names the wrapper after its most-derived class.
    virtual void init();
    void updateChildren(const Pw::ModelObjectList& children, int first);

private:
    Getter m_getter;
};

/// The factories of object wrappers, one per interface id, registered by the browser's other
/// libraries, and one placeholder leaf per catalog.
class KV_API ObjectDMFactories {
public:
    using Factory = std::function<ObjectDM*(ObjectDM::Getter, Pw::DataCatalog*)>;

    static ObjectDMFactories& get();
    /// Replaces an earlier factory of the id.
    static void registerFactory(const Kr::UniqueString* id, Factory factory);

    /// The wrapper made by the factory of the object's own interface or, failing that, of the
    /// first of its bases that has one; entered in the catalog and initialised. Empty when the
    /// getter yields nothing or no factory fits.
    std::unique_ptr<ObjectDM> createDM(ObjectDM::Getter getter, Pw::DataCatalog* catalog);
    /// The catalog's placeholder, made on first request; a child of the catalog.
    Pw::AbstractModelObject* nullObjectDM(Pw::DataCatalog* catalog);

    ObjectDMFactories(const ObjectDMFactories&) = delete;
    ObjectDMFactories& operator=(const ObjectDMFactories&) = delete;

private:
    ObjectDMFactories() = default;
};

} // namespace Kv
