/*
 * Exercises a catalog that finds published objects by id and keeps named variables, whose values
 * here are mostly such ids. An object is added, its id is stored under a variable name, and a
 * reader goes from the variable to the id and on to the live object. The catalog refers to objects
 * without owning them, so an entry ends by removal or by the object's death. The last tests use
 * the one catalog shared by the whole process.
 */
#include "Replication/DataCatalog.h"
#include "Replication/ListObject.h"

#include "Foundation/AppLog.h"
#include "Foundation/TextConversion.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

/// A published object with a secret property, as a sign-in form has.
class SignIn : public Pw::ReplicableObject {
public:
    SignIn()
    {
        setProperty("userName", QStringLiteral("ada"));
        setProperty("password", QStringLiteral("s3cret-Pa55"));
    }
};

TEST(ReplicationCatalogTest, ObjectsAreFoundByIdUntilRemovedOrDestroyed)
{
    Pw::DataCatalog catalog;
    QList<QByteArray> removedIds;
    QObject::connect(&catalog, &Pw::DataCatalog::objectRemoved, [&](const QByteArray& id) { removedIds.append(id); });

    auto kept = std::make_unique<Pw::StandardLeafObject>();
    auto dying = std::make_unique<Pw::StandardListObject>();
    const QByteArray keptId = catalog.addObject(kept.get());
    const QByteArray dyingId = catalog.addObject(dying.get());
    EXPECT_EQ(keptId, kept->id());
    // Adding the same object again returns its existing id and creates no second entry, as the
    // list of objects below confirms.
    EXPECT_EQ(catalog.addObject(kept.get()), keptId);
    EXPECT_EQ(catalog.object(dyingId), dying.get());
    EXPECT_EQ(catalog.objects(), (QList<Pw::ReplicableObject*>{kept.get(), dying.get()}));
    EXPECT_TRUE(catalog.addObject(nullptr).isEmpty());

    // Destroying an object is enough to take it out of the catalog, with the same signal as an
    // explicit removal.
    dying.reset();
    EXPECT_EQ(catalog.object(dyingId), nullptr);

    EXPECT_TRUE(catalog.removeItem(kept.get()));
    EXPECT_FALSE(catalog.removeItem(kept.get()));
    EXPECT_EQ(catalog.object(keptId), nullptr);
    EXPECT_TRUE(catalog.objects().isEmpty());
    // The order follows the events: the destroyed object first, then the removed one. The failed
    // second removal announces nothing.
    EXPECT_EQ(removedIds, (QList<QByteArray>{dyingId, keptId}));

    // Removal never deletes: the object lives on and can be entered again.
    EXPECT_EQ(kept->id(), keptId);
    EXPECT_EQ(catalog.addObject(kept.get()), keptId);
}

TEST(ReplicationCatalogTest, ChildrenOfTheCatalogGoWithItAndLeaveTheirListsCleanly)
{
    Pw::StandardListObject list;
    {
        Pw::DataCatalog catalog;
        // The catalog is the wrapper's QObject parent and deletes it at the end of this block. The
        // list outlives both and must drop its pointer by then.
        auto* wrapper = new Pw::StandardLeafObject(&catalog);
        catalog.addObject(wrapper);
        list.insertChild(wrapper);
        ASSERT_EQ(list.childCount(), 1);
    }
    EXPECT_EQ(list.childCount(), 0);
}

TEST(ReplicationCatalogTest, VariablesAreSetReadAndCleared)
{
    Pw::DataCatalog catalog;
    int changes = 0;
    QObject::connect(&catalog, &Pw::DataCatalog::variableChanged, [&] { ++changes; });
    Pw::StandardLeafObject model;
    catalog.setVariable("busyOperationModel", QVariant(model.id()));
    EXPECT_EQ(catalog.variable("busyOperationModel").toByteArray(), model.id());
    catalog.variableCleared("busyOperationModel");
    EXPECT_FALSE(catalog.hasVariable("busyOperationModel"));
    EXPECT_FALSE(catalog.variable("busyOperationModel").isValid());
    catalog.variableCleared("busyOperationModel");
    // Setting and the first clearing count as changes. Clearing a variable that is already gone
    // does not.
    EXPECT_EQ(changes, 2);
}

TEST(ReplicationCatalogTest, TheRegistryIsMadeOnceWithOnePrimaryCatalog)
{
    auto* registry = Pw::DataRegistry::get();
    ASSERT_NE(registry, nullptr);
    EXPECT_EQ(Pw::DataRegistry::get(), registry);
    ASSERT_NE(registry->primaryRootData(), nullptr);

    Pw::ReplicableObject state;
    auto* catalog = registry->primaryRootData();
    catalog->setVariable("applicationState", QVariant(Pw::QObjectDataCategory::get().addObject(catalog, &state)));
    const QByteArray id = catalog->variable("applicationState").toByteArray();
    EXPECT_EQ(Pw::QObjectDataCategory::get().object(catalog, id), &state);
    // Without a catalog the lookup finds nothing, even though the id is valid in the primary one.
    EXPECT_EQ(Pw::QObjectDataCategory::get().object(nullptr, id), nullptr);
}

TEST(ReplicationCatalogTest, PublishingKeepsPropertyNamesButNeverTheirValues)
{
    // The log is shared by the process, so it is emptied first and the search below sees only
    // lines written from here on.
    Kr::AppLogMgr::get().clear();
    auto* catalog = Pw::DataRegistry::get()->primaryRootData();
    SignIn form;
    // The record lists property names only, so publishing has no values to pass on.
    const Pw::PropertyRecord record{{"userName", "password"}};
    const QByteArray id = Pw::QObjectDataCategory::get().addObject(catalog, &form, &record);
    catalog->setVariable("signIn", QVariant(id));

    EXPECT_EQ(catalog->publishedProperties(&form), record.names);
    // A changed value is read from the object itself, never from a copy.
    form.setProperty("password", QStringLiteral("changed"));
    EXPECT_EQ(catalog->object(id)->property("password").toString(), QStringLiteral("changed"));

    for (const auto& name : catalog->variableNames())
        EXPECT_FALSE(catalog->variable(name).toString().contains("changed"));
    for (const auto& line : Kr::AppLogMgr::get().lines())
        EXPECT_EQ(line.text.find(L"changed"), std::wstring::npos);
}

} // namespace
