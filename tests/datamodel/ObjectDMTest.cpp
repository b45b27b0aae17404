/*
 * Checks how plain objects get wrappers by their interface, and when an asset's entity manager
 * gets a components model. The first part registers a factory for a base type and asks for
 * wrappers of a derived, a missing and an unrelated object. The second sets component adapters on
 * some assets, fires the asset or document event by hand and then asks each manager for its model.
 */
#include "DataModelFixture.h"

#include "datamodel/ObjectDM.h"

#include "Model/Documents/DocumentEvents.h"
#include "Sessions/SessionMgr.h"

using namespace DataModelTest;

namespace {

class Shape : public Kr::Object {
    KR_INTERFACE_AS(Shape, Kr::Object, "KvTest::Shape")
};

// Gets no factory of its own, so its wrapper has to come from the one registered for Shape.
class Circle final : public Shape {
    KR_INTERFACE_AS(Circle, Shape, "KvTest::Circle")
};

class ShapeDM final : public Kv::ObjectDM {
public:
    using ObjectDM::ObjectDM;
};

TEST(ObjectDMTest, AnObjectGetsTheWrapperOfItsOwnTypeOrOfItsNearestRegisteredBase)
{
    Pw::DataCatalog catalog;
    Circle circle;
    int made = 0;
    Kv::ObjectDMFactories::registerFactory(Shape::interfaceId(), [&](Kv::ObjectDM::Getter getter, Pw::DataCatalog* in) {
        ++made;
        return new ShapeDM(std::move(getter), in);
    });

    auto wrapper = Kv::ObjectDMFactories::get().createDM([&] { return &circle; }, &catalog);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(wrapper->object(), &circle);
    EXPECT_EQ(wrapper->objectName(), QStringLiteral("Kv::ObjectDM"))
        << "the wrapper class has no meta object of its own";
    EXPECT_TRUE(catalog.contains(wrapper.get()));

    EXPECT_EQ(Kv::ObjectDMFactories::get().createDM([] { return static_cast<const Kr::Object*>(nullptr); }, &catalog),
              nullptr);
    Kr::Object plain;
    EXPECT_EQ(Kv::ObjectDMFactories::get().createDM([&] { return &plain; }, &catalog), nullptr);
    EXPECT_EQ(made, 1) << "nothing is made for no object or an unregistered one";

    auto* placeholder = Kv::ObjectDMFactories::get().nullObjectDM(&catalog);
    EXPECT_EQ(Kv::ObjectDMFactories::get().nullObjectDM(&catalog), placeholder);
    EXPECT_EQ(placeholder->objectName(), QStringLiteral("NullObjectDM"));
    // The same placeholder is handed out per catalog until it is deleted. The next call must then
    // make a new one instead of returning the dangling pointer.
    delete placeholder;
    EXPECT_NE(Kv::ObjectDMFactories::get().nullObjectDM(&catalog), nullptr);
}

class ComponentsModelTest : public Fixture {};

TEST_F(ComponentsModelTest, AComponentAssetWithASessionGetsOneComponentsModelOnceFullyInitialised)
{
    Kr::Asset* assembly = design()->createAsset(L"Assembly", "TalvexAssetType");
    auto* assemblyManager = Kv::SessionMgr::assetSession(assembly)->entityManager();
    // With the deferral off, the asset is initialised while it has no component adapter, and so
    // gets no model.
    assembly->deferInitialization(false);
    Kr::Status status;
    assembly->fullyInitializeIfNeeded(status);
    EXPECT_EQ(assemblyManager->componentsModel(), nullptr) << "not a component asset";

    assembly->adapter(std::make_unique<Kr::Comp::ComponentAssetAdapter>());
    // The adapter comes after the initialisation, so the event is fired by hand. Firing it twice
    // shows that an existing model is kept and not replaced.
    Kr::AssetEvent event(assembly, Kr::Event::Default);
    Kr::AssetEventSource::get().fireAssetFullyInitialized(&event);
    auto* model = assemblyManager->componentsModel();
    ASSERT_NE(model, nullptr);
    Kr::AssetEventSource::get().fireAssetFullyInitialized(&event);
    EXPECT_EQ(assemblyManager->componentsModel(), model) << "one per asset";
}

TEST_F(ComponentsModelTest, ADocumentCreatedWithComponentAssetsGivesEachOfThemAComponentsModel)
{
    Kr::Asset* first = design()->createAsset(L"First", "TalvexAssetType");
    // Stands between the two component assets, so handling the event must go on past an asset that
    // gets no model.
    Kr::Asset* plain = design()->createAsset(L"Plain", "TalvexAssetType");
    Kr::Asset* second = design()->createAsset(L"Second", "TalvexAssetType");
    first->adapter(std::make_unique<Kr::Comp::ComponentAssetAdapter>());
    second->adapter(std::make_unique<Kr::Comp::ComponentAssetAdapter>());
    const auto modelOf = [](Kr::Asset* asset) {
        return Kv::SessionMgr::assetSession(asset)->entityManager()->componentsModel();
    };

    // Setting the adapter makes no model by itself; that waits for the event.
    ASSERT_EQ(modelOf(first), nullptr);

    Kr::DocumentEvent event(design(), Kr::Event::After);
    Kr::DocumentEventSource::get().fireDocumentCreated(&event);
    EXPECT_NE(modelOf(first), nullptr);
    EXPECT_NE(modelOf(second), nullptr);
    EXPECT_EQ(modelOf(plain), nullptr) << "not a component asset";
}

} // namespace
