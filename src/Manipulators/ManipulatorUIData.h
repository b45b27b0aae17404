#pragma once

#include "Common/Export.h"
#include "Common/Notification.h"
#include "Common/StateChangeNotifyUtil.h"
#include "Foundation/RefCounted.h"
#include "Geometry/OvGeMatrix3d.h"
#include "Geometry/OvGePoint3d.h"
#include "Geometry/OvGeVector3d.h"
#include "Manipulators/Manipulator.h"
#include "Model/DataChange.h"
#include "Model/Paths/ObjectPath.h"
#include "Scene/NodePath.h"

#include <concepts>
#include <cstdint>
#include <memory>
#include <string>

namespace Kr {
class CursorResource;
}

namespace Kv {

class CommandPreview;
class LinearManipulator;
class ManipulatorUIData;
class AngleManipulatorUIData;
class LinearManipulatorUIData;

using CompanionClassFactoryForManipulatorUIData = CompanionClassFactoryFor<ManipulatorUIData>;
using CompanionClassFactoryForAngleManipulatorUIData = CompanionClassFactoryFor<AngleManipulatorUIData>;
using CompanionClassFactoryForLinearManipulatorUIData = CompanionClassFactoryFor<LinearManipulatorUIData>;

/// The hub through which the graphics and user-interface companions of one handle tell and ask
/// each other. Nothing in this library makes one: the application's libraries do, for a handle,
/// and own it. A tell hands its payload to every subscriber; an ask lets every subscriber write
/// into a value (a later one sees what an earlier one wrote) and answers what is left.
///
/// The handle is observed, not tracked: the owner stops using the hub before the handle goes.
/// A copy shares every notification with its source.
class KV_API ManipulatorUIData : public ScNotifier {
public:
    static std::unique_ptr<ManipulatorUIData> make(Manipulator* manipulator);

    explicit ManipulatorUIData(Manipulator* manipulator);
    ManipulatorUIData(const ManipulatorUIData& other) = default;
    ManipulatorUIData& operator=(const ManipulatorUIData&) = delete;
    /// Fires no destroying notification.
    ~ManipulatorUIData() override;

    /// Creates the companions of a hub made without `make`.
    void CreateCompanion() { postCreation(); }
    Manipulator* getManipulator() const { return m_pManipulator; }

    void hint(const std::wstring& text);
    void cursor(Kr::CursorResource* cursor);
    /// Subscribers may change the path; later ones and the caller see the change.
    void pushObjectPath(Kr::ObjectPath& path);
    void nodeChangeInvalidate(Kr::DataChange::EChangeType type);
    void addAdditionalGraphics(Kr::StrongRef<CommandPreview> preview);
    void removeAdditionalGraphics();
    void useInference(bool use);

    /// Starts from the previous answer (0 before the first).
    std::uint64_t activeSelectionType();
    /// Starts from the previous answer (the empty path before the first).
    Kr::Scene::NodePath scenePath();

    NotificationField<Kr::DataChange::EChangeType> m_nodeChangeNotification;
    NotificationField<const std::wstring&> m_hintNotification;
    NotificationField<Kr::CursorResource*> m_cursorNotification;
    NotificationField<Kr::ObjectPath&> m_objectPathNotification;
    NotificationField<unsigned long long&> m_activeSelectionTypeNotification;
    NotificationField<Kr::Scene::NodePath&> m_scenePathNotification;
    NotificationField<Kr::StrongRef<CommandPreview>> m_additionalGraphicsNotification;
    NotificationField<bool> m_removeAdditionalGraphicsNotification;
    NotificationField<bool> m_useInferenceNotification;

private:
    Manipulator* m_pManipulator;
    Kr::Scene::NodePath m_scenePath;
    unsigned long long m_activeSelectionType = 0;
};

/// The hub of an angle handle: its background, pivot and axis.
class KV_API AngleManipulatorUIData : public ManipulatorUIData {
public:
    /// For an angle handle (`Kv::AngleManipulator`).
    template <class Angle>
    requires std::derived_from<Angle, Manipulator>
    static std::unique_ptr<AngleManipulatorUIData> make(Angle* manipulator)
    {
        auto data = std::make_unique<AngleManipulatorUIData>(manipulator);
        data->postCreation();
        return data;
    }

    template <class Angle>
    requires std::derived_from<Angle, Manipulator>
    explicit AngleManipulatorUIData(Angle* manipulator)
        : AngleManipulatorUIData(static_cast<Manipulator*>(manipulator), Level{})
    {
    }
    AngleManipulatorUIData(const AngleManipulatorUIData& other) = default;
    ~AngleManipulatorUIData() override;

    void hideBackground();
    void showBackground();
    /// The identity unless a subscriber answers.
    OvGeMatrix3d initialPivotOrigin();
    /// The origin unless a subscriber answers.
    OvGePoint3d currentPivotPoint();
    /// (0, 0, 0) unless a subscriber answers.
    OvGeVector3d axis();

    NotificationField<bool> m_hideBackgroundNotification;
    NotificationField<bool> m_showBackgroundNotification;
    NotificationField<OvGeMatrix3d&> m_initialPivotOriginNotification;
    NotificationField<OvGePoint3d&> m_currentPivotPointNotification;
    NotificationField<OvGeVector3d&> m_axisNotification;

private:
    struct Level {};
    AngleManipulatorUIData(Manipulator* manipulator, Level);
};

/// The hub of a linear handle: its positions, direction and billboard switch.
class KV_API LinearManipulatorUIData : public ManipulatorUIData {
public:
    static std::unique_ptr<LinearManipulatorUIData> make(LinearManipulator* manipulator);

    explicit LinearManipulatorUIData(LinearManipulator* manipulator);
    LinearManipulatorUIData(const LinearManipulatorUIData& other) = default;
    ~LinearManipulatorUIData() override;

    /// The origin unless a subscriber answers.
    OvGePoint3d initialPosition();
    OvGePoint3d currentPosition();
    /// The X axis unless a subscriber answers.
    OvGeVector3d direction();
    void wantBillboard(bool want);

    NotificationField<OvGePoint3d&> m_initialPositionNotification;
    NotificationField<OvGePoint3d&> m_currentPositionNotification;
    NotificationField<OvGeVector3d&> m_directionNotification;
    NotificationField<bool> m_wantBillboardNotification;
};

} // namespace Kv
