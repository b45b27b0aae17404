#pragma once

#include "Inputs/Values/RealValueCommandInput.h"
#include "Manipulators/BoundInputManipulator.h"
#include "Manipulators/Planar/PlanarMotionManipulator.h"

#include <memory>

namespace Kv {

class DiameterManipulator;
class RadiusManipulator;

using CompanionClassFactoryForDiameterManipulator = CompanionClassFactoryFor<DiameterManipulator>;
using CompanionClassFactoryForRadiusManipulator = CompanionClassFactoryFor<RadiusManipulator>;

/// The record of a diameter handle: the base keys, then "direction", "center", "normal" and
/// "diameter". The direction is carried for the companions; the handle does not use it.
class KV_API DiameterManipulatorPlacementData : public PlanarMotionManipulatorPlacementData {
    KR_INTERFACE(Kv::DiameterManipulatorPlacementData, PlanarMotionManipulatorPlacementData)

public:
    DiameterManipulatorPlacementData() = default;
    DiameterManipulatorPlacementData(const DiameterManipulatorPlacementData&) = default;
    DiameterManipulatorPlacementData& operator=(const DiameterManipulatorPlacementData&) = default;
    ~DiameterManipulatorPlacementData() override;

    double diameter = 0.0;
    OvGeVector3d direction{0.0, 0.0, 0.0};
    OvGePoint3d center{0.0, 0.0, 0.0};
    OvGeVector3d normal{0.0, 0.0, 0.0};

protected:
    void onToJSON(Kr::JSONNode& out) const override;
    bool onFromJSON(const Kr::JSONNode& in) override;
};

/// The record of a radius handle: the diameter record's keys with "radius" for "diameter".
class KV_API RadiusManipulatorPlacementData : public PlanarMotionManipulatorPlacementData {
    KR_INTERFACE(Kv::RadiusManipulatorPlacementData, PlanarMotionManipulatorPlacementData)

public:
    RadiusManipulatorPlacementData() = default;
    RadiusManipulatorPlacementData(const RadiusManipulatorPlacementData&) = default;
    RadiusManipulatorPlacementData& operator=(const RadiusManipulatorPlacementData&) = default;
    ~RadiusManipulatorPlacementData() override;

    double radius = 0.0;
    OvGeVector3d direction{0.0, 0.0, 0.0};
    OvGePoint3d center{0.0, 0.0, 0.0};
    OvGeVector3d normal{0.0, 0.0, 0.0};

protected:
    void onToJSON(Kr::JSONNode& out) const override;
    bool onFromJSON(const Kr::JSONNode& in) override;
};

/// Base of the handles that size a circle lying in a plane. The plane is built from the record's
/// centre and normal (w along the normal); the one length the handle holds follows the
/// real-value input that the record names, unchanged, and is set by whoever drags the handle.
/// Setting the length notifies `valueChanged` every time, with no comparison and no handle event
/// (a handle released by a listener only stores it): the driver brackets a drag with
/// `beginChanges`, `changed` and `endChanges`.
///
/// Adds no identity: kinds answer for their own id and then as planar-motion handles.
class KV_API CircleSizeManipulator : public PlanarMotionManipulator,
                                     public BoundInputManipulator<RealValueCommandInput> {
public:
    /// Notified with the new length each time it is set; shared with copies.
    NotificationField<double> valueChanged;

protected:
    explicit CircleSizeManipulator(InteractiveCommandBase* command);
    explicit CircleSizeManipulator(Manipulator* parent);
    CircleSizeManipulator(const CircleSizeManipulator&) = default;
    ~CircleSizeManipulator() override;

    double size() const { return m_size; }
    void size(double value);

    /// Lays the plane through `center` with w along `normal` and takes `size`.
    void takeCircle(const OvGePoint3d& center, const OvGeVector3d& normal, double size);

    /// A valid real-value input's changed value is the length, as it stands.
    void onFollowedValueChange(RealValueCommandInput& input, const CommandInputValueChangeEvent& event) override;

private:
    double m_size = 0.0;
};

/// The handle of a diameter, made by the diameter input for its command. The input named by the
/// placement record is kept as the bound input, observed, not owned.
class KV_API DiameterManipulator : public CircleSizeManipulator {
    KR_INTERFACE(Kv::DiameterManipulator, CircleSizeManipulator)

public:
    static DiameterManipulator* make(InteractiveCommandBase* command);
    static DiameterManipulator* make(Manipulator* parent);

    double diameter() const { return size(); }
    void diameter(double value) { size(value); }

    /// An inferred radius: the bound input's expression gives way to the plain number, and the
    /// diameter becomes twice the radius.
    void onInferedValueChange(double radius);

    /// Asks the event source alone for a diameter record.
    void requeryPlacementData() override;

protected:
    explicit DiameterManipulator(InteractiveCommandBase* command);
    explicit DiameterManipulator(Manipulator* parent);
    ~DiameterManipulator() override;

    /// After the base handling, places the plane and takes the record's diameter and input.
    void onFetchedPlacementData(ManipulatorPlacementData* record) override;
};

/// The handle of a radius; commands make it through `make`.
class KV_API RadiusManipulator : public CircleSizeManipulator {
    KR_INTERFACE(Kv::RadiusManipulator, CircleSizeManipulator)

public:
    static RadiusManipulator* make(InteractiveCommandBase* command);
    static RadiusManipulator* make(Manipulator* parent);

    double radius() const { return size(); }
    void radius(double value) { size(value); }

    /// Asks the event source alone for a radius record.
    void requeryPlacementData() override;

protected:
    explicit RadiusManipulator(InteractiveCommandBase* command);
    explicit RadiusManipulator(Manipulator* parent);
    ~RadiusManipulator() override;

    /// After the base handling, places the plane and takes the record's radius; hears its input
    /// without binding it.
    void onFetchedPlacementData(ManipulatorPlacementData* record) override;
};

} // namespace Kv
