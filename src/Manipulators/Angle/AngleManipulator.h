#pragma once

#include "Geometry/OvGeMatrix3d.h"
#include "Geometry/OvGeVector3d.h"
#include "Manipulators/BoundInputManipulator.h"
#include "Manipulators/Manipulator.h"
#include "Manipulators/ManipulatorPlacementData.h"
#include "Model/Transactions/Transaction.h"
#include "Units/ParameterValue.h"

#include <memory>

namespace Kv {

class AngleManipulator;
class AngleValueCommandInput;
struct AngleValueCommandStepCache;

using CompanionClassFactoryForAngleManipulator = CompanionClassFactoryFor<AngleManipulator>;

/// The record of an angle handle: its pivot frames, the plane normal of the initial rotation, the
/// angle to show and four display switches. Its keys follow the base keys in this order:
/// "initialPivotOrigin", "currentPivotOrigin", "alignToStandardCoordSys", "initialPlaneNormal",
/// "angle" (the number only), "wantAxis", "want4DotsVisual", "wantDominantPlane",
/// "isInferencingEnabled".
class KV_API AngleManipulatorPlacementData : public ManipulatorPlacementData {
    KR_INTERFACE(Kv::AngleManipulatorPlacementData, ManipulatorPlacementData)

public:
    AngleManipulatorPlacementData() = default;
    AngleManipulatorPlacementData(const AngleManipulatorPlacementData&) = default;
    AngleManipulatorPlacementData& operator=(const AngleManipulatorPlacementData&) = default;
    ~AngleManipulatorPlacementData() override;

    const OvGeMatrix3d& initialPivotMatrix() const { return m_initialPivotMatrix; }
    void setInitialPivotMatrix(const OvGeMatrix3d& matrix) { m_initialPivotMatrix = matrix; }
    const OvGeMatrix3d& currentPivotMatrix() const { return m_currentPivotMatrix; }
    void setCurrentPivotMatrix(const OvGeMatrix3d& matrix) { m_currentPivotMatrix = matrix; }
    const Kr::Parameters::ParameterValue<double>& angleParam() const { return m_angle; }
    Kr::Parameters::ParameterValue<double>& accessAngleParam() { return m_angle; }
    bool wantAxis() const { return m_wantAxis; }
    void setWantAxis(bool value) { m_wantAxis = value; }
    bool want4DotsVisual() const { return m_want4DotsVisual; }
    void setWant4DotsVisual(bool value) { m_want4DotsVisual = value; }
    bool wantDominantPlane() const { return m_wantDominantPlane; }
    void setWantDominantPlane(bool value) { m_wantDominantPlane = value; }
    bool inferencingEnabled() const { return m_inferencingEnabled; }
    const OvGeVector3d& initialPlaneNormal() const { return m_initialPlaneNormal; }
    OvGeVector3d initialRotationAxis() const { return m_initialPlaneNormal; }

    // The fields are public, like every record's; the accessors above are the usual way in.
    OvGeMatrix3d m_initialPivotMatrix;
    OvGeMatrix3d m_currentPivotMatrix;
    Kr::Parameters::ParameterValue<double> m_angle{0.0};
    bool m_wantAxis = false;
    bool m_want4DotsVisual = true;
    bool m_wantDominantPlane = false;
    bool m_inferencingEnabled = false;
    OvGeVector3d m_initialPlaneNormal{0.0, 0.0, 0.0};
    OvGeMatrix3d alignToStandardCoordSys;

protected:
    void onToJSON(Kr::JSONNode& out) const override;
    bool onFromJSON(const Kr::JSONNode& in) override;
};

/// The on-canvas handle of one angle, in radians, kept as a parameter value that may carry an
/// expression. Every new angle is clamped to the limits of the bound angle input; the handle
/// follows that input's changed values and relays the input's transaction-step caching to its
/// graphics companion, which fills and applies the caches.
///
/// The bound input is observed: the handle forgets it when the input is destroyed, and its own
/// subscriptions end with it.
class KV_API AngleManipulator : public Manipulator, public BoundInputManipulator<AngleValueCommandInput> {
    KR_INTERFACE(Kv::AngleManipulator, Manipulator)

public:
    static AngleManipulator* make(InteractiveCommandBase* command);
    static AngleManipulator* make(Manipulator* parent);
    /// A child of the record's parent handle, given the record at once; null without a parent.
    static AngleManipulator* make(AngleManipulatorPlacementData* record);

    const Kr::Parameters::ParameterValue<double>& angle() const { return m_angle; }
    /// Takes a new angle clamped to the input's limits; the expression comes along only when the
    /// number needed no clamping, and is dropped otherwise. An unchanged number changes nothing. Reports the change
    /// with a change event when dragging or when `fire`, otherwise without one.
    void setAngle(const Kr::Parameters::ParameterValue<double>& value, bool fire);
    /// A dragged angle: clamps the number, drops the expression text and always reports.
    void setRotationInRadian(double radians);
    double adjustAngleRadiansWithinLimits(double radians) const;

    bool isDragging() const { return m_isDragging; }
    void isDragging(bool dragging) { m_isDragging = dragging; }
    bool produceNegativeValue() const { return m_produceNegativeValue; }
    void produceNegativeValue(bool value) { m_produceNegativeValue = value; }

    AngleValueCommandInput* commandInput() const;
    /// Binds `input` (null unbinds), ending the subscription to the earlier one.
    void commandInput(AngleValueCommandInput* input);

    /// Context 0 asks the step-begin subscribers, every other context the step-cache subscribers.
    void cacheTransactionStep(std::shared_ptr<AngleValueCommandStepCache>& cache,
                              Kr::ITransactionStepCacher::CacheContext context);
    void restoreCache(AngleValueCommandStepCache* cache);

    void requeryPlacementData() override;

    NotificationField<std::shared_ptr<AngleValueCommandStepCache>&> m_stepCacheNotification;
    NotificationField<std::shared_ptr<AngleValueCommandStepCache>&> m_stepBeginCacheNotification;
    NotificationField<AngleValueCommandStepCache*> m_restoreCacheNotification;

protected:
    /// Kinds that follow other value changes of their input pass their own filter.
    explicit AngleManipulator(InteractiveCommandBase* command, FollowedValueChanges followed = {});
    explicit AngleManipulator(Manipulator* parent, FollowedValueChanges followed = {});
    ~AngleManipulator() override;

    /// Subscribes to a fetched record's input, without binding it.
    void onFetchedPlacementData(ManipulatorPlacementData* record) override;
    /// A valid angle input's changed value moves the handle without a change event going back.
    void onFollowedValueChange(AngleValueCommandInput& input, const CommandInputValueChangeEvent& event) override;

    /// Sets the number alone, as a drag or a clamp does. The expression text goes with it: it no
    /// longer describes the number, and an input that took it back would undo the drag.
    void angleNumber(double radians)
    {
        m_angle.setValue(radians);
        m_angle.clearExpression();
    }

private:
    void init();

    bool m_produceNegativeValue = false;
    bool m_isDragging = false;
    Kr::Parameters::ParameterValue<double> m_angle;
};

} // namespace Kv
