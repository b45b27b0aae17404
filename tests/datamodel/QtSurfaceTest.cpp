/*
 * Pins down what clients see of the wrappers through Qt's meta objects: property names and their
 * order, notifiers, signal signatures, enum values and class names. The first tests read static
 * meta objects and need no host, while the factory test makes an entity of each listed type and
 * wraps it. The registry test swaps factories in a registry shared by the whole process, so it
 * ends by putting back what it replaced.
 */
#include "DataModelFixture.h"

#include "datamodel/BodySketchDMs.h"
#include "datamodel/ComponentDM.h"
#include "datamodel/ComponentInstanceDM.h"
#include "datamodel/ContainerDMs.h"
#include "datamodel/JointDMs.h"
#include "datamodel/OverrideDMs.h"
#include "datamodel/RenamableDMs.h"
#include "datamodel/SettingsDMs.h"
#include "datamodel/WorkFeatureDMs.h"

#include <QMetaEnum>

using namespace DataModelTest;

namespace {

/// "name:CONSTANT" or "name:notifySignal" for each property the class adds to its base.
std::vector<std::string> ownProperties(const QMetaObject& meta)
{
    std::vector<std::string> out;
    // Indexes below propertyOffset belong to the base classes, so starting there leaves inherited
    // properties out.
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        const QMetaProperty property = meta.property(i);
        // A writable property fails the test here without stopping the loop, so the whole list is
        // still compared afterwards.
        EXPECT_FALSE(property.isWritable()) << property.name();
        out.push_back(
            std::string(property.name()) + ":"
            + (property.isConstant() ? std::string("CONSTANT") : property.notifySignal().name().toStdString()));
    }
    return out;
}

using Props = std::vector<std::string>;

TEST(QtSurfaceTest, EachWrapperDeclaresItsPropertiesInOrderReadOnlyConstantOrNotified)
{
    // Each renamable class declares these three itself instead of inheriting them, so they show up
    // in its own list, for BodyDM in the middle and for SketchDM before isVisible.
    const Props rename{"userName:userNameChanged", "renameText:renameTextChanged", "canRename:canRenameChanged"};
    // Takes head by value and appends to that copy, so nested calls can build a longer list
    // without changing rename.
    const auto with = [](Props head, const Props& tail) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    // Vectors compare element by element, so moving a property within its class fails as surely as
    // renaming it. An empty list means that the class adds nothing to its base. Where a class
    // lists isVisible although EntityDM has it, it declares the property anew, and Qt's lookup by
    // name finds the derived one first.
    const std::vector<std::pair<const QMetaObject*, Props>> table{
        {&Kv::EntityDM::staticMetaObject, {"entityId:CONSTANT", "isVisible:isVisibleChanged"}},
        {&Kv::BodiesDM::staticMetaObject, {"isSelectable:isSelectableChanged"}},
        {&Kv::SketchesDM::staticMetaObject, {"isVisible:isVisibleChanged"}},
        {&Kv::SurfaceGroupsDM::staticMetaObject, {}},
        {&Kv::SurfaceGroupDM::staticMetaObject, rename},
        {&Kv::WorkGeometryDM::staticMetaObject, rename},
        {&Kv::WorkPlaneDM::staticMetaObject, {}},
        {&Kv::NamedViewDM::staticMetaObject, {"name:nameChanged"}},
        {&Kv::BodyDM::staticMetaObject,
         with({"type:typeChanged", "isFlatPatternCenters:CONSTANT", "isFlatPatternExtentLines:CONSTANT"},
              with(rename, {"isSelectable:isSelectableChanged", "isVisible:isVisibleChanged"}))},
        {&Kv::SketchDM::staticMetaObject,
         with({"isFullyConstrained:isFullyConstrainedChanged"}, with(rename, {"isVisible:isVisibleChanged"}))},
        {&Kv::JointDOFDM::staticMetaObject, {"name:nameChanged", "onk:CONSTANT"}},
        {&Kv::ComponentDM::staticMetaObject,
         with({"childInstances:CONSTANT", "originWorkGeometry:CONSTANT", "workGeometries:CONSTANT", "bodies:CONSTANT",
               "cacheBodies:CONSTANT", "sketches:CONSTANT", "assyConstraints:CONSTANT", "overrides:CONSTANT",
               "jointOrigins:CONSTANT", "surfaceGroups:CONSTANT", "contactSets:CONSTANT", "motionStudies:CONSTANT",
               "isDerived:isDerivedChanged", "cyclingColor:cyclingColorChanged"},
              rename)},
        {&Kv::ComponentInstanceDM::staticMetaObject,
         with({"targetComponent:targetComponentChanged", "documentSettings:CONSTANT", "namedViews:CONSTANT",
               "selectionGroups:CONSTANT", "isXDocumentRef:isXDocumentRefChanged", "isRootComponentInstance:CONSTANT",
               "isSelectable:isSelectableChanged"},
              rename)},
        {&Kv::OverrideDM::staticMetaObject, {"sourceComponent:CONSTANT", "occurrencePath:CONSTANT"}},
        {&Kv::ComponentObjectVisibilityOverrideDM::staticMetaObject,
         {"isVisible:isVisibleChanged", "componentObject:CONSTANT"}},
        {&Kv::GroundComponentOverrideDM::staticMetaObject, {}},
        {&Kv::CommonDataAssetSettingsDM::staticMetaObject,
         {"unitSystem:unitSystemChanged", "threadSettings:CONSTANT", "isDirectModeling:isDirectModelingChanged"}},
        {&Kv::ThreadSettingsDM::staticMetaObject, {"isModeledThread:isModeledThreadChanged"}},
        {&Kv::UnitSystemDM::staticMetaObject, {"units:CONSTANT"}},
    };
    for (const auto& [meta, properties] : table)
        EXPECT_EQ(ownProperties(*meta), properties) << meta->className();
}

TEST(QtSurfaceTest, SignalsCarryTheTypesClientsBindTo)
{
    // Signatures are matched as text, with each type spelled as in the signal's declaration. That
    // is why typeChanged takes Types here and not a qualified name; changing only the spelling in
    // the header would break this test.
    const std::vector<std::pair<const QMetaObject*, const char*>> signatures{
        {&Kv::ComponentDM::staticMetaObject, "cacheBodiesChanged(QByteArray)"},
        {&Kv::ComponentDM::staticMetaObject, "cyclingColorChanged(QVariantList)"},
        {&Kv::CommonDataAssetSettingsDM::staticMetaObject, "unitSystemChanged(QString)"},
        {&Kv::BodyDM::staticMetaObject, "typeChanged(Types)"},
        {&Kv::ComponentInstanceDM::staticMetaObject, "targetComponentChanged(QByteArray)"},
    };
    // indexOfSignal also searches the base classes and gives -1 if it finds nothing. Asking for at
    // least methodOffset demands that the class itself declares the signal.
    for (const auto& [meta, signature] : signatures)
        EXPECT_GE(meta->indexOfSignal(signature), meta->methodOffset()) << meta->className() << " " << signature;

    const QMetaEnum types = QMetaEnum::fromType<Kv::BodyDM::Types>();
    EXPECT_STREQ(types.enumName(), "Types");
    // The numbers are pinned as well as the names, so inserting or reordering enumerators in a way
    // that shifts them shows up here.
    EXPECT_EQ(types.keyToValue("SheetMetal"), 18);
    EXPECT_EQ(types.keyToValue("Wire"), 32);
}

class FactoryTest : public Fixture {};

TEST_F(FactoryTest, EveryWrappedEntityTypeGetsItsWrapperNamedAfterItsClass)
{
    // A new wrapped type needs a row here to be covered, as the loop below checks only what is
    // listed.
    const std::vector<std::pair<const Kr::EntityMetaType*, const char*>> table{
        {Kr::BREP::Bodies::s_metaType(), "Kv::BodiesDM"},
        {Kr::BREP::Body::s_metaType(), "Kv::BodyDM"},
        {Kr::BREP::SurfaceGroup::s_metaType(), "Kv::SurfaceGroupDM"},
        {Kr::BREP::SurfaceGroups::s_metaType(), "Kv::SurfaceGroupsDM"},
        {Kr::NameView::NamedView::s_metaType(), "Kv::NamedViewDM"},
        {Kr::NameView::NamedViews::s_metaType(), "Kv::NamedViewsDM"},
        {Kr::Comp::AssyConstraints::s_metaType(), "Kv::AssyConstraintsDM"},
        {Kr::Comp::Component::s_metaType(), "Kv::ComponentDM"},
        {Kr::Comp::ComponentInstance::s_metaType(), "Kv::ComponentInstanceDM"},
        {Kr::Comp::ComponentInstances::s_metaType(), "Kv::ComponentInstancesDM"},
        {Kr::Comp::ComponentObjectVisibilityOverride::s_metaType(), "Kv::ComponentObjectVisibilityOverrideDM"},
        {Kr::Comp::ContactSet::s_metaType(), "Kv::ContactSetDM"},
        {Kr::Comp::ContactSets::s_metaType(), "Kv::ContactSetsDM"},
        {Kr::Comp::GroundComponentOverride::s_metaType(), "Kv::GroundComponentOverrideDM"},
        {Kr::Comp::Joint::s_metaType(), "Kv::JointDM"},
        {Kr::Comp::JointDOFRelationship::s_metaType(), "Kv::JointDOFRelationshipDM"},
        {Kr::Comp::JointOrigin::s_metaType(), "Kv::JointOriginDM"},
        {Kr::Comp::JointOrigins::s_metaType(), "Kv::JointOriginsDM"},
        {Kr::Comp::MotionStudies::s_metaType(), "Kv::MotionStudiesDM"},
        {Kr::Comp::MotionStudy::s_metaType(), "Kv::MotionStudyDM"},
        {Kr::Comp::Overrides::s_metaType(), "Kv::OverridesDM"},
        {Kr::Comp::SelectabilitySuppressionOverride::s_metaType(), "Kv::SelectabilitySuppressionOverrideDM"},
        {Kr::Comp::TransitionalRelationship::s_metaType(), "Kv::TransitionalRelationshipDM"},
        {Kr::Comp::VisibilitySuppressionOverride::s_metaType(), "Kv::VisibilitySuppressionOverrideDM"},
        {Kr::Geometry::OriginWorkGeometry::s_metaType(), "Kv::OriginWorkGeometryDM"},
        {Kr::Geometry::Sketch::s_metaType(), "Kv::SketchDM"},
        {Kr::Geometry::Sketches::s_metaType(), "Kv::SketchesDM"},
        {Kr::Geometry::WorkAxis::s_metaType(), "Kv::WorkAxisDM"},
        {Kr::Geometry::WorkGeometries::s_metaType(), "Kv::WorkGeometriesDM"},
        {Kr::Geometry::WorkGeometry::s_metaType(), "Kv::WorkGeometryDM"},
        {Kr::Geometry::WorkPlane::s_metaType(), "Kv::WorkPlaneDM"},
        {Kr::Geometry::WorkPoint::s_metaType(), "Kv::WorkPointDM"},
        {Kr::CommonData::SelectionGroup::s_metaType(), "Kv::SelectionGroupDM"},
        {Kr::CommonData::SelectionGroups::s_metaType(), "Kv::SelectionGroupsDM"},
        {Kr::CommonData::ThreadSettings::s_metaType(), "Kv::ThreadSettingsDM"},
    };
    for (const auto& [type, className] : table) {
        // The strong reference holds the entity while its wrapper is checked.
        auto made = asset()->createEntity(type);
        auto* wrapper = wrap(made.get());
        ASSERT_NE(wrapper, nullptr) << className;
        EXPECT_EQ(wrapper->objectName().toStdString(), className);
        EXPECT_EQ(wrapper->entityId(), made->id());
        EXPECT_EQ(manager()->dataModel(made.get()), wrapper);
        // qt_metacast finds an interface by its name, so the wrapper has to declare it to Qt's
        // meta-object system. Inheriting from it in C++ alone would give null.
        EXPECT_NE(wrapper->qt_metacast("Kr::INonTxdEntityObserver"), nullptr);
    }
    // The settings and unit systems stand outside the entity table.
    Kr::StrongRef<Kr::CommonData::CommonDataAssetSettings> settings(
        Kr::makeStrong<Kr::CommonData::CommonDataAssetSettings>(asset()));
    // Made without explicit units, since only the class of the wrapper matters here.
    Kr::StrongRef<Kr::Units::UnitSystem> units(Kr::makeStrong<Kr::Units::UnitSystem>(asset()));
    EXPECT_EQ(wrap(settings.get())->objectName(), QStringLiteral("Kv::CommonDataAssetSettingsDM"));
    EXPECT_EQ(wrap(units.get())->objectName(), QStringLiteral("Kv::UnitSystemDM"));
    EXPECT_EQ(wrap(asset()->createEntity(Kr::EntityMetaType::find("Plain")).get()), nullptr)
        << "a type without a factory gets no wrapper";
}

// The two factories are never called by the registry test, which only tells them apart by address.
// Returning null keeps them free of any wrapper to own.
Kv::EntityDM* firstFactory(const Kr::PassiveRef<Kr::Entity>&, Kv::EntityManager*, Pw::DataCatalog*)
{
    return nullptr;
}
Kv::EntityDM* secondFactory(const Kr::PassiveRef<Kr::Entity>&, Kv::EntityManager*, Pw::DataCatalog*)
{
    return nullptr;
}

TEST(FactoryRegistryTest, AFactoryTakenBackPutsBackTheOneItReplaced)
{
    using Function = decltype(&firstFactory);
    // Factories cannot be compared with each other, so each is reduced to an address: a plain
    // function gives its own, another callable the type_info of its target, and no factory gives
    // null. Two callables of the same type would therefore look alike.
    const auto registered = [](const Kr::EntityMetaType* type) -> const void* {
        const Kv::EntityManager::Factory factory = Kv::EntityManager::findFactory(type);
        if (const auto* function = factory.target<Function>())
            return reinterpret_cast<const void*>(*function);
        // The type_info lives as long as the program, so its address stays valid after the local
        // factory is gone.
        return factory ? &factory.target_type() : nullptr;
    };

    // A client's own type: each registration answers the one it replaced, which its taking back
    // puts back.
    const Kr::EntityMetaType* own = Kr::EntityMetaType::find("FactoryRegistryTest.Own");
    // Nothing is registered for this type yet, so the answer is an empty factory, which converts
    // to false.
    EXPECT_FALSE(Kv::EntityManager::registerFactory(own, firstFactory));
    const Kv::EntityManager::Factory replaced = Kv::EntityManager::registerFactory(own, secondFactory);
    EXPECT_EQ(registered(own), reinterpret_cast<const void*>(&secondFactory));
    // replaced holds firstFactory, the answer to the second registration. Handing it over is what
    // brings it back, so a caller has to keep that answer until then.
    Kv::EntityManager::unregisterFactory(own, replaced);
    EXPECT_EQ(registered(own), reinterpret_cast<const void*>(&firstFactory));
    // Without a factory to put back, the type is left with none.
    Kv::EntityManager::unregisterFactory(own);
    EXPECT_EQ(registered(own), nullptr);

    // A registration object over a type of the library's own puts the library's factory back.
    const Kr::EntityMetaType* points = Kr::Geometry::WorkPoint::s_metaType();
    const void* library = registered(points);
    // Without this, the comparison at the end could hold with no factory registered at all.
    ASSERT_NE(library, nullptr);
    {
        // The registration lasts as long as this object, so the inner block decides how long the
        // client's factory is in force. Its destructor restores the library's factory before the
        // last check.
        const Kv::RegisterEntityDMFactory<Kr::Geometry::WorkPoint, Kv::EntityDM> client;
        EXPECT_NE(registered(points), library);
    }
    EXPECT_EQ(registered(points), library);
}

} // namespace
