#include "Model/Design/DesignTypes.h"

#include "Model/Documents/AssetSettings.h"

#include <string>

namespace Kr {

#define KR_DEFINE_ENTITY_TYPE(CLASS)                                                                                   \
    const EntityMetaType* CLASS::s_metaType()                                                                          \
    {                                                                                                                  \
        static const EntityMetaType* const type = EntityMetaType::define(                                              \
            #CLASS, [](Segment* segment, const EntityMetaType* meta, unsigned id, Entity* parent) -> Entity* {         \
                return new CLASS(segment, meta, id, parent);                                                           \
            });                                                                                                        \
        return type;                                                                                                   \
    }

KR_DEFINE_ENTITY_TYPE(Kr::BREP::Bodies)
KR_DEFINE_ENTITY_TYPE(Kr::BREP::Body)
KR_DEFINE_ENTITY_TYPE(Kr::BREP::SurfaceGroup)
KR_DEFINE_ENTITY_TYPE(Kr::BREP::SurfaceGroups)
KR_DEFINE_ENTITY_TYPE(Kr::NameView::NamedView)
KR_DEFINE_ENTITY_TYPE(Kr::NameView::NamedViews)
KR_DEFINE_ENTITY_TYPE(Kr::Geometry::WorkGeometry)
KR_DEFINE_ENTITY_TYPE(Kr::Geometry::WorkPoint)
KR_DEFINE_ENTITY_TYPE(Kr::Geometry::WorkAxis)
KR_DEFINE_ENTITY_TYPE(Kr::Geometry::WorkPlane)
KR_DEFINE_ENTITY_TYPE(Kr::Geometry::OriginWorkGeometry)
KR_DEFINE_ENTITY_TYPE(Kr::Geometry::WorkGeometries)
KR_DEFINE_ENTITY_TYPE(Kr::Geometry::Sketch)
KR_DEFINE_ENTITY_TYPE(Kr::Geometry::Sketches)
KR_DEFINE_ENTITY_TYPE(Kr::CommonData::SelectionGroup)
KR_DEFINE_ENTITY_TYPE(Kr::CommonData::SelectionGroups)
KR_DEFINE_ENTITY_TYPE(Kr::CommonData::ThreadSettings)
KR_DEFINE_ENTITY_TYPE(Kr::Comp::AssyConstraints)
KR_DEFINE_ENTITY_TYPE(Kr::Comp::ComponentInstances)
KR_DEFINE_ENTITY_TYPE(Kr::Comp::ContactSets)
KR_DEFINE_ENTITY_TYPE(Kr::Comp::JointOrigins)
KR_DEFINE_ENTITY_TYPE(Kr::Comp::MotionStudies)
KR_DEFINE_ENTITY_TYPE(Kr::Comp::Overrides)
KR_DEFINE_ENTITY_TYPE(Kr::Comp::ContactSet)
KR_DEFINE_ENTITY_TYPE(Kr::Comp::JointDOFRelationship)
KR_DEFINE_ENTITY_TYPE(Kr::Comp::MotionStudy)
KR_DEFINE_ENTITY_TYPE(Kr::Comp::TransitionalRelationship)
KR_DEFINE_ENTITY_TYPE(Kr::Comp::JointOrigin)
KR_DEFINE_ENTITY_TYPE(Kr::Comp::ComponentBase)
KR_DEFINE_ENTITY_TYPE(Kr::Comp::Component)
KR_DEFINE_ENTITY_TYPE(Kr::Comp::ComponentBaseInstance)
KR_DEFINE_ENTITY_TYPE(Kr::Comp::ComponentInstance)
KR_DEFINE_ENTITY_TYPE(Kr::Comp::Override)
KR_DEFINE_ENTITY_TYPE(Kr::Comp::ComponentObjectVisibilityOverride)
KR_DEFINE_ENTITY_TYPE(Kr::Comp::GroundComponentOverride)
KR_DEFINE_ENTITY_TYPE(Kr::Comp::SelectabilitySuppressionOverride)
KR_DEFINE_ENTITY_TYPE(Kr::Comp::VisibilitySuppressionOverride)
KR_DEFINE_ENTITY_TYPE(Kr::Comp::Joint)

namespace Comp {

namespace {
template <class T>
StrongRef<T> strong(T* entity)
{
    return StrongRef<T>(entity);
}
} // namespace

StrongRef<Overrides> ComponentBase::overrides() const
{
    return strong(childOfType<Overrides>());
}

Color ComponentBase::cyclingColor() const
{
    return Color(float(real("colorRed", 0.5)), float(real("colorGreen", 0.5)), float(real("colorBlue", 0.5)),
                 float(real("colorAlpha", 1.0)));
}

void ComponentBase::cyclingColor(const Color& color)
{
    setValue("colorRed", double(color.red()));
    setValue("colorGreen", double(color.green()));
    setValue("colorBlue", double(color.blue()));
    setValue("colorAlpha", double(color.alpha()));
}

StrongRef<ComponentInstances> Component::componentInstances() const
{
    return strong(childOfType<ComponentInstances>());
}

StrongRef<Geometry::OriginWorkGeometry> Component::originWorkGeometry() const
{
    return strong(childOfType<Geometry::OriginWorkGeometry>());
}

StrongRef<Geometry::WorkGeometries> Component::workGeometries() const
{
    return strong(childOfType<Geometry::WorkGeometries>());
}

namespace {
BREP::Bodies* bodiesOf(const Component& component, bool cache)
{
    for (auto* child : component.liveChildren())
        if (child->isSameOrDerivedFrom(BREP::Bodies::interfaceId())
            && static_cast<BREP::Bodies*>(child)->flag("cache", false) == cache)
            return static_cast<BREP::Bodies*>(child);
    return nullptr;
}
} // namespace

StrongRef<BREP::Bodies> Component::bodies() const
{
    return strong(bodiesOf(*this, false));
}

StrongRef<BREP::Bodies> Component::cacheBodies() const
{
    return strong(bodiesOf(*this, true));
}

StrongRef<Geometry::Sketches> Component::sketches() const
{
    return strong(childOfType<Geometry::Sketches>());
}

StrongRef<AssyConstraints> Component::assyConstraints() const
{
    return strong(childOfType<AssyConstraints>());
}

StrongRef<JointOrigins> Component::jointOrigins() const
{
    return strong(childOfType<JointOrigins>());
}

StrongRef<BREP::SurfaceGroups> Component::surfaceGroups() const
{
    return strong(childOfType<BREP::SurfaceGroups>());
}

StrongRef<ContactSets> Component::contactSets() const
{
    return strong(childOfType<ContactSets>());
}

StrongRef<MotionStudies> Component::motionStudies() const
{
    return strong(childOfType<MotionStudies>());
}

StrongRef<CommonData::SelectionGroups> Component::selectionGroups() const
{
    return strong(childOfType<CommonData::SelectionGroups>());
}

StrongRef<Component> ComponentInstance::targetComponent() const
{
    return strong(static_cast<Component*>(reference("target")));
}

bool ComponentInstance::isXDocumentRef() const
{
    const auto target = targetComponent();
    return target && target->asset() != asset();
}

StrongRef<ComponentBase> Override::sourceComponentBase() const
{
    return strong(static_cast<ComponentBase*>(reference("source")));
}

void BaseOccurrencePath::push(ComponentBaseInstance* instance)
{
    m_instances.emplace_back(instance);
}

BaseOccurrencePath Override::occurrencePath() const
{
    BaseOccurrencePath path;
    const auto size = number("pathSize", 0);
    for (long long i = 0; i < size; ++i)
        path.push(static_cast<ComponentBaseInstance*>(reference("path" + std::to_string(i))));
    return path;
}

void Override::occurrencePath(const std::vector<ComponentBaseInstance*>& instances)
{
    for (size_t i = 0; i < instances.size(); ++i)
        reference("path" + std::to_string(i), instances[i]);
    setValue("pathSize", (long long)instances.size());
}

JointDOF::JointDOF(Joint* joint, EType type)
    : m_joint(joint)
    , m_type(type)
    , m_jointId(joint ? joint->id() : 0)
{
}

namespace {
std::wstring defaultDOFName(JointDOF::EType type)
{
    static const wchar_t* const names[] = {L"Rotation X",    L"Rotation Y",    L"Rotation Z",
                                           L"Translation X", L"Translation Y", L"Translation Z"};
    return names[type];
}
} // namespace

std::wstring JointDOF::userName() const
{
    return defaultDOFName(m_type);
}

void JointDOF::getOnk(Onk& onk) const
{
    onk.strName = "JointDOF";
    onk.strRep = std::to_string(m_jointId) + ":" + std::to_string(int(m_type));
}

JointDOF* Joint::dof(JointDOF::EType type) const
{
    const bool rotational = type < JointDOF::eTranslationalX;
    const int axis = rotational ? int(type) : int(type) - JointDOF::eTranslationalX;
    const auto bits = number(rotational ? "rotational" : "translational", 0);
    if (type < JointDOF::eRotationalX || type > JointDOF::eTranslationalZ || !(bits & (1LL << axis)))
        return nullptr;
    auto& held = m_dofs[size_t(type)];
    if (!held)
        held = StrongRef<JointDOF>(new JointDOF(const_cast<Joint*>(this), type));
    return held.get();
}

JointDOF* Joint::rotationalDOF(int index) const
{
    return index >= 0 && index < 3 ? dof(JointDOF::EType(JointDOF::eRotationalX + index)) : nullptr;
}

JointDOF* Joint::translationalDOF(int index) const
{
    return index >= 0 && index < 3 ? dof(JointDOF::EType(JointDOF::eTranslationalX + index)) : nullptr;
}

std::wstring Joint::getDOFUserName(JointDOF::EType type) const
{
    const auto named = text("dofName" + std::to_string(int(type)));
    if (!named.empty())
        return named;
    return defaultDOFName(type);
}

void Joint::freeAxes(int rotational, int translational)
{
    setValue("rotational", (long long)rotational);
    setValue("translational", (long long)translational);
}

void Joint::dofName(JointDOF::EType type, const std::wstring& name)
{
    setValue("dofName" + std::to_string(int(type)), name);
}

} // namespace Comp
Comp::ComponentAssetAdapter::ComponentAssetAdapter(Asset* asset)
    : m_root(Design::createEntity<Component>(asset).get())
{
}

StrongRef<Comp::Component> Comp::ComponentAssetAdapter::rootComponent() const
{
    Component* root = m_root.get();
    return root && root->isAlive() ? StrongRef<Component>(root) : StrongRef<Component>();
}

std::wstring Comp::ComponentBase::persistentIdentifier(const Entity* component)
{
    const auto* text = component ? component->_getValue<std::wstring>("persistentIdentifier") : nullptr;
    return text ? *text : std::wstring();
}

void Comp::ComponentBase::persistentIdentifier(Entity* component, const std::wstring& identifier)
{
    if (component)
        component->setValue("persistentIdentifier", identifier);
}

} // namespace Kr
