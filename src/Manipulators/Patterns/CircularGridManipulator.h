#pragma once

#include "Manipulators/ManipulatorPlacementData.h"
#include "Manipulators/MultiInputManipulator.h"
#include "Manipulators/ObservedInputs.h"
#include "Manipulators/Patterns/PatternGridData.h"

#include <cstdint>
#include <set>

namespace Kv {

class BoolValueCommandInput;
class CircularAngleCommandInput;
class CircularCountCommandInput;
class CircularGridManipulator;
class DropDownValueCommandInput;
class Info;

using CompanionClassFactoryForCircularGridManipulator = CompanionClassFactoryFor<CircularGridManipulator>;

/// The record of a circular grid handle: the axis, the start point, the total angle, the count,
/// the model, whether the suppression check box is offered and the suppressed occurrences. The
/// JSON keys follow the base keys: "suppressedOccs", "circularAxisPt", "circularAxisDir",
/// "circularStartRefPt", "circularTotalAngle", "gridCount", "gridModel", "showSuppressOccurence";
/// only the numbers of the parameters are written. A model read as 0 (full) makes the total angle
/// a full turn unless the record also gives the angle; a model outside 0 to 2 reads as 0.
class KV_API CircularGridManipulatorPlacementData : public ManipulatorPlacementData {
    KR_INTERFACE(Kv::CircularGridManipulatorPlacementData, ManipulatorPlacementData)

public:
    CircularGridManipulatorPlacementData() = default;
    CircularGridManipulatorPlacementData(const CircularGridManipulatorPlacementData&) = default;
    CircularGridManipulatorPlacementData& operator=(const CircularGridManipulatorPlacementData&) = default;
    ~CircularGridManipulatorPlacementData() override;

    const OvGePoint3d& circularAxisPoint() const { return m_circularAxisPoint; }
    void setCircularAxisPoint(const OvGePoint3d& point) { m_circularAxisPoint = point; }
    const OvGeVector3d& circularAxisDirection() const { return m_circularAxisDirection; }
    void setCircularAxisDirection(const OvGeVector3d& direction) { m_circularAxisDirection = direction; }
    const OvGePoint3d& circularStartRefPoint() const { return m_circularStartRefPoint; }
    void setCircularStartRefPoint(const OvGePoint3d& point) { m_circularStartRefPoint = point; }
    const Kr::Parameters::ParameterValue<double>& totalAngleParam() const { return m_totalAngleParam; }
    Kr::Parameters::ParameterValue<double>& accessTotalAngleParam() { return m_totalAngleParam; }
    const Kr::Parameters::ParameterValue<int>& countParam() const { return m_countParam; }
    Kr::Parameters::ParameterValue<int>& accessCountParam() { return m_countParam; }
    CircularGridModelEnum gridModel() const { return m_gridModel; }
    void setGridModel(CircularGridModelEnum model) { m_gridModel = model; }
    bool showSuppressedOccurrences() const { return m_showSuppressedOccurrences; }
    void setShowSuppressedOccurrences(bool show) { m_showSuppressedOccurrences = show; }
    const std::set<int>& suppressedOccurrences() const { return m_suppressedOccurrences; }
    void setSuppressedOccurrences(const std::set<int>& occurrences) { m_suppressedOccurrences = occurrences; }

protected:
    void onToJSON(Kr::JSONNode& out) const override;
    /// Always true.
    bool onFromJSON(const Kr::JSONNode& in) override;

private:
    OvGePoint3d m_circularAxisPoint{0.0, 0.0, 0.0};
    OvGeVector3d m_circularAxisDirection{0.0, 0.0, 0.0};
    OvGePoint3d m_circularStartRefPoint{0.0, 0.0, 0.0};
    Kr::Parameters::ParameterValue<double> m_totalAngleParam{0.0};
    Kr::Parameters::ParameterValue<int> m_countParam{0};
    CircularGridModelEnum m_gridModel = eCircularGridFull;
    bool m_showSuppressedOccurrences = true;
    std::set<int> m_suppressedOccurrences;
};

/// Drives a circular pattern through a small dialog of its own: a distribution drop-down (full,
/// partial, symmetric, id 4), a suppression check box (id 1), a total-angle input (id 2) and,
/// unless declined, a count input (id 3); the angle and count inputs bring their own handles. The
/// pattern's shape is `gridData`, which the command reads; the handle keeps the inputs' limits
/// consistent with the model and hides the angle input while the model is full.
///
/// The inputs exist from `begin` to `end` and belong to the handle's input set; the getters answer
/// null outside, and every step that would touch a missing input is skipped. Made by patterning
/// commands of other libraries; answers as a multi-input handle.
class KV_API CircularGridManipulator : public MultiInputManipulator, public PatternGridManipulatorBase {
public:
    static CircularGridManipulator* make(InteractiveCommandBase* command);

    /// The count input's description, key "infoCircularGridEntryCount".
    static Info* s_countInfo();
    static constexpr std::uint8_t s_countInputId = 3;
    /// The distribution drop-down's description and its three items.
    static Info* gridModelInfo();
    static Info* fullModelInfo();
    static Info* partialModelInfo();
    static Info* symmetricModelInfo();
    /// The total-angle input's description, key "infoTotalAngle".
    static Info* totalAngleInfo();

    CircularGridData& gridData() { return m_gridData; }
    const CircularGridData& gridData() const { return m_gridData; }
    CircularAngleCommandInput* getAngleCmdInput() const { return m_angleInput; }
    /// Null also when the count input was declined.
    CircularCountCommandInput* getCountCmdInput() const { return m_countInput; }
    BoolValueCommandInput* getSuppressOccurrenceInput() const { return m_pSuppressionCheckbox; }
    DropDownValueCommandInput* getGridModelCmdInput() const { return m_gridModelInput; }
    /// Takes effect only before the inputs are made.
    void setWantCountInput(bool want) { m_wantCountInput = want; }

    /// Fires the query straight through the event source, then has the count and angle inputs place
    /// their handles again and reports a change, whether or not the record came back filled.
    void requeryPlacementData() override;

protected:
    explicit CircularGridManipulator(InteractiveCommandBase* command);
    ~CircularGridManipulator() override;

    void createCommandInputs(CommandInputSet* inputSet) override;
    void onEnabled() override;
    void onDisabled() override;
    /// Forgets the inputs before the set is ended and destroyed with them, so that nothing told of
    /// the end, or heard while the set ends, reaches one of them.
    void onPreEnd() override;
    void onFetchedPlacementData(ManipulatorPlacementData* record) override;
    void onCommandInputEvent(CommandInputEvent* event) override;
    void onPreDeleteCommandInput(CommandInputEvent* event) override;

private:
    void handleValueChangeEvent(CommandInputBase* input);
    void handleGridModelValueChangeEvent();
    CircularGridModelEnum getGridModel() const;
    void setAllowableRange();
    void requeryCountHandle();
    void requeryAngleHandle();
    void showAngleInput(bool show);
    void showSuppressionCheckbox(bool show);
    void followNamedInput(const ManipulatorPlacementData* record);

    CircularGridData m_gridData;
    bool m_showSuppressedOccurrences = true;
    CircularAngleCommandInput* m_angleInput = nullptr;
    CircularCountCommandInput* m_countInput = nullptr;
    DropDownValueCommandInput* m_gridModelInput = nullptr;
    bool m_wantCountInput = true;
    /// Forgets an input of the grid's own as it goes, also while the grid does not hear its events.
    InputGoodbyes m_ownInputsGoodbyes;
};

} // namespace Kv
