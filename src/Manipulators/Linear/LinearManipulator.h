#pragma once

#include "Geometry/OvGePoint2d.h"
#include "Geometry/OvGePoint3d.h"
#include "Geometry/OvGeVector3d.h"
#include "Manipulators/Manipulator.h"
#include "Manipulators/ManipulatorPlacementData.h"

namespace Kv {

class LinearManipulator;

using CompanionClassFactoryForLinearManipulator = CompanionClassFactoryFor<LinearManipulator>;

/// The record of a handle that moves along one direction; the base of every linear kind's record.
/// Its keys follow the base keys in this order: "initialPosition", "currentPosition", "direction",
/// "texturePixelOffset", "wantsBillboard", "isAutoFlipDirection", "supportsReanchor".
class KV_API LinearManipulatorPlacementData : public ManipulatorPlacementData {
    KR_INTERFACE(Kv::LinearManipulatorPlacementData, ManipulatorPlacementData)

public:
    LinearManipulatorPlacementData() = default;
    LinearManipulatorPlacementData(const LinearManipulatorPlacementData&) = default;
    LinearManipulatorPlacementData& operator=(const LinearManipulatorPlacementData&) = default;
    ~LinearManipulatorPlacementData() override;

    OvGePoint3d initialPosition{0.0, 0.0, 0.0};
    OvGePoint3d currentPosition{0.0, 0.0, 0.0};
    OvGeVector3d direction{0.0, 0.0, 0.0};
    bool wantsBillboard = true;
    OvGePoint2d texturePixelOffset{0.0, 0.0};
    bool isAutoFlipDirection = true;
    bool supportsReanchor = true;

protected:
    void onToJSON(Kr::JSONNode& out) const override;
    /// Always true: unreadable geometry keeps the defaults, unreadable flags read as false.
    bool onFromJSON(const Kr::JSONNode& in) override;
};

/// Base of every handle whose value is one signed distance along one direction, in the units of
/// the bound input's stored value. Never made by itself.
class KV_API LinearManipulator : public Manipulator {
    KR_INTERFACE(Kv::LinearManipulator, Manipulator)

public:
    /// Stores the distance and reports the change (`changed` with true). Called while the handle
    /// is already changing, as when a kind clamps the value, it only stores it.
    virtual void distance(double distance);
    virtual double distance() const { return m_distance; }

    /// The offset in screen pixels of the handle's image, for the graphics companion.
    const OvGePoint2d& texturePixelOffset() const { return m_texturePixelOffset; }
    void texturePixelOffset(const OvGePoint2d& offset) { m_texturePixelOffset = offset; }

    /// Asks for a `LinearManipulatorPlacementData`: first the placement-query subscribers, then
    /// the event source.
    void requeryPlacementData() override;

protected:
    LinearManipulator(InteractiveCommandBase* command, int textureOffsetX, int textureOffsetY);
    LinearManipulator(Manipulator* parent, int textureOffsetX, int textureOffsetY);
    LinearManipulator(const LinearManipulator&) = default;
    ~LinearManipulator() override;

private:
    double m_distance = 0.0;
    OvGePoint2d m_texturePixelOffset;
};

} // namespace Kv
