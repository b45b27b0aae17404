#pragma once

#include "Inputs/Values/RealValueCommandInput.h"
#include "Manipulators/BoundInputManipulator.h"
#include "Manipulators/Linear/LinearManipulator.h"

#include <limits>

namespace Kv {

class ScaleLinearManipulator;

using CompanionClassFactoryForScaleLinearManipulator = CompanionClassFactoryFor<ScaleLinearManipulator>;

/// The record of a scale-linear handle: the linear record, then "scale", "isAllowZero",
/// "scaleForManipulatorDrag" and "maxScale". The scale travels to the graphics companion only.
class KV_API ScaleLinearManipulatorPlacementData : public LinearManipulatorPlacementData {
    KR_INTERFACE(Kv::ScaleLinearManipulatorPlacementData, LinearManipulatorPlacementData)

public:
    ScaleLinearManipulatorPlacementData() = default;
    ScaleLinearManipulatorPlacementData(const ScaleLinearManipulatorPlacementData&) = default;
    ScaleLinearManipulatorPlacementData& operator=(const ScaleLinearManipulatorPlacementData&) = default;
    ~ScaleLinearManipulatorPlacementData() override;

    double scale = 0.0;
    bool isAllowZero = false;
    /// The canvas length of one unit of scale.
    double scaleForManipulatorDrag = 1.0;
    double maxScale = std::numeric_limits<double>::max();

protected:
    void onToJSON(Kr::JSONNode& out) const override;
    bool onFromJSON(const Kr::JSONNode& in) override;
};

/// The arrow of one scale factor: the dragged distance divided by the drag factor is the scale.
/// Made and bound by the scale-linear input, which reads `scale` back on every change. A distance
/// below 0.001 snaps to 0 unless zero is allowed, and the scale stops at the record's maximum. The
/// bound input is observed, not owned: the handle forgets it when the input is destroyed.
class KV_API ScaleLinearManipulator : public LinearManipulator, public BoundInputManipulator<RealValueCommandInput> {
    KR_INTERFACE(Kv::ScaleLinearManipulator, LinearManipulator)

public:
    static ScaleLinearManipulator* make(InteractiveCommandBase* command);

    RealValueCommandInput* commandInput() const { return boundInput(); }
    /// Binds the handle to `input` (null unbinds), ending the subscription to the earlier one.
    void commandInput(RealValueCommandInput* input) { bindInput(input); }

    /// The distance divided by the drag factor.
    double scale() const { return distance() / scaleForManipulatorDrag(); }
    /// Moves the handle to the distance of `scale`, reporting the change.
    void scale(double scale) { distance(scale * scaleForManipulatorDrag()); }
    /// The record's drag factor, or 1.0 when that is below 0.001.
    double scaleForManipulatorDrag() const;
    bool isAllowZero() const { return m_isAllowZero; }
    double maxScale() const { return m_maxScale; }

    /// Fires the query straight through the event source, never to the query subscribers.
    void requeryPlacementData() override;

protected:
    explicit ScaleLinearManipulator(InteractiveCommandBase* command);
    ScaleLinearManipulator(const ScaleLinearManipulator& other);
    ~ScaleLinearManipulator() override;

    /// Takes the drag factor, the zero rule and a maximum within (0, largest double).
    void onFetchedPlacementData(ManipulatorPlacementData* record) override;
    /// Snaps a tiny distance to 0, or caps the scale at the maximum.
    void onChanged() override;

    /// Moves to a valid real-value input's changed value, reporting the move.
    void onFollowedValueChange(RealValueCommandInput& input, const CommandInputValueChangeEvent& event) override;

private:
    bool m_isAllowZero = false;
    double m_scaleForManipulatorDrag = 1.0;
    double m_maxScale = std::numeric_limits<double>::max();
};

} // namespace Kv
