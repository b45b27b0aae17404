#pragma once

#include "Inputs/Values/RealValueCommandInput.h"
#include "Manipulators/BoundInputManipulator.h"
#include "Manipulators/Linear/LinearManipulator.h"

namespace Kv {

class StationaryManipulator;

using CompanionClassFactoryForStationaryManipulator = CompanionClassFactoryFor<StationaryManipulator>;

/// The parameter values at the two ends and the middle of a stationary handle's travel.
struct StationaryManipulatorRange {
    double minimum = 0.0;
    double current = 0.0;
    double maximum = 0.0;
};

/// The record of a stationary handle. After the base keys it writes "maxLength", "minLength" and
/// "currentParameterValue" and nothing else: none of the linear keys. The handle does not read
/// these fields; they are for its companions.
class KV_API StationaryManipulatorPlacementData : public LinearManipulatorPlacementData {
    KR_INTERFACE(Kv::StationaryManipulatorPlacementData, LinearManipulatorPlacementData)

public:
    StationaryManipulatorPlacementData() = default;
    StationaryManipulatorPlacementData(const StationaryManipulatorPlacementData&) = default;
    StationaryManipulatorPlacementData& operator=(const StationaryManipulatorPlacementData&) = default;
    ~StationaryManipulatorPlacementData() override;

    double maxLength = 0.0;
    double minLength = 0.0;
    double currentParameterValue = 0.0;

protected:
    void onToJSON(Kr::JSONNode& out) const override;
    bool onFromJSON(const Kr::JSONNode& in) override;
};

/// A linear handle that drives a parameter within a range: its distance is -1 at the range's
/// minimum, 0 at its current value and +1 at its maximum, extrapolated beyond. A drag writes into
/// no input; a value typed into an input that a record names moves the handle. The range is fixed.
class KV_API StationaryManipulator : public LinearManipulator, public BoundInputManipulator<RealValueCommandInput> {
    KR_INTERFACE(Kv::StationaryManipulator, LinearManipulator)

public:
    static StationaryManipulator* make(InteractiveCommandBase* command, const StationaryManipulatorRange& range,
                                       int textureOffsetX = 0, int textureOffsetY = 0);
    static StationaryManipulator* make(Manipulator* parent, const StationaryManipulatorRange& range,
                                       int textureOffsetX = 0, int textureOffsetY = 0);
    /// A child of the record's parent handle, placed by the record at once, fetched or not; the
    /// texture offset is the record's, truncated toward zero. Null for a null record or one without
    /// a parent handle.
    static StationaryManipulator* make(LinearManipulatorPlacementData* record, const StationaryManipulatorRange& range);

    const StationaryManipulatorRange& range() const { return m_range; }
    double distanceToParameter(double distance) const;
    /// 0 at the current value, and 0 for a value on a side of the range that is empty.
    double parameterToDistance(double parameter) const;
    double parameterValue() const { return distanceToParameter(distance()); }

    /// Asks the event source alone for a stationary record.
    void requeryPlacementData() override;

protected:
    StationaryManipulator(InteractiveCommandBase* command, const StationaryManipulatorRange& range, int textureOffsetX,
                          int textureOffsetY);
    StationaryManipulator(Manipulator* parent, const StationaryManipulatorRange& range, int textureOffsetX,
                          int textureOffsetY);
    StationaryManipulator(const StationaryManipulator&) = default;
    ~StationaryManipulator() override;

    /// Hears the record's input too.
    void onFetchedPlacementData(ManipulatorPlacementData* record) override;
    void onFollowedValueChange(RealValueCommandInput& input, const CommandInputValueChangeEvent& event) override;

private:
    StationaryManipulatorRange m_range;
};

} // namespace Kv
