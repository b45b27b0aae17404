#pragma once

#include "Manipulators/Planar/PlanarMotionManipulator.h"

namespace Kv {

class PlanarMoveManipulator;

using CompanionClassFactoryForPlanarMoveManipulator = CompanionClassFactoryFor<PlanarMoveManipulator>;

/// The record of the in-plane move handle: the base keys only, under an id of its own.
class KV_API PlanarMoveManipulatorPlacementData : public PlanarMotionManipulatorPlacementData {
    KR_INTERFACE(Kv::PlanarMoveManipulatorPlacementData, PlanarMotionManipulatorPlacementData)

public:
    PlanarMoveManipulatorPlacementData() = default;
    PlanarMoveManipulatorPlacementData(const PlanarMoveManipulatorPlacementData&) = default;
    PlanarMoveManipulatorPlacementData& operator=(const PlanarMoveManipulatorPlacementData&) = default;
    ~PlanarMoveManipulatorPlacementData() override;
};

/// The in-plane move handle: a planar handle under an id, record and companions of its own, so that
/// companions and commands can tell it from other planar handles. The command places it with
/// `setManipulatorPlane` and `relPosition`; a placement record never moves the plane.
class KV_API PlanarMoveManipulator : public PlanarMotionManipulator {
    KR_INTERFACE(Kv::PlanarMoveManipulator, PlanarMotionManipulator)

public:
    static PlanarMoveManipulator* make(InteractiveCommandBase* command);
    static PlanarMoveManipulator* make(Manipulator* parent);

    void requeryPlacementData() override;

protected:
    explicit PlanarMoveManipulator(InteractiveCommandBase* command);
    explicit PlanarMoveManipulator(Manipulator* parent);
    PlanarMoveManipulator(const PlanarMoveManipulator&) = default;
    ~PlanarMoveManipulator() override;
};

} // namespace Kv
