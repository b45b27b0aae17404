#pragma once

#include "Manipulators/ManipulatorPlacementData.h"
#include "Manipulators/MultiInputManipulator.h"
#include "Manipulators/ObservedInputs.h"
#include "Manipulators/Patterns/PatternGridData.h"

#include <set>

namespace Kv {

class BoolValueCommandInput;
class DropDownValueCommandInput;
class Info;
class OneDGridCommandInput;
class RectangularGridManipulator;

using CompanionClassFactoryForRectangularGridManipulator = CompanionClassFactoryFor<RectangularGridManipulator>;

/// The record of a rectangular grid handle: the origin, both directions with their counts,
/// distances and symmetric flags, the suppressed entries and the distance type. The JSON keys
/// follow the base keys: "suppressedOccs", "gridOrigin", "uDirection", "vDirection",
/// "nUGridRowCount", "nVGridRowCount", "uDistance", "vDistance", "isUSymmetric", "isVSymmetric";
/// only the numbers of the parameters are written, and the distance type is neither written nor
/// read.
class KV_API RectangularGridManipulatorPlacementData : public ManipulatorPlacementData {
    KR_INTERFACE(Kv::RectangularGridManipulatorPlacementData, ManipulatorPlacementData)

public:
    RectangularGridManipulatorPlacementData() = default;
    RectangularGridManipulatorPlacementData(const RectangularGridManipulatorPlacementData&) = default;
    RectangularGridManipulatorPlacementData& operator=(const RectangularGridManipulatorPlacementData&) = default;
    ~RectangularGridManipulatorPlacementData() override;

    const OvGePoint3d& gridOrigin() const { return m_gridOrigin; }
    OvGePoint3d& accessGridOrigin() { return m_gridOrigin; }
    const OvGeVector3d& uDirection() const { return m_uDirection; }
    OvGeVector3d& accessUDirection() { return m_uDirection; }
    const OvGeVector3d& vDirection() const { return m_vDirection; }
    OvGeVector3d& accessVDirection() { return m_vDirection; }
    const Kr::Parameters::ParameterValue<int>& uGridRowCountParam() const { return m_uGridRowCountParam; }
    Kr::Parameters::ParameterValue<int>& accessUGridRowCountParam() { return m_uGridRowCountParam; }
    const Kr::Parameters::ParameterValue<int>& vGridRowCountParam() const { return m_vGridRowCountParam; }
    Kr::Parameters::ParameterValue<int>& accessVGridRowCountParam() { return m_vGridRowCountParam; }
    const Kr::Parameters::ParameterValue<double>& uDistanceParam() const { return m_uDistanceParam; }
    Kr::Parameters::ParameterValue<double>& accessUDistanceParam() { return m_uDistanceParam; }
    const Kr::Parameters::ParameterValue<double>& vDistanceParam() const { return m_vDistanceParam; }
    Kr::Parameters::ParameterValue<double>& accessVDistanceParam() { return m_vDistanceParam; }
    bool uSymmetric() const { return m_uSymmetric; }
    void setUSymmetric(bool symmetric) { m_uSymmetric = symmetric; }
    bool vSymmetric() const { return m_vSymmetric; }
    void setVSymmetric(bool symmetric) { m_vSymmetric = symmetric; }
    const std::set<int>& suppressedOccurrences() const { return m_suppressedOccurrences; }
    void setSuppressedOccurrences(const std::set<int>& occurrences) { m_suppressedOccurrences = occurrences; }
    bool isExtentDistanceType() const { return m_isExtentDistanceType; }
    void setIsExtentDistanceType(bool extent) { m_isExtentDistanceType = extent; }

protected:
    void onToJSON(Kr::JSONNode& out) const override;
    /// Always true.
    bool onFromJSON(const Kr::JSONNode& in) override;

private:
    OvGePoint3d m_gridOrigin{0.0, 0.0, 0.0};
    OvGeVector3d m_uDirection{0.0, 0.0, 0.0};
    OvGeVector3d m_vDirection{0.0, 0.0, 0.0};
    Kr::Parameters::ParameterValue<int> m_uGridRowCountParam{0};
    Kr::Parameters::ParameterValue<int> m_vGridRowCountParam{0};
    Kr::Parameters::ParameterValue<double> m_uDistanceParam{0.0};
    Kr::Parameters::ParameterValue<double> m_vDistanceParam{0.0};
    bool m_uSymmetric = false;
    bool m_vSymmetric = false;
    std::set<int> m_suppressedOccurrences;
    bool m_isExtentDistanceType = false;
};

/// Drives a rectangular pattern through a dialog of its own: a one-direction grid input per
/// direction (ids 1 and 2, each with its own handle and child inputs), a distance-type drop-down
/// (extent or spacing, id 8, remembered between runs) and a suppression check box (id 7). The
/// pattern's shape is `gridData`, which starts with the extent type. Switching the type converts
/// each direction's distance so that the pattern keeps its size, unless `setNeedUVConverting`
/// turned that off; a placement record's distances are always taken as they are. A direction the
/// command marked invalid stays disabled and hidden.
///
/// The inputs exist from `begin` to `end` and belong to the handle's input set; the getters answer
/// null outside. Made by patterning commands of other libraries; answers as a multi-input handle.
class KV_API RectangularGridManipulator : public MultiInputManipulator, public PatternGridManipulatorBase {
public:
    /// With `groupedInputs`, each direction's inputs go into a group ("Axis 1", "Axis 2") and the
    /// first direction gets a separator before its inputs.
    static RectangularGridManipulator* make(InteractiveCommandBase* command, bool groupedInputs);

    /// The descriptions of the two grid inputs, keys "AxisU" and "AxisV".
    static Info* getAxisUInfo();
    static Info* getAxisVInfo();

    RectangularGridData& gridData() { return m_gridData; }
    const RectangularGridData& gridData() const { return m_gridData; }
    OneDGridCommandInput* uGridInput() const { return m_uGridInput; }
    OneDGridCommandInput* vGridInput() const { return m_vGridInput; }
    BoolValueCommandInput* suppressOccurrencesInput() const { return m_pSuppressionCheckbox; }
    DropDownValueCommandInput* distanceTypeInput() const { return m_distanceTypeInput; }

    bool isUDirectionValid() const { return m_uDirectionValid; }
    bool isVDirectionValid() const { return m_vDirectionValid; }
    /// Takes effect at the next `enable`.
    void setUDirectionValid(bool valid) { m_uDirectionValid = valid; }
    void setVDirectionValid(bool valid) { m_vDirectionValid = valid; }
    void setNeedUVConverting(bool convert) { m_needUVConverting = convert; }

    /// True while there is no drop-down; otherwise whether it shows the extent item.
    bool isExtentDistanceType() const;
    /// Selects the extent or the spacing item and retitles the distance tooltips; nothing without
    /// the drop-down.
    void setExtentDistanceType(bool extent);

    /// The multi-input enabling with the per-direction flags applied. Not virtual: through a
    /// `MultiInputManipulator` the base's enabling runs.
    void enable();

    void getCommandInputs(std::vector<CommandInputBase*>& inputs) const override;
    /// Fires the query straight through the event source; a filled record is taken, the grid inputs
    /// place their handles again and a change is reported.
    void requeryPlacementData() override;

protected:
    RectangularGridManipulator(InteractiveCommandBase* command, bool groupedInputs);
    ~RectangularGridManipulator() override;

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
    void onDistanceTypeInputChanged();
    void update1D(bool toExtent, OneDGridData& row, OneDGridCommandInput* input);
    void updateDistanceTooltips(bool extent);
    void showDirection(OneDGridCommandInput* input, bool valid);

    RectangularGridData m_gridData;
    bool m_needUVConverting = true;
    OneDGridCommandInput* m_uGridInput = nullptr;
    OneDGridCommandInput* m_vGridInput = nullptr;
    DropDownValueCommandInput* m_distanceTypeInput = nullptr;
    bool m_groupedInputs;
    bool m_uDirectionValid = true;
    bool m_vDirectionValid = true;
    /// Set while a placement record is taken: its distances are already in its type.
    bool m_takingPlacement = false;
    /// Forgets an input of the grid's own as it goes, also while the grid does not hear its events.
    InputGoodbyes m_ownInputsGoodbyes;
};

} // namespace Kv
