#pragma once

#include "Geometry/OvGeVector3d.h"
#include "Inputs/Values/RealValueCommandInput.h"
#include "Manipulators/BoundInputManipulator.h"
#include "Manipulators/Linear/LinearManipulator.h"

namespace Kv {

class ScaleNonPropManipulator;
class ScalePlaneManipulator;
class ScaleUniformManipulator;

using CompanionClassFactoryForScaleNonPropManipulator = CompanionClassFactoryFor<ScaleNonPropManipulator>;
using CompanionClassFactoryForScalePlaneManipulator = CompanionClassFactoryFor<ScalePlaneManipulator>;
using CompanionClassFactoryForScaleUniformManipulator = CompanionClassFactoryFor<ScaleUniformManipulator>;

/// The record of a non-proportional scale handle: the linear record, then "uAxis", "vAxis",
/// "scale", "showU", "showV" and "isAllowZero". The axes and show flags are the graphics
/// companion's; the handle takes the scale and the zero rule.
class KV_API ScaleNonPropManipulatorPlacementData : public LinearManipulatorPlacementData {
    KR_INTERFACE(Kv::ScaleNonPropManipulatorPlacementData, LinearManipulatorPlacementData)

public:
    ScaleNonPropManipulatorPlacementData() = default;
    ScaleNonPropManipulatorPlacementData(const ScaleNonPropManipulatorPlacementData&) = default;
    ScaleNonPropManipulatorPlacementData& operator=(const ScaleNonPropManipulatorPlacementData&) = default;
    ~ScaleNonPropManipulatorPlacementData() override;

    double scale = 0.0;
    OvGeVector3d uAxis = OvGeVector3d::kIdentity;
    OvGeVector3d vAxis = OvGeVector3d::kIdentity;
    bool showU = true;
    bool showV = true;
    bool isAllowZero = false;

protected:
    void onToJSON(Kr::JSONNode& out) const override;
    bool onFromJSON(const Kr::JSONNode& in) override;
};

/// The record of a plane scale handle: the linear record, then "uAxis", "vAxis", "scale" and
/// "isAllowZero".
class KV_API ScalePlaneManipulatorPlacementData : public LinearManipulatorPlacementData {
    KR_INTERFACE(Kv::ScalePlaneManipulatorPlacementData, LinearManipulatorPlacementData)

public:
    ScalePlaneManipulatorPlacementData() = default;
    ScalePlaneManipulatorPlacementData(const ScalePlaneManipulatorPlacementData&) = default;
    ScalePlaneManipulatorPlacementData& operator=(const ScalePlaneManipulatorPlacementData&) = default;
    ~ScalePlaneManipulatorPlacementData() override;

    double scale = 0.0;
    bool isAllowZero = false;
    OvGeVector3d uAxis = OvGeVector3d::kIdentity;
    OvGeVector3d vAxis = OvGeVector3d::kIdentity;

protected:
    void onToJSON(Kr::JSONNode& out) const override;
    bool onFromJSON(const Kr::JSONNode& in) override;
};

/// The record of a uniform scale handle: the linear record, then "scale" and "isAllowZero". Its
/// scale starts at 1, where the other scale records start at 0.
class KV_API ScaleUniformManipulatorPlacementData : public LinearManipulatorPlacementData {
    KR_INTERFACE(Kv::ScaleUniformManipulatorPlacementData, LinearManipulatorPlacementData)

public:
    ScaleUniformManipulatorPlacementData() = default;
    ScaleUniformManipulatorPlacementData(const ScaleUniformManipulatorPlacementData&) = default;
    ScaleUniformManipulatorPlacementData& operator=(const ScaleUniformManipulatorPlacementData&) = default;
    ~ScaleUniformManipulatorPlacementData() override;

    double scale = 1.0;
    bool isAllowZero = false;

protected:
    void onToJSON(Kr::JSONNode& out) const override;
    bool onFromJSON(const Kr::JSONNode& in) override;
};

/// What the ratio-based scale handles share: the scale is the initial scale, taken from the
/// placement record, times a ratio that the handle's driver sets or that follows a value typed into
/// any real-value input whose events reach the handle. A ratio below 0.001 snaps back to 1 unless
/// zero is allowed. The bound input is observed, not owned: the handle forgets it when the input
/// is destroyed. Answers as a linear handle; each kind has its own identity.
class KV_API ScaleRatioManipulator : public LinearManipulator, public BoundInputManipulator<RealValueCommandInput> {
public:
    RealValueCommandInput* commandInput() const { return boundInput(); }
    /// Binds the handle to `input` (null unbinds), ending the subscription to the earlier one.
    void commandInput(RealValueCommandInput* input) { bindInput(input); }

    double scale() const { return m_initialScale * m_scalingRatio; }
    double scalingRatio() const { return m_scalingRatio; }
    /// Reports the change unless the ratio is exactly the current one.
    void scalingRatio(double ratio);
    double initialScale() const { return m_initialScale; }
    /// Stores only.
    void initialScale(double scale) { m_initialScale = scale; }
    bool isAllowZero() const { return m_isAllowZero; }

protected:
    explicit ScaleRatioManipulator(InteractiveCommandBase* command);
    explicit ScaleRatioManipulator(Manipulator* parent);
    ScaleRatioManipulator(const ScaleRatioManipulator& other);
    ~ScaleRatioManipulator() override;

    /// Makes a kind as a child of the record's parent and applies the record at once, fetched or
    /// not.
    template <class Kind, class Record>
    static Kind* makeFromRecord(Record& record)
    {
        auto* manipulator = new Kind(record.parentManipulator);
        return placedByRecord(manipulator, &record);
    }

    /// Restarts at ratio 1 from the record's scale and takes its zero rule. With `reportReset` a
    /// ratio that was not 1 is reset as a reported change; otherwise it is only stored.
    void restartFrom(double recordScale, bool recordAllowsZero, bool reportReset);

    void onChanged() override;
    /// A valid typed value becomes the ratio, from an initial scale of 1, without a report.
    void onFollowedValueChange(RealValueCommandInput& input, const CommandInputValueChangeEvent& event) override;

private:
    bool m_isAllowZero = false;
    double m_scalingRatio = 1.0;
    double m_initialScale = 1.0;
};

/// Scales along a u and a v axis, which the record gives the graphics companion. Made by
/// commands of other libraries.
class KV_API ScaleNonPropManipulator : public ScaleRatioManipulator {
    KR_INTERFACE(Kv::ScaleNonPropManipulator, ScaleRatioManipulator)

public:
    static ScaleNonPropManipulator* make(InteractiveCommandBase* command);
    /// A child of the record's parent, with the record applied at once.
    static ScaleNonPropManipulator* make(ScaleNonPropManipulatorPlacementData& record);

    /// Fires the query straight through the event source, never to the query subscribers.
    void requeryPlacementData() override
    {
        requery<ScaleNonPropManipulatorPlacementData>(PlacementQueryRoute::EventSourceOnly);
    }

protected:
    explicit ScaleNonPropManipulator(InteractiveCommandBase* command);
    explicit ScaleNonPropManipulator(Manipulator* parent);
    ScaleNonPropManipulator(const ScaleNonPropManipulator& other);
    ~ScaleNonPropManipulator() override;

    /// Restarts at ratio 1 silently and takes the record's zero rule.
    void onFetchedPlacementData(ManipulatorPlacementData* record) override;

    friend class ScaleRatioManipulator;
};

/// Scales within the plane of its u and v axes. Made by commands of other libraries.
class KV_API ScalePlaneManipulator : public ScaleRatioManipulator {
    KR_INTERFACE(Kv::ScalePlaneManipulator, ScaleRatioManipulator)

public:
    static ScalePlaneManipulator* make(InteractiveCommandBase* command);
    /// A child of the record's parent, with the record applied at once.
    static ScalePlaneManipulator* make(ScalePlaneManipulatorPlacementData& record);

    /// Fires the query straight through the event source, never to the query subscribers.
    void requeryPlacementData() override
    {
        requery<ScalePlaneManipulatorPlacementData>(PlacementQueryRoute::EventSourceOnly);
    }

protected:
    explicit ScalePlaneManipulator(InteractiveCommandBase* command);
    explicit ScalePlaneManipulator(Manipulator* parent);
    ScalePlaneManipulator(const ScalePlaneManipulator& other);
    ~ScalePlaneManipulator() override;

    /// Restarts at ratio 1, reporting the reset as a change, and takes the record's zero rule.
    void onFetchedPlacementData(ManipulatorPlacementData* record) override;

    friend class ScaleRatioManipulator;
};

/// One ratio in every direction. Made by commands of other libraries.
class KV_API ScaleUniformManipulator : public ScaleRatioManipulator {
    KR_INTERFACE(Kv::ScaleUniformManipulator, ScaleRatioManipulator)

public:
    static ScaleUniformManipulator* make(InteractiveCommandBase* command);
    /// A child of the record's parent, with the record applied at once.
    static ScaleUniformManipulator* make(ScaleUniformManipulatorPlacementData& record);

    /// Fires the query straight through the event source, never to the query subscribers.
    void requeryPlacementData() override
    {
        requery<ScaleUniformManipulatorPlacementData>(PlacementQueryRoute::EventSourceOnly);
    }

protected:
    explicit ScaleUniformManipulator(InteractiveCommandBase* command);
    explicit ScaleUniformManipulator(Manipulator* parent);
    ScaleUniformManipulator(const ScaleUniformManipulator& other);
    ~ScaleUniformManipulator() override;

    /// Restarts at ratio 1 silently and takes the record's zero rule.
    void onFetchedPlacementData(ManipulatorPlacementData* record) override;

    friend class ScaleRatioManipulator;
};

} // namespace Kv
