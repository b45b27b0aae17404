#include "Manipulators/ManipulatorUIData.h"

#include "CommandFramework/Previews/CommandPreview.h"
#include "Common/CompanionClassFactoryImpl.h"
#include "Manipulators/Linear/LinearManipulator.h"

KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::ManipulatorUIData);
KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::AngleManipulatorUIData);
KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::LinearManipulatorUIData);

namespace Kv {

namespace {

/// Hands `payload` to every subscriber, holding the notification for the whole walk.
template <class... Args, class... Payload>
void tell(const std::shared_ptr<Notification<Args...>>& notification, Payload&&... payload)
{
    const auto keepAlive = notification;
    keepAlive->notify(std::forward<Payload>(payload)...);
}

} // namespace

ManipulatorUIData::ManipulatorUIData(Manipulator* manipulator)
    : m_pManipulator(manipulator)
{
    queueCompanionCreation<ManipulatorUIData>();
}

ManipulatorUIData::~ManipulatorUIData() = default;

std::unique_ptr<ManipulatorUIData> ManipulatorUIData::make(Manipulator* manipulator)
{
    auto data = std::make_unique<ManipulatorUIData>(manipulator);
    data->postCreation();
    return data;
}

void ManipulatorUIData::hint(const std::wstring& text)
{
    tell(m_hintNotification, text);
}

void ManipulatorUIData::cursor(Kr::CursorResource* cursor)
{
    tell(m_cursorNotification, cursor);
}

void ManipulatorUIData::pushObjectPath(Kr::ObjectPath& path)
{
    tell(m_objectPathNotification, path);
}

void ManipulatorUIData::nodeChangeInvalidate(Kr::DataChange::EChangeType type)
{
    tell(m_nodeChangeNotification, type);
}

void ManipulatorUIData::addAdditionalGraphics(Kr::StrongRef<CommandPreview> preview)
{
    tell(m_additionalGraphicsNotification, std::move(preview));
}

void ManipulatorUIData::removeAdditionalGraphics()
{
    tell(m_removeAdditionalGraphicsNotification, true);
}

void ManipulatorUIData::useInference(bool use)
{
    tell(m_useInferenceNotification, use);
}

std::uint64_t ManipulatorUIData::activeSelectionType()
{
    tell(m_activeSelectionTypeNotification, m_activeSelectionType);
    return m_activeSelectionType;
}

Kr::Scene::NodePath ManipulatorUIData::scenePath()
{
    tell(m_scenePathNotification, m_scenePath);
    return m_scenePath;
}

AngleManipulatorUIData::AngleManipulatorUIData(Manipulator* manipulator, Level)
    : ManipulatorUIData(manipulator)
{
    queueCompanionCreation<AngleManipulatorUIData>();
}

AngleManipulatorUIData::~AngleManipulatorUIData() = default;

void AngleManipulatorUIData::hideBackground()
{
    tell(m_hideBackgroundNotification, true);
}

void AngleManipulatorUIData::showBackground()
{
    tell(m_showBackgroundNotification, true);
}

OvGeMatrix3d AngleManipulatorUIData::initialPivotOrigin()
{
    return ask<OvGeMatrix3d>(m_initialPivotOriginNotification, OvGeMatrix3d());
}

OvGePoint3d AngleManipulatorUIData::currentPivotPoint()
{
    return ask<OvGePoint3d>(m_currentPivotPointNotification, OvGePoint3d(0.0, 0.0, 0.0));
}

OvGeVector3d AngleManipulatorUIData::axis()
{
    return ask<OvGeVector3d>(m_axisNotification, OvGeVector3d(0.0, 0.0, 0.0));
}

LinearManipulatorUIData::LinearManipulatorUIData(LinearManipulator* manipulator)
    : ManipulatorUIData(manipulator)
{
    queueCompanionCreation<LinearManipulatorUIData>();
}

LinearManipulatorUIData::~LinearManipulatorUIData() = default;

std::unique_ptr<LinearManipulatorUIData> LinearManipulatorUIData::make(LinearManipulator* manipulator)
{
    auto data = std::make_unique<LinearManipulatorUIData>(manipulator);
    data->postCreation();
    return data;
}

OvGePoint3d LinearManipulatorUIData::initialPosition()
{
    return ask<OvGePoint3d>(m_initialPositionNotification, OvGePoint3d(0.0, 0.0, 0.0));
}

OvGePoint3d LinearManipulatorUIData::currentPosition()
{
    return ask<OvGePoint3d>(m_currentPositionNotification, OvGePoint3d(0.0, 0.0, 0.0));
}

OvGeVector3d LinearManipulatorUIData::direction()
{
    return ask<OvGeVector3d>(m_directionNotification, OvGeVector3d(1.0, 0.0, 0.0));
}

void LinearManipulatorUIData::wantBillboard(bool want)
{
    tell(m_wantBillboardNotification, want);
}

} // namespace Kv
