#pragma once

#include "Geometry/OvGePoint3d.h"
#include "Manipulators/Angle/AngleManipulator.h"

#include <cstdint>

namespace Kv {

class CircularAngleManipulator;
class CircularCountManipulator;

using CompanionClassFactoryForCircularAngleManipulator = CompanionClassFactoryFor<CircularAngleManipulator>;
using CompanionClassFactoryForCircularCountManipulator = CompanionClassFactoryFor<CircularCountManipulator>;

/// The record of a circular pattern's angle handle: the angle record and the circle, with keys
/// "axisPoint", "axisDir", "startPoint", "wantsVisualCircle", "wantsUsedAngleArc" in that order.
class KV_API CircularAngleManipulatorPlacementData : public AngleManipulatorPlacementData {
    KR_INTERFACE(Kv::CircularAngleManipulatorPlacementData, AngleManipulatorPlacementData)

public:
    CircularAngleManipulatorPlacementData() = default;
    CircularAngleManipulatorPlacementData(const CircularAngleManipulatorPlacementData&) = default;
    CircularAngleManipulatorPlacementData& operator=(const CircularAngleManipulatorPlacementData&) = default;
    ~CircularAngleManipulatorPlacementData() override;

    const OvGePoint3d& circularAxisPoint() const { return m_circularAxisPoint; }
    void setCircularAxisPoint(const OvGePoint3d& point) { m_circularAxisPoint = point; }
    const OvGeVector3d& circularAxisDirection() const { return m_circularAxisDirection; }
    void setCircularAxisDirection(const OvGeVector3d& direction) { m_circularAxisDirection = direction; }
    const OvGePoint3d& circularStartPoint() const { return m_circularStartPoint; }
    void setCircularStartPoint(const OvGePoint3d& point) { m_circularStartPoint = point; }
    bool wantVisualCircle() const { return m_wantVisualCircle; }
    void setWantVisualCircle(bool value) { m_wantVisualCircle = value; }
    bool wantUsedAngleArc() const { return m_wantUsedAngleArc; }
    void setWantUsedAngleArc(bool value) { m_wantUsedAngleArc = value; }

    OvGePoint3d m_circularAxisPoint{0.0, 0.0, 0.0};
    OvGeVector3d m_circularAxisDirection{0.0, 0.0, 0.0};
    OvGePoint3d m_circularStartPoint{0.0, 0.0, 0.0};
    bool m_wantVisualCircle = false;
    bool m_wantUsedAngleArc = false;

protected:
    void onToJSON(Kr::JSONNode& out) const override;
    bool onFromJSON(const Kr::JSONNode& in) override;
};

/// The record of a circular pattern's count handle: the circular angle record, then "totalAngle"
/// and "count" (numbers). Reading separates an axis point that coincides with the start point, so
/// that the circle never degenerates.
class KV_API CircularCountManipulatorPlacementData : public CircularAngleManipulatorPlacementData {
    KR_INTERFACE(Kv::CircularCountManipulatorPlacementData, CircularAngleManipulatorPlacementData)

public:
    CircularCountManipulatorPlacementData() = default;
    CircularCountManipulatorPlacementData(const CircularCountManipulatorPlacementData&) = default;
    CircularCountManipulatorPlacementData& operator=(const CircularCountManipulatorPlacementData&) = default;
    ~CircularCountManipulatorPlacementData() override;

    const Kr::Parameters::ParameterValue<double>& totalAngleParam() const { return m_totalAngle; }
    Kr::Parameters::ParameterValue<double>& accessTotalAngleParam() { return m_totalAngle; }
    const Kr::Parameters::ParameterValue<int>& countParam() const { return m_count; }
    Kr::Parameters::ParameterValue<int>& accessCountParam() { return m_count; }

    Kr::Parameters::ParameterValue<double> m_totalAngle{6.283185307179586};
    Kr::Parameters::ParameterValue<int> m_count{0};

protected:
    void onToJSON(Kr::JSONNode& out) const override;
    bool onFromJSON(const Kr::JSONNode& in) override;

private:
    void separateDegenerateCircle(bool hadAxisPoint, bool hadStartPoint);
};

/// The angle handle of a circular pattern's angle input. It answers as an angle handle and can
/// tell the graphics side the occurrence count and symmetry of its input. Made only for a command.
class KV_API CircularAngleManipulator : public AngleManipulator {
public:
    static CircularAngleManipulator* make(InteractiveCommandBase* command);

    /// False and 0 unless the bound input is a circular angle input.
    void getCommandInputInfo(bool& symmetric, std::int32_t& occurrenceCount) const;

    /// Asks the event source straight away, without offering the query to the subscribers.
    void requeryPlacementData() override;

protected:
    explicit CircularAngleManipulator(InteractiveCommandBase* command, FollowedValueChanges followed = {});
    ~CircularAngleManipulator() override;
};

/// The count handle of a circular pattern: its angle is the step between two neighbouring
/// occurrences, and it keeps the total angle and the count coupled to it. One drag adds at most 20
/// occurrences to the count it began with. Answers as an angle handle; made only for a command.
class KV_API CircularCountManipulator : public CircularAngleManipulator {
public:
    /// Occurrences one drag may add.
    static constexpr std::int32_t maxDragGrowth = 20;

    static CircularCountManipulator* make(InteractiveCommandBase* command);

    const Kr::Parameters::ParameterValue<int>& countParam() const { return m_count; }
    const Kr::Parameters::ParameterValue<double>& totalAngle() const { return m_totalAngle; }
    bool hasCountChanged() const { return m_count.value() != m_dragBeginCount; }
    /// Keeps the count the drag starts from and drops the count's expression.
    void onManipulatorDragBegin();

    void requeryPlacementData() override;

protected:
    explicit CircularCountManipulator(InteractiveCommandBase* command);
    ~CircularCountManipulator() override;

    /// Re-derives the count from the angle after every accepted change.
    void onChanged() override;
    /// Follows the count input: its count sets the count and the angle between occurrences.
    void onFollowedValueChange(AngleValueCommandInput& input, const CommandInputValueChangeEvent& event) override;

private:
    double getAngleFromCount() const;
    std::int32_t getCountFromAngle() const;
    void onFetchedCountRecord(CircularCountManipulatorPlacementData& record);

    Kr::Parameters::ParameterValue<double> m_totalAngle{6.283185307179586};
    Kr::Parameters::ParameterValue<int> m_count{0};
    std::int32_t m_dragBeginCount = 0;
};

} // namespace Kv
