/*
 * Implements the hubs by firing one notification per method: a tell passes its payload on, an ask
 * passes a value by reference and returns what the subscribers left in it. Creation has two
 * stages. Each constructor only queues the companions of its own level, and postCreation, called
 * by make or CreateCompanion, creates them once the object is complete. Destruction mirrors this,
 * with each level releasing the companions before its own fields go.
 */
#include "Manipulators/ManipulatorUIData.h"

#include "CommandFramework/Previews/CommandPreview.h"
#include "Common/CompanionClassFactoryImpl.h"
#include "Manipulators/Linear/LinearManipulator.h"

// One factory instance for each hub class that queues companions below. The lines stand outside
// the namespace, hence the qualified names.
KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::ManipulatorUIData);
KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::AngleManipulatorUIData);
KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::LinearManipulatorUIData);

namespace Kv {

ManipulatorUIData::ManipulatorUIData(Manipulator* manipulator)
    : m_pManipulator(manipulator)
{
    // Queued and not created here, because during this constructor a derived hub is still only a
    // ManipulatorUIData and its own notifications do not exist yet.
    queueCompanionCreation<ManipulatorUIData>();
}

ManipulatorUIData::~ManipulatorUIData()
{
    // Its companions go while the data is whole: one may read it as it goes.
    releaseCompanions();
}

std::unique_ptr<ManipulatorUIData> ManipulatorUIData::make(Manipulator* manipulator)
{
    auto data = std::make_unique<ManipulatorUIData>(manipulator);
    data->postCreation();
    return data;
}

void ManipulatorUIData::hint(const std::wstring& text)
{
    m_hintNotification->notify(text);
}

void ManipulatorUIData::cursor(Kr::CursorResource* cursor)
{
    m_cursorNotification->notify(cursor);
}

void ManipulatorUIData::pushObjectPath(Kr::ObjectPath& path)
{
    m_objectPathNotification->notify(path);
}

void ManipulatorUIData::nodeChangeInvalidate(Kr::DataChange::EChangeType type)
{
    m_nodeChangeNotification->notify(type);
}

void ManipulatorUIData::addAdditionalGraphics(Kr::StrongRef<CommandPreview> preview)
{
    m_additionalGraphicsNotification->notify(std::move(preview));
}

void ManipulatorUIData::removeAdditionalGraphics()
{
    // The payload says nothing; the firing itself is the message. The background notifications of
    // the angle hub work the same way.
    m_removeAdditionalGraphicsNotification->notify(true);
}

void ManipulatorUIData::useInference(bool use)
{
    m_useInferenceNotification->notify(use);
}

std::uint64_t ManipulatorUIData::activeSelectionType()
{
    // The member itself is passed, so an answer persists: if a subscriber writes 4 and the next
    // call finds nobody to write, that call returns 4 again.
    m_activeSelectionTypeNotification->notify(m_activeSelectionType);
    return m_activeSelectionType;
}

Kr::Scene::NodePath ManipulatorUIData::scenePath()
{
    m_scenePathNotification->notify(m_scenePath);
    return m_scenePath;
}

// The Level tag keeps this private constructor apart from the public template, which accepts a
// plain Manipulator pointer too.
AngleManipulatorUIData::AngleManipulatorUIData(Manipulator* manipulator, Level)
    : ManipulatorUIData(manipulator)
{
    queueCompanionCreation<AngleManipulatorUIData>();
}

// Waiting for the base destructor would be too late, as the angle notifications are destroyed
// before it runs.
AngleManipulatorUIData::~AngleManipulatorUIData()
{
    // Its companions go while the data is whole: one may read it as it goes.
    releaseCompanions();
}

void AngleManipulatorUIData::hideBackground()
{
    m_hideBackgroundNotification->notify(true);
}

void AngleManipulatorUIData::showBackground()
{
    m_showBackgroundNotification->notify(true);
}

OvGeMatrix3d AngleManipulatorUIData::initialPivotOrigin()
{
    // Each call starts from a fresh default and stores nothing in the hub, unlike scenePath.
    return ask<OvGeMatrix3d>(m_initialPivotOriginNotification, OvGeMatrix3d());
}

OvGePoint3d AngleManipulatorUIData::currentPivotPoint()
{
    return ask<OvGePoint3d>(m_currentPivotPointNotification, OvGePoint3d(0.0, 0.0, 0.0));
}

OvGeVector3d AngleManipulatorUIData::axis()
{
    // The zero default has no direction, so a caller must test for it before normalising.
    return ask<OvGeVector3d>(m_axisNotification, OvGeVector3d(0.0, 0.0, 0.0));
}

LinearManipulatorUIData::LinearManipulatorUIData(LinearManipulator* manipulator)
    : ManipulatorUIData(manipulator)
{
    queueCompanionCreation<LinearManipulatorUIData>();
}

LinearManipulatorUIData::~LinearManipulatorUIData()
{
    // Its companions go while the data is whole: one may read it as it goes.
    releaseCompanions();
}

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
    // The default is a usable unit vector, but a caller cannot tell it from a subscriber's answer
    // of (1, 0, 0).
    return ask<OvGeVector3d>(m_directionNotification, OvGeVector3d(1.0, 0.0, 0.0));
}

void LinearManipulatorUIData::wantBillboard(bool want)
{
    m_wantBillboardNotification->notify(want);
}

} // namespace Kv
