/*
 * Turns a getter for an object into a browser wrapper through a registry of factories keyed by
 * interface id, and keeps one placeholder leaf per catalog. A factory has to be registered before
 * `createDM` can find it. Both maps are function-local statics shared by the whole process, so the
 * factories object itself holds no state.
 */
#include "datamodel/ObjectDM.h"

#include "datamodel/EntityDMUtils.h"

#include "Replication/DataCatalog.h"

#include <unordered_map>

namespace Kv {

namespace {

std::unordered_map<const Kr::UniqueString*, ObjectDMFactories::Factory>& factories()
{
    // Built on first use, so a library may register from its own static initialisers whatever the
    // order. Keys are pointers: ids match by address, not by text.
    static std::unordered_map<const Kr::UniqueString*, ObjectDMFactories::Factory> registry;
    return registry;
}

/// The placeholder leaf of one catalog; it leaves the map when it is destroyed.
class NullObjectDM final : public Pw::StandardLeafObject {
public:
    explicit NullObjectDM(Pw::DataCatalog* catalog);
    ~NullObjectDM() override;

private:
    Pw::DataCatalog* m_catalog;
};

std::unordered_map<const Pw::DataCatalog*, NullObjectDM*>& placeholders()
{
    static std::unordered_map<const Pw::DataCatalog*, NullObjectDM*> map;
    return map;
}

NullObjectDM::NullObjectDM(Pw::DataCatalog* catalog)
    : Pw::StandardLeafObject(catalog)
    , m_catalog(catalog)
{
}

NullObjectDM::~NullObjectDM()
{
    // Erasing the entry keeps a later catalog at the same address from getting a dangling leaf.
    // The catalog pointer is just a key here, as the catalog may itself be under destruction.
    const auto found = placeholders().find(m_catalog);
    if (found != placeholders().end() && found->second == this)
        placeholders().erase(found);
}

const ObjectDMFactories::Factory* factoryFor(const Kr::UniqueString* id)
{
    if (!id)
        return nullptr;
    const auto found = factories().find(id);
    // An empty function counts as no factory, so the search goes on to the bases.
    return found == factories().end() || !found->second ? nullptr : &found->second;
}

} // namespace

ObjectDM::ObjectDM(Getter&& getter, QObject* parent)
    : Pw::StandardListObject(parent)
    , m_getter(std::move(getter))
{
}

ObjectDM::~ObjectDM() = default;

void ObjectDM::notify() {}

void ObjectDM::init()
{
    // `metaObject()` gives the most-derived class only once construction is over, so this can't
    // move to the constructor.
    setObjectName(QString::fromLatin1(metaObject()->className()));
}

void ObjectDM::updateChildren(const Pw::ModelObjectList& children, int first)
{
    EntityDMUtils::updateChildren(this, children, first);
}

ObjectDMFactories& ObjectDMFactories::get()
{
    static ObjectDMFactories instance;
    return instance;
}

void ObjectDMFactories::registerFactory(const Kr::UniqueString* id, Factory factory)
{
    factories()[id] = std::move(factory);
}

std::unique_ptr<ObjectDM> ObjectDMFactories::createDM(ObjectDM::Getter getter, Pw::DataCatalog* catalog)
{
    const auto* object = getter();
    if (!object)
        return {};
    const Factory* factory = factoryFor(object->getInterfaceId());
    if (!factory) {
        Kr::InterfaceList ids;
        object->getInterfaces(ids);
        // Entry 0 is skipped. With ids {own, A, B} and a factory for B alone, A misses, B matches
        // at index 2 and the loop ends.
        for (size_t i = 1; i < ids.size() && !factory; ++i)
            factory = factoryFor(ids[i]);
    }
    if (!factory)
        return {};
    std::unique_ptr<ObjectDM> wrapper((*factory)(std::move(getter), catalog));
    if (wrapper) {
        // Entered before `init`, so `init` runs on a wrapper the catalog already holds.
        if (catalog)
            catalog->addObject(wrapper.get());
        wrapper->init();
    }
    return wrapper;
}

Pw::AbstractModelObject* ObjectDMFactories::nullObjectDM(Pw::DataCatalog* catalog)
{
    const auto found = placeholders().find(catalog);
    if (found != placeholders().end())
        return found->second;
    auto* placeholder = new NullObjectDM(catalog);
    placeholder->setObjectName(QStringLiteral("NullObjectDM"));
    // A null catalog is a valid key too: its placeholder has no parent and enters no catalog.
    placeholders()[catalog] = placeholder;
    if (catalog)
        catalog->addObject(placeholder);
    return placeholder;
}

} // namespace Kv
