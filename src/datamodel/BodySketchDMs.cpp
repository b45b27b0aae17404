#include "datamodel/BodySketchDMs.h"

#include "datamodel/EntityDMUtils.h"

#include "Model/Design/DesignTypes.h"

#include <string>

namespace Kv {

namespace {
bool hasFlatPatternRole(const Kr::BREP::Body& body, const wchar_t* role)
{
    const auto* info = body._getValue<std::wstring>("FlatPatternInfo");
    return info && *info == role;
}
} // namespace

KV_DEFINE_ENTITY_DM_BASICS(BodyDM, EntityDM, Kr::BREP::Body, body)

void BodyDM::init()
{
    EntityDM::init();
    const auto* target = body();
    if (!target)
        return;
    m_isFlatPatternCenters = hasFlatPatternRole(*target, L"CenterLineBody");
    m_isFlatPatternExtentLines = hasFlatPatternRole(*target, L"ExtentLineBody");
    m_type = Types(target->getBodyType());
    m_rename = RenameState::read(target);
    m_isSelectable = ISelectabilityToggleDM::getIsSelectable(target);
    m_isVisible = IVisibilityToggleDM::getIsVisible(target);
}

void BodyDM::notify()
{
    EntityDM::notify();
    const auto* target = body();
    if (!target)
        return;
    refresh(m_type, Types(target->getBodyType()), &BodyDM::typeChanged);
    refreshRename<BodyDM>(m_rename, target);
    refresh(m_isSelectable, ISelectabilityToggleDM::getIsSelectable(target), &BodyDM::isSelectableChanged);
    refresh(m_isVisible, IVisibilityToggleDM::getIsVisible(target), &BodyDM::isVisibleChanged);
}

KV_DEFINE_ENTITY_DM_BASICS(SketchDM, EntityDM, Kr::Geometry::Sketch, sketch)

void SketchDM::init()
{
    EntityDM::init();
    const auto* target = sketch();
    if (!target)
        return;
    m_isFullyConstrained = target->isFullyConstrained();
    m_rename = RenameState::read(target);
    m_isVisible = IVisibilityToggleDM::getIsVisible(target);
    addManagedGroupChildren(-1);
}

void SketchDM::notify()
{
    EntityDM::notify();
    const auto* target = sketch();
    if (!target)
        return;
    refresh(m_isFullyConstrained, target->isFullyConstrained(), &SketchDM::isFullyConstrainedChanged);
    refreshRename<SketchDM>(m_rename, target);
    refresh(m_isVisible, IVisibilityToggleDM::getIsVisible(target), &SketchDM::isVisibleChanged);
    updateManagedGroupChildren(-1);
}

} // namespace Kv
