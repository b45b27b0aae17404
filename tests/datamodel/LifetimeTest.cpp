/*
 * Ends wrappers, entities, catalogs and entity managers in different orders, also from within a
 * wrapper's own signal, and checks that what remains keeps working. A wrapper is known to its
 * session's manager and goes with its catalog, so an end on either side has to be noticed on the
 * other. QPointers show when a wrapper is gone, and deleteLaterNow carries out deferred deletions
 * before a test looks.
 */
#include "DataModelFixture.h"

#include "datamodel/BodySketchDMs.h"

#include <QPointer>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

using namespace DataModelTest;

namespace {

class LifetimeTest : public Fixture {};

enum class Death { Entity, Wrapper, Catalog, Manager };

TEST_F(LifetimeTest, WrapperManagerCatalogAndEntityMayDieInAnyOrder)
{
    // Starts in ascending order, from which next_permutation reaches all 4! = 24 orders before it
    // returns false.
    std::array<Death, 4> order{Death::Entity, Death::Wrapper, Death::Catalog, Death::Manager};
    int round = 0;
    do {
        // Each round needs a document of its own, since the Manager step closes it.
        Kr::Document* document = host().openDocument(L"Round " + std::to_wstring(++round));
        ASSERT_TRUE(host().setCurrent(document));
        Kr::Asset* asset = document->assets().front().get();
        auto owned = std::make_unique<Pw::DataCatalog>();
        Kr::PassiveRef<Kr::Entity> body(Kr::Design::createEntity<Kr::BREP::Body>(asset).get());
        QPointer<Kv::EntityDM> wrapper(Kv::EntityManager::createDataModel(body, owned.get()));
        ASSERT_FALSE(wrapper.isNull());
        Kv::EntityManager* manager = host().activeSession()->entityManager();

        for (Death death : order) {
            switch (death) {
            case Death::Entity:
                // The document may have been closed already, so the entity is looked up again, and
                // the asset is touched only if the entity is still alive.
                if (auto* target = body.getTarget(); target && target->isAlive())
                    asset->deleteEntity(target);
                break;
            // The wrapper may have gone with its catalog or its entity. The QPointer is null then,
            // and deleting null does nothing.
            case Death::Wrapper: delete wrapper.data(); break;
            case Death::Catalog: owned.reset(); break;
            case Death::Manager:
                host().closeDocument(document);
                document = nullptr;
                // The manager goes with the document's session, and the null makes the check below
                // skip it.
                manager = nullptr;
                break;
            }
            // Whatever is left goes on working: the flush, lookups, and changes of the entity.
            if (manager && body.getTarget() && body.getTarget()->isAlive()) {
                static_cast<Kr::BREP::Body*>(body.getTarget())->rename(L"Renamed");
                // Once the wrapper is gone the QPointer is null, and the manager must then answer
                // null too, so one comparison covers both states.
                EXPECT_EQ(manager->dataModel(body), wrapper.data());
            }
            Kv::EntityManager::notifyAllDirtyEntities();
            deleteLaterNow();
        }
        EXPECT_TRUE(wrapper.isNull());
    } while (std::next_permutation(order.begin(), order.end()));
}

TEST_F(LifetimeTest, RevokingAWrapperOtherThanTheEntrysLeavesTheEntry)
{
    auto body = make<Kr::BREP::Body>();
    auto* wrapper = wrap(body.get());
    Kv::BodyDM stranger(Kr::PassiveRef<Kr::Entity>(body.get()), manager(), nullptr);
    // The stranger wraps the same entity but was not made through createDataModel, so revoke has
    // to compare wrappers and not just their entities.
    manager()->revoke(&stranger);
    manager()->revoke(nullptr);
    EXPECT_EQ(manager()->dataModel(body.get()), wrapper);
    EXPECT_EQ(Kv::EntityManager::createDataModel(body.get(), catalog.get()), wrapper) << "one wrapper per entity";
}

TEST_F(LifetimeTest, AWrapperWhoseEntityWentOutlivesItsManagerUntilItIsDeleted)
{
    Kr::Document* document = host().openDocument(L"Short-lived");
    ASSERT_TRUE(host().setCurrent(document));
    Kr::Asset* asset = document->assets().front().get();
    auto body = Kr::Design::createEntity<Kr::BREP::Body>(asset);
    QPointer<Kv::EntityDM> wrapper(Kv::EntityManager::createDataModel(body.get(), catalog.get()));
    ASSERT_FALSE(wrapper.isNull());

    asset->deleteEntity(body.get());
    ASSERT_FALSE(wrapper.isNull()) << "deleted later";
    // The wrapper still awaits its deferred deletion here, so its destructor runs in
    // deleteLaterNow, after its manager is gone.
    host().closeDocument(document);
    deleteLaterNow();
    EXPECT_TRUE(wrapper.isNull());
}

/// What a slot of the first body's userNameChanged deletes.
enum class Deleted { ItsOwnWrapper, ALaterWrapper, TheCatalog };

TEST_F(LifetimeTest, ASlotOfAWrappersOwnSignalMayDeleteItALaterOneOrTheirCatalogAndTheFlushGoesOn)
{
    using Lines = std::vector<std::string>;
    // The expected lines of both bodies. Deleting its own wrapper cuts off the renameTextChanged
    // that would follow, yet the second body is still reported in full. Deleting the catalog
    // silences everything after the first line.
    const struct {
        Deleted deleted;
        Lines first;
        Lines second;
        const char* name;
    } cases[] = {
        {Deleted::ItsOwnWrapper,
         {"Kv::BodyDM.userNameChanged=A"},
         {"Kv::BodyDM.userNameChanged=B", "Kv::BodyDM.renameTextChanged=B"},
         "its own wrapper"},
        {Deleted::ALaterWrapper,
         {"Kv::BodyDM.userNameChanged=A", "Kv::BodyDM.renameTextChanged=A"},
         {},
         "a later wrapper"},
        {Deleted::TheCatalog, {"Kv::BodyDM.userNameChanged=A"}, {}, "the catalog"},
    };
    for (const auto& played : cases) {
        SCOPED_TRACE(played.name);
        catalog = std::make_unique<Pw::DataCatalog>();
        auto first = make<Kr::BREP::Body>();
        auto second = make<Kr::BREP::Body>();
        QPointer<Kv::EntityDM> firstDM(wrap(first.get()));
        QPointer<Kv::EntityDM> secondDM(wrap(second.get()));
        ASSERT_TRUE(firstDM && secondDM);
        // The log knows objects by address, so a new one each round keeps out the addresses of
        // deleted wrappers.
        SignalLog heard;
        // Watched before the deleting slot is connected: Qt calls slots in order of connection, so
        // the line is written before the wrapper goes.
        heard.watch(firstDM, "first");
        heard.watch(secondDM, "second");
        bool acted = false;
        QObject::connect(qobject_cast<Kv::BodyDM*>(firstDM.data()), &Kv::BodyDM::userNameChanged, [&] {
            acted = true;
            switch (played.deleted) {
            case Deleted::ItsOwnWrapper: delete firstDM.data(); break;
            // The rename to C below runs this slot a second time, when secondDM is already null.
            case Deleted::ALaterWrapper: delete secondDM.data(); break;
            case Deleted::TheCatalog: catalog.reset(); break;
            }
        });

        runEdit([&] {
            first->rename(L"A");
            second->rename(L"B");
        });

        EXPECT_TRUE(acted);
        EXPECT_EQ(heard.take("first"), played.first);
        EXPECT_EQ(heard.take("second"), played.second);
        EXPECT_EQ(manager()->dataModel(first.get()) != nullptr, played.deleted == Deleted::ALaterWrapper);
        EXPECT_EQ(manager()->dataModel(second.get()) != nullptr, played.deleted == Deleted::ItsOwnWrapper);
        // What is left goes on working, and goes with its catalog.
        runEdit([&] { first->rename(L"C"); });
        catalog.reset();
        deleteLaterNow();
        EXPECT_TRUE(firstDM.isNull() && secondDM.isNull());
    }
}

} // namespace
