#pragma once

#include "Manipulators/Planar/PlanarMotionManipulator.h"

namespace Kv {

class OffsetOnPlaneManipulator;

using CompanionClassFactoryForOffsetOnPlaneManipulator = CompanionClassFactoryFor<OffsetOnPlaneManipulator>;

/// The record of the offset-on-plane handle: its plane, from the normal alone or from explicit
/// axes, and a radius and two flags that only the companions use. Stored records spell the axis
/// keys "uAsix" and "vAsix"; they are kept so.
class KV_API OffsetOnPlaneManipulatorPlacementData : public PlanarMotionManipulatorPlacementData {
    KR_INTERFACE(Kv::OffsetOnPlaneManipulatorPlacementData, PlanarMotionManipulatorPlacementData)

public:
    OffsetOnPlaneManipulatorPlacementData() = default;
    OffsetOnPlaneManipulatorPlacementData(const OffsetOnPlaneManipulatorPlacementData&) = default;
    OffsetOnPlaneManipulatorPlacementData& operator=(const OffsetOnPlaneManipulatorPlacementData&) = default;
    ~OffsetOnPlaneManipulatorPlacementData() override;

    double radius = 0.0;
    OvGeVector3d normal{0.0, 0.0, 0.0};
    OvGePoint3d center = OvGePoint3d::kOrigin;
    OvGeVector3d uAxis{0.0, 0.0, 0.0};
    OvGeVector3d vAxis{0.0, 0.0, 0.0};
    /// The plane's axes are derived from the normal; the record's axes are then ignored.
    bool useNormalForPlaneCalculation = true;
    bool extractPointRelativeToOrigin = false;
    bool useCenterImage = false;

protected:
    void onToJSON(Kr::JSONNode& out) const override;
    bool onFromJSON(const Kr::JSONNode& in) override;
};

/// The handle that offsets a point within a plane taken from its placement record. It keeps
/// nothing of the record but the plane frame.
class KV_API OffsetOnPlaneManipulator : public PlanarMotionManipulator {
    KR_INTERFACE(Kv::OffsetOnPlaneManipulator, PlanarMotionManipulator)

public:
    static OffsetOnPlaneManipulator* make(InteractiveCommandBase* command);
    static OffsetOnPlaneManipulator* make(Manipulator* parent);
    /// A child of the record's parent handle, placed by the record at once. Null for a null record
    /// or one without a parent handle.
    static OffsetOnPlaneManipulator* make(OffsetOnPlaneManipulatorPlacementData* record);

    void requeryPlacementData() override;

protected:
    explicit OffsetOnPlaneManipulator(InteractiveCommandBase* command);
    explicit OffsetOnPlaneManipulator(Manipulator* parent);
    OffsetOnPlaneManipulator(const OffsetOnPlaneManipulator&) = default;
    ~OffsetOnPlaneManipulator() override;

    /// A fetched record of this kind sets the plane; every record then goes to the companions.
    void onFetchedPlacementData(ManipulatorPlacementData* record) override;
};

} // namespace Kv
