#pragma once

#include "Manipulators/Linear/ProportionalLinearManipulator.h"

namespace Kv {

class SingleDistanceChamferManipulator;

using CompanionClassFactoryForSingleDistanceChamferManipulator =
    CompanionClassFactoryFor<SingleDistanceChamferManipulator>;

/// The record of a single-distance chamfer handle: the linear keys, then "tangentDir", "ratio"
/// and "isTipLeadingManipulator". Only the ratio reaches the handle; the rest is the companions'.
class KV_API ChamferDistanceManipulatorPlacementData : public LinearManipulatorPlacementData {
    KR_INTERFACE(Kv::ChamferDistanceManipulatorPlacementData, LinearManipulatorPlacementData)

public:
    ChamferDistanceManipulatorPlacementData() = default;
    ChamferDistanceManipulatorPlacementData(const ChamferDistanceManipulatorPlacementData&) = default;
    ChamferDistanceManipulatorPlacementData& operator=(const ChamferDistanceManipulatorPlacementData&) = default;
    ~ChamferDistanceManipulatorPlacementData() override;

    double ratio = 1.0;
    OvGeVector3d tangentDir{0.0, 0.0, 0.0};
    bool isTipLeadingManipulator = true;

protected:
    void onToJSON(Kr::JSONNode& out) const override;
    bool onFromJSON(const Kr::JSONNode& in) override;
};

/// The linear handle of a chamfer given by one distance: the chamfer distance is the handle's
/// distance times the ratio that the command's record supplies. It follows every value change of
/// its input, whatever the phase, not only the changed value.
class KV_API SingleDistanceChamferManipulator : public ProportionalLinearManipulator {
    KR_INTERFACE(Kv::SingleDistanceChamferManipulator, ProportionalLinearManipulator)

public:
    static SingleDistanceChamferManipulator* make(InteractiveCommandBase* command);

    double ratio() const override { return m_ratio; }
    double chamferDistance() const { return proportionalValue(); }
    /// Moves the handle to the chamfer distance; nothing happens for a ratio of exactly 0.
    void chamferDistance(double value) { proportionalValue(value); }

    /// The placement-query subscribers first, then the event source.
    void requeryPlacementData() override;

protected:
    explicit SingleDistanceChamferManipulator(InteractiveCommandBase* command);
    ~SingleDistanceChamferManipulator() override;

    /// Takes the record's ratio and follows its input; the distance stays.
    void onFetchedPlacementData(ManipulatorPlacementData* record) override;

private:
    double m_ratio = 1.0;
};

} // namespace Kv
