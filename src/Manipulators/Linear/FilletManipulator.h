#pragma once

#include "Inputs/ManipulatorEvents.h"
#include "Manipulators/Linear/ProportionalLinearManipulator.h"

#include <cstdint>

namespace Kv {

class FilletManipulator;

using CompanionClassFactoryForFilletManipulator = CompanionClassFactoryFor<FilletManipulator>;

/// The record of a fillet handle: the linear keys, then "tangentDir", "angle" and
/// "isTipLeadingManipulator". Only the angle reaches the handle; the rest is the companions'.
class KV_API FilletManipulatorPlacementData : public LinearManipulatorPlacementData {
    KR_INTERFACE(Kv::FilletManipulatorPlacementData, LinearManipulatorPlacementData)

public:
    FilletManipulatorPlacementData() = default;
    FilletManipulatorPlacementData(const FilletManipulatorPlacementData&) = default;
    FilletManipulatorPlacementData& operator=(const FilletManipulatorPlacementData&) = default;
    ~FilletManipulatorPlacementData() override;

    double angle = 0.0;
    OvGeVector3d tangentDir{0.0, 0.0, 0.0};
    bool isTipLeadingManipulator = true;

protected:
    void onToJSON(Kr::JSONNode& out) const override;
    bool onFromJSON(const Kr::JSONNode& in) override;
};

/// The linear handle of a fillet's radius: the radius is the distance times a ratio that follows
/// from the fillet's angle (see `ratio`). The fillet input makes and binds it.
class KV_API FilletManipulator : public ProportionalLinearManipulator {
    KR_INTERFACE(Kv::FilletManipulator, ProportionalLinearManipulator)

public:
    static FilletManipulator* make(InteractiveCommandBase* command);

    /// In radians; storing it notifies nobody and leaves the distance where it is.
    double angle() const { return m_angle; }
    void angle(double radians) { m_angle = radians; }

    /// cos(angle / 2) / (1 − cos(angle / 2)), or 1 when that is essentially zero or the angle is
    /// too close to a full turn for the quotient to mean anything.
    double ratio() const override;
    double radius() const { return proportionalValue(); }
    /// Moves the handle to the radius; nothing happens for a ratio of exactly 0.
    void radius(double value) { proportionalValue(value); }

    /// Asks the event source alone; the placement-query subscribers are not offered the query.
    void requeryPlacementData() override;

protected:
    explicit FilletManipulator(InteractiveCommandBase* command);
    ~FilletManipulator() override;

    /// Takes the record's angle and follows its input; the distance stays.
    void onFetchedPlacementData(ManipulatorPlacementData* record) override;
    /// Gaining state 2 or the active bit tells a pick; otherwise gaining state 16 a release.
    void onStatesBegin(std::uint64_t addedStates) override;

private:
    double m_angle = 0.0;
};

} // namespace Kv
