#pragma once

#include "Geometry/OvGePoint3d.h"
#include "Geometry/OvGeVector3d.h"
#include "Manipulators/BoundInputManipulator.h"
#include "Manipulators/Manipulator.h"
#include "Manipulators/ManipulatorPlacementData.h"

#include <cstdint>

namespace Kv {

class LinearCountCommandInput;
class LinearCountManipulator;
class RealValueCommandInput;

using CompanionClassFactoryForLinearCountManipulator = CompanionClassFactoryFor<LinearCountManipulator>;

/// The record of a linear count handle: the base keys, then "initialPosition", "currentPosition"
/// and "direction", the line along which the graphics side lays the occurrences out.
class KV_API LinearCountManipulatorPlacementData : public ManipulatorPlacementData {
    KR_INTERFACE(Kv::LinearCountManipulatorPlacementData, ManipulatorPlacementData)

public:
    LinearCountManipulatorPlacementData() = default;
    LinearCountManipulatorPlacementData(const LinearCountManipulatorPlacementData&) = default;
    LinearCountManipulatorPlacementData& operator=(const LinearCountManipulatorPlacementData&) = default;
    ~LinearCountManipulatorPlacementData() override;

    OvGePoint3d initialPosition{0.0, 0.0, 0.0};
    OvGePoint3d currentPosition{0.0, 0.0, 0.0};
    OvGeVector3d direction{0.0, 0.0, 0.0};

protected:
    void onToJSON(Kr::JSONNode& out) const override;
    bool onFromJSON(const Kr::JSONNode& in) override;
};

/// The handle of a linear count input: a number of occurrences along a line. The graphics side
/// works the count out from the drag and sets it; a value typed into the input sets it too,
/// truncated toward zero and saturated at the integer range. The input is observed, not owned.
class KV_API LinearCountManipulator : public Manipulator, public BoundInputManipulator<RealValueCommandInput> {
    KR_INTERFACE(Kv::LinearCountManipulator, Manipulator)

public:
    static LinearCountManipulator* make(InteractiveCommandBase* command);
    static LinearCountManipulator* make(Manipulator* parent);
    /// A child of the record's parent handle, given the record at once; null without a parent.
    static LinearCountManipulator* make(LinearCountManipulatorPlacementData* record);

    std::int32_t count() const { return m_count; }
    /// Stores the count and reports it; a change event goes out only while dragging.
    void count(std::int32_t count);

    bool isDragging() const { return m_isDragging; }
    void isDragging(bool dragging) { m_isDragging = dragging; }

    /// Null until bound, and after the bound input was destroyed.
    LinearCountCommandInput* commandInput() const;
    /// Binds `input` (null unbinds), ending the subscription to the earlier one.
    void commandInput(LinearCountCommandInput* input);

    /// Asks the event source alone; the placement-query subscribers are not offered the query.
    void requeryPlacementData() override;

protected:
    explicit LinearCountManipulator(InteractiveCommandBase* command);
    explicit LinearCountManipulator(Manipulator* parent);
    ~LinearCountManipulator() override;

    /// A fetched record takes the bound input's value as the count, without a report.
    void onFetchedPlacementData(ManipulatorPlacementData* record) override;
    /// A valid real-value input's changed value becomes the count.
    void onFollowedValueChange(RealValueCommandInput& input, const CommandInputValueChangeEvent& event) override;

private:
    std::int32_t m_count = 1;
    bool m_isDragging = false;
};

} // namespace Kv
