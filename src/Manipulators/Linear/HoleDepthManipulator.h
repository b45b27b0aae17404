#pragma once

#include "Manipulators/Linear/ProportionalLinearManipulator.h"

namespace Kv {

class HoleDepthManipulator;

using CompanionClassFactoryForHoleDepthManipulator = CompanionClassFactoryFor<HoleDepthManipulator>;

/// The record of a hole-depth handle: the linear keys, then "depth".
class KV_API HoleDepthManipulatorPlacementData : public LinearManipulatorPlacementData {
    KR_INTERFACE(Kv::HoleDepthManipulatorPlacementData, LinearManipulatorPlacementData)

public:
    HoleDepthManipulatorPlacementData() = default;
    HoleDepthManipulatorPlacementData(const HoleDepthManipulatorPlacementData&) = default;
    HoleDepthManipulatorPlacementData& operator=(const HoleDepthManipulatorPlacementData&) = default;
    ~HoleDepthManipulatorPlacementData() override;

    double depth = 0.0;

protected:
    void onToJSON(Kr::JSONNode& out) const override;
    bool onFromJSON(const Kr::JSONNode& in) override;
};

/// The linear handle of a hole's depth, which is its distance and never below zero. The hole-depth
/// input makes it unbound; the command's record names the input it then follows.
class KV_API HoleDepthManipulator : public ProportionalLinearManipulator {
    KR_INTERFACE(Kv::HoleDepthManipulator, ProportionalLinearManipulator)

public:
    static HoleDepthManipulator* make(InteractiveCommandBase* command);
    static HoleDepthManipulator* make(Manipulator* parent);

    double depth() const { return distance(); }

    /// Asks the event source alone; the placement-query subscribers are not offered the query.
    void requeryPlacementData() override;

protected:
    explicit HoleDepthManipulator(InteractiveCommandBase* command);
    explicit HoleDepthManipulator(Manipulator* parent);
    ~HoleDepthManipulator() override;

    double ratio() const override { return 1.0; }
    /// Moves to the record's depth at once (a change event goes out), then follows its input.
    void onFetchedPlacementData(ManipulatorPlacementData* record) override;
};

} // namespace Kv
