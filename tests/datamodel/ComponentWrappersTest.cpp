/*
 * Takes the wrappers of components, instances, overrides and joints through transactions and
 * compares the child slots, properties and change signals that result. Most tests make entities,
 * wrap them, start watching a wrapper and then edit through runEdit, whose command flushes the
 * wrappers as it ends. The order of wrapping matters: a wrapper finds those of its collections
 * that were wrapped before it, while one wrapped later may leave its slot empty. The last tests
 * turn object paths into text and back, and need no wrappers.
 */
#include "DataModelFixture.h"

#include "datamodel/ComponentDM.h"
#include "datamodel/ComponentInstanceDM.h"
#include "datamodel/ContainerDMs.h"
#include "datamodel/EntityDMUtils.h"
#include "datamodel/JointDMs.h"
#include "datamodel/OverrideDMs.h"
#include "datamodel/SettingsDMs.h"

#include "Model/Paths/ObjectPath.h"
#include "Sessions/SessionMgr.h"

#include <QPointer>

using namespace DataModelTest;
using Lines = std::vector<std::string>;

namespace {

// Wraps the bodies and the overrides but not the sketches, so a test can tell a slot filled when
// the component's wrapper is made from one that stays empty. The component is left for the tests
// to wrap, because its wrapper settles these slots as it is made.
class ComponentWrappersTest : public Fixture {
protected:
    ComponentWrappersTest()
    {
        component = make<Kr::Comp::Component>();
        bodies = make<Kr::BREP::Bodies>(component.get());
        overrides = make<Kr::Comp::Overrides>(component.get());
        sketches = make<Kr::Geometry::Sketches>(component.get());
        wrap(bodies.get());
        wrap(overrides.get());
    }

    Kr::StrongRef<Kr::Comp::Component> component;
    Kr::StrongRef<Kr::BREP::Bodies> bodies;
    Kr::StrongRef<Kr::Comp::Overrides> overrides;
    Kr::StrongRef<Kr::Geometry::Sketches> sketches;
};

TEST_F(ComponentWrappersTest, AComponentHoldsItsCollectionsAtFixedIndexesAndFollowsOnlyItsCacheBodies)
{
    auto* componentDM = wrap<Kv::ComponentDM>(component.get());
    ASSERT_NE(componentDM, nullptr);
    auto* bodiesDM = manager()->dataModel(bodies.get());
    EXPECT_EQ(componentDM->childObject(Kv::ComponentDM::BodiesIndex), bodiesDM);
    EXPECT_EQ(componentDM->property("bodies").toByteArray(), bodiesDM->id());
    EXPECT_EQ(componentDM->childObject(Kv::ComponentDM::OverridesIndex), manager()->dataModel(overrides.get()));
    // The sketches entity exists but has no wrapper yet, so the slot is null and the property is
    // an empty id.
    EXPECT_EQ(componentDM->childObject(Kv::ComponentDM::SketchesIndex), nullptr);
    EXPECT_TRUE(componentDM->property("sketches").toByteArray().isEmpty());
    // Empty slots count too, such as that of the sketches, so an index keeps its meaning whichever
    // collections are there.
    EXPECT_EQ(componentDM->childCount(), Kv::ComponentDM::NextIndex);
    // Watched only now, so the log holds nothing but what the edit below causes.
    log.watch(componentDM, "component");

    Kr::StrongRef<Kr::BREP::Bodies> cache;
    runEdit([&] {
        cache = make<Kr::BREP::Bodies>(component.get());
        // This value is all that sets the second Bodies entity apart from the one the constructor
        // made under the same parent.
        cache->setValue("cache", true);
        wrap(cache.get());
        wrap(sketches.get());
        component->derived(true);
        component->cyclingColor(Kr::Color(0.5f, 0.5f, 0.5f, 0.25f));
    });
    auto* cacheDM = manager()->dataModel(cache.get());
    // The color line ends at "=" because the log reads the property as a string, which a list of
    // several values does not convert to. The last line has no "=" at all: cacheBodies is declared
    // CONSTANT, so the log finds no property that names this signal as its notifier.
    EXPECT_EQ(log.take("component"),
              (Lines{"Kv::ComponentDM.isDerivedChanged=true",
                     "Kv::ComponentDM.cyclingColorChanged=", "Kv::ComponentDM.cacheBodiesChanged"}));
    EXPECT_EQ(componentDM->childObject(Kv::ComponentDM::CacheBodiesIndex), cacheDM);
    EXPECT_EQ(componentDM->cacheBodies(), cacheDM->id());
    // The list ends with the fourth number given to Kr::Color. A float holds 0.25 exactly, so
    // plain equality works.
    EXPECT_EQ(componentDM->cyclingColor().back().toFloat(), 0.25f);
    EXPECT_EQ(componentDM->childObject(Kv::ComponentDM::SketchesIndex), nullptr) << "fixed at init";

    runEdit([&] { component->derived(false); });
    EXPECT_TRUE(componentDM->isDerived()) << "a derived component stays derived";
    EXPECT_TRUE(log.take("component").empty());
}

// The instance lives in one asset and its target in another, so the test shows which wrappers come
// from the manager of the instance's asset and which from that of the component's.
TEST_F(ComponentWrappersTest, AnInstanceLooksItsTargetUpOnlyOnceAskedAndTheRootShowsTheDesignSettings)
{
    // An assembly of its own, whose root instance places the sample design's component.
    Kr::Asset* assembly = design()->createAsset(L"Assembly", "TalvexAssetType");
    ASSERT_NE(Kv::SessionMgr::assetSession(assembly), nullptr);
    // The pointer argument only lets the compiler deduce T and is never read, hence the typed null
    // pointers in the calls.
    const auto makeIn = [assembly]<class T>(T*) { return Kr::Design::createEntity<T>(assembly); };
    auto views = makeIn((Kr::NameView::NamedViews*)nullptr);
    auto threads = makeIn((Kr::CommonData::ThreadSettings*)nullptr);
    auto groups = make<Kr::CommonData::SelectionGroups>(component.get());
    Kr::StrongRef<Kr::Units::UnitSystem> units(Kr::makeStrong<Kr::Units::UnitSystem>(
        Kr::Units::SimpleUnit::inch(), Kr::Units::SimpleUnit::radian(), assembly));
    Kr::StrongRef<Kr::CommonData::CommonDataAssetSettings> settings(
        Kr::makeStrong<Kr::CommonData::CommonDataAssetSettings>(assembly));
    settings->namedViews(views.get());
    settings->threadSettings(threads.get());
    settings->activeUnitSystem(units);
    auto adapter = std::make_unique<Kr::Comp::ComponentAssetAdapter>();
    adapter->assetSettings(settings);
    assembly->adapter(std::move(adapter));
    auto root = makeIn((Kr::Comp::ComponentInstance*)nullptr);
    root->rootComponentInstance(true);
    root->targetComponent(component.get());
    // All of these are wrapped before the root, whose documentSettings, namedViews and
    // selectionGroups are CONSTANT and name wrappers that must exist by then. The settings come
    // last, after the thread settings that they show as a child.
    for (Kr::Entity* entity : {(Kr::Entity*)views.get(), (Kr::Entity*)groups.get(), (Kr::Entity*)threads.get(),
                               (Kr::Entity*)units.get(), (Kr::Entity*)settings.get()})
        ASSERT_NE(wrap(entity), nullptr);
    auto* settingsDM = Kv::EntityManager::getDataModel(settings.get());
    EXPECT_EQ(settingsDM->childObject(Kv::CommonDataAssetSettingsDM::ThreadSettingsIndex),
              Kv::EntityManager::getDataModel(threads.get()));
    EXPECT_EQ(Kv::EntityManager::getDataModel(units.get())->property("units").toString(), QStringLiteral("in"));

    auto* rootDM = wrap<Kv::ComponentInstanceDM>(root.get());
    ASSERT_NE(rootDM, nullptr);
    EXPECT_EQ(rootDM->childObject(Kv::ComponentInstanceDM::DocumentSettingsIndex), settingsDM);
    EXPECT_EQ(rootDM->property("namedViews").toByteArray(), Kv::EntityManager::getDataModel(views.get())->id());
    // The groups hang under the component, so their wrapper is in the manager of the component's
    // asset, unlike the settings and views above.
    EXPECT_EQ(rootDM->childObject(Kv::ComponentInstanceDM::SelectionGroupsIndex), manager()->dataModel(groups.get()));
    // True because the target belongs to another asset than the instance, and known although the
    // target has no wrapper yet.
    EXPECT_TRUE(rootDM->isXDocumentRef());
    EXPECT_TRUE(rootDM->property("isVisible").toBool());
    log.watch(rootDM, "root");

    runEdit([&] { wrap(component.get()); });
    EXPECT_TRUE(log.take("root").empty()) << "nobody asked for the target yet";
    // This read does the lookup. The deletion below is then reported as a change of the target,
    // whereas the wrapping above, before any lookup, was not.
    EXPECT_EQ(rootDM->childObject(Kv::ComponentInstanceDM::TargetComponentIndex), manager()->dataModel(component.get()))
        << "found in the manager of the component's own asset";
    EXPECT_EQ(rootDM->targetComponent(), manager()->dataModel(component.get())->id());

    runEdit([&] {
        asset()->deleteEntity(component.get());
        root->rename(L"Top");
    });
    // A wrapper whose entity was deleted goes by deferred deletion, so the posted events are sent
    // before the log and the slot are read.
    deleteLaterNow();
    // The name is reported before the target although the deletion was called first. The value
    // after targetComponentChanged is empty because the target has no id any more, and without a
    // target the instance stops counting as a reference to another document.
    EXPECT_EQ(log.take("root"),
              (Lines{"Kv::ComponentInstanceDM.userNameChanged=Top", "Kv::ComponentInstanceDM.renameTextChanged=Top",
                     "Kv::ComponentInstanceDM.targetComponentChanged=",
                     "Kv::ComponentInstanceDM.isXDocumentRefChanged=false"}));
    EXPECT_EQ(rootDM->childObject(Kv::ComponentInstanceDM::TargetComponentIndex), nullptr);
}

TEST_F(ComponentWrappersTest, OverridesNameTheirSourceAndPathOnceAndFollowTheirFlag)
{
    auto first = make<Kr::Comp::ComponentInstance>();
    auto middle = make<Kr::Comp::ComponentInstance>();
    auto last = make<Kr::Comp::ComponentInstance>();
    auto hide = make<Kr::Comp::VisibilitySuppressionOverride>(overrides.get());
    hide->sourceComponentBase(component.get());
    hide->occurrencePath({first.get(), middle.get(), last.get()});
    // The override's sourceComponent and occurrencePath are CONSTANT, so the wrappers they name
    // are made before its own. Of the three occurrences, middle gets none.
    auto* firstDM = wrap(first.get());
    auto* lastDM = wrap(last.get());
    auto* componentDM = wrap(component.get());
    auto* hideDM = wrap<Kv::VisibilitySuppressionOverrideDM>(hide.get());
    ASSERT_NE(hideDM, nullptr);
    EXPECT_EQ(hideDM->sourceComponent(), componentDM->id());
    // An occurrence without a wrapper gives an empty id instead of being left out, so positions
    // still match those in the entity's path.
    EXPECT_EQ(hideDM->occurrencePath(), (QByteArrayList{firstDM->id(), QByteArray(), lastDM->id()}));
    EXPECT_EQ(manager()->dataModel(overrides.get())->childObjects(), (Pw::ModelObjectList{}))
        << "made before its member";
    log.watch(hideDM, "override");

    runEdit([&] { hide->visible(true); });
    EXPECT_EQ(log.take("override"), (Lines{"Kv::VisibilitySuppressionOverrideDM.isVisibleChanged=true"}));
    EXPECT_TRUE(hideDM->property("isVisible").toBool());
}

TEST_F(ComponentWrappersTest, AJointHasAChildPerDegreeOfFreedomRotationalFirst)
{
    auto joint = make<Kr::Comp::Joint>();
    // The first mask frees rotations, the second translations, with X in bit 0. Here 0b001 gives
    // type 0, and 0b101 gives types 3 and 5, a translation's type being 3 plus its bit.
    joint->freeAxes(0b001, 0b101);
    auto* jointDM = wrap(joint.get());
    const auto kinds = [&] {
        std::vector<int> out;
        for (auto* child : jointDM->childObjects())
            out.push_back(int(qobject_cast<Kv::JointDOFDM*>(child)->type()));
        return out;
    };
    EXPECT_EQ(kinds(), (std::vector<int>{0, 3, 5}));
    auto* kept = qobject_cast<Kv::JointDOFDM*>(jointDM->childObject(1));
    EXPECT_TRUE(catalog->contains(kept));
    EXPECT_EQ(kept->property("name").toString(), QStringLiteral("Translation X"));
    const QString onk = kept->onk();
    EXPECT_FALSE(onk.isEmpty());
    QStringList names;
    QObject::connect(kept, &Kv::JointDOFDM::nameChanged, [&](const QString& name) { names << name; });

    auto* dropped = jointDM->childObject(0);
    runEdit([&] {
        joint->freeAxes(0, 0b001);
        joint->dofName(Kr::Comp::JointDOF::eTranslationalX, L"Slide");
    });
    EXPECT_EQ(kinds(), (std::vector<int>{3}));
    // Dropping the rotation moves Translation X from index 1 to 0, but its wrapper is the same
    // object, so clients that hold it or its onk need not look it up again.
    EXPECT_EQ(jointDM->childObject(0), kept);
    EXPECT_EQ(names, QStringList{QStringLiteral("Slide")});
    EXPECT_EQ(kept->onk(), onk);
    // The dropped wrapper may be deleted by now, so its pointer is only looked up in the catalog.
    // A qobject_cast would read the object itself, hence the static one.
    EXPECT_FALSE(catalog->contains(static_cast<Pw::ReplicableObject*>(dropped)));
}

// The slot runs while the joint's wrapper is still handling the change, so that wrapper has to
// cope with losing the very child it is reporting on, or with being deleted itself.
TEST_F(ComponentWrappersTest, ASlotOfADegreeOfFreedomsNameMayDeleteItOrTheWrapperOfItsJoint)
{
    for (const bool jointWrapper : {false, true}) {
        SCOPED_TRACE(jointWrapper ? "the joint's wrapper" : "the degree of freedom");
        auto joint = make<Kr::Comp::Joint>();
        joint->freeAxes(0b001, 0b101);
        // QPointers turn null when their object is deleted, which is how the checks below learn
        // what the slot did.
        QPointer<Kv::EntityDM> jointDM(wrap(joint.get()));
        ASSERT_EQ(jointDM->childCount(), 3);
        QPointer<Kv::JointDOFDM> renamed(qobject_cast<Kv::JointDOFDM*>(jointDM->childObject(1)));
        QObject::connect(renamed.data(), &Kv::JointDOFDM::nameChanged, [&] {
            if (jointWrapper)
                delete jointDM.data();
            else
                delete renamed.data();
        });

        runEdit([&] { joint->dofName(Kr::Comp::JointDOF::eTranslationalX, L"Slide"); });

        if (jointWrapper) {
            EXPECT_TRUE(jointDM.isNull());
            continue;
        }
        ASSERT_FALSE(jointDM.isNull());
        EXPECT_TRUE(renamed.isNull());
        std::vector<int> kinds;
        for (auto* child : jointDM->childObjects())
            if (auto* dof = qobject_cast<Kv::JointDOFDM*>(child))
                kinds.push_back(int(dof->type()));
        EXPECT_EQ(kinds, (std::vector<int>{0, 5})) << "the deleted one is no child";
    }
}

// With no segment there is nothing to look an id up in, so reading has to give an empty path
// rather than fail.
TEST(ObjectPathTextTest, EntitiesAreWrittenInHexadecimalAndBadTextsReadAsEmptyPaths)
{
    Kr::ObjectPath path;
    EXPECT_TRUE(Kv::EntityDMUtils::getObjectPathString(path).isEmpty());
    for (const char* text : {"1f;zz", "1f->3", "a->b->c", "1f;", ""})
        EXPECT_TRUE(Kv::EntityDMUtils::getObjectPathFromString(QString::fromLatin1(text), nullptr).empty()) << text;
}

// Brings a host, whose asset supplies the entities and the segment that ids are looked up in.
class ObjectPathRoundTripTest : public Fixture {};

TEST_F(ObjectPathRoundTripTest, AQualifiedPathOfEntitiesReadsBackInItsSegment)
{
    std::vector<Kr::StrongRef<Kr::Entity>> made;
    // Goes on until an id reaches 0x2a, so that both entities of the path exist. The test for
    // empty comes first because back() needs an element.
    while (made.empty() || made.back()->id() < 0x2a)
        made.push_back(asset()->createEntity(Kr::EntityMetaType::find("Plain")));
    Kr::ObjectPath path;
    path.push(asset()->findEntity(0x1f));
    path.push(asset()->findEntity(0x2a));
    path.qualifyLeaf(3, 0x10);
    // Entity ids are joined by ";" and the leaf's two qualifiers follow "->". All numbers are
    // hexadecimal, so the qualifier 0x10 is written 10, not 16.
    EXPECT_EQ(Kv::EntityDMUtils::getObjectPathString(path), QStringLiteral("1f;2a->3;10"));
    const auto back = Kv::EntityDMUtils::getObjectPathFromString(QStringLiteral("1f;2a->3;10"), asset()->segment());
    EXPECT_EQ(back, path);
    // In turn: zz is no number, 1f->3 has half a qualifier, the third has two arrows, 1f; ends in
    // an empty entry, and ffff is well formed but finds no entity.
    for (const char* text : {"1f;zz", "1f->3", "a->b->c", "1f;", "ffff"})
        EXPECT_TRUE(Kv::EntityDMUtils::getObjectPathFromString(QString::fromLatin1(text), asset()->segment()).empty())
            << text;
}

TEST_F(ObjectPathRoundTripTest, TextThatOnlyBeginsLikeAnEntitysIdNamesNoEntity)
{
    std::vector<Kr::StrongRef<Kr::Entity>> made;
    while (made.empty() || made.back()->id() < 0x1f)
        made.push_back(asset()->createEntity(Kr::EntityMetaType::find("Plain")));
    // The well-formed text must give a path, or the empty results below would prove nothing. Cut
    // to 32 bits, 10000001f would be 1f and 100000003 would be 3, so overflow has to be refused as
    // well as trailing characters.
    ASSERT_FALSE(Kv::EntityDMUtils::getObjectPathFromString(QStringLiteral("1f->3;10"), asset()->segment()).empty());
    // Read loosely, each of these would be the path of the entity 0x1f.
    for (const char* text : {"10000001f", "1fzz", "1f ", "1f->100000003;10", "1f->3;10zz", "1f->3zz;10"})
        EXPECT_TRUE(Kv::EntityDMUtils::getObjectPathFromString(QString::fromLatin1(text), asset()->segment()).empty())
            << text;
}

} // namespace
