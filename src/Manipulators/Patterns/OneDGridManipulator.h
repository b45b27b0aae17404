#pragma once

#include "Inputs/Values/OneDGridData.h"
#include "Manipulators/Linear/DistanceManipulator.h"
#include "Manipulators/ManipulatorPlacementData.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Kv {

class CommandInputBase;
class CommandInputGroup;
class CommandInputSet;
class DropDownValueCommandInput;
class Info;
class OneDGridManipulator;
class SeparatorCommandInput;
class Spin;

using CompanionClassFactoryForOneDGridManipulator = CompanionClassFactoryFor<OneDGridManipulator>;

/// The record of a one-direction grid handle: the base keys, then "gridOrigin", "gridDirection",
/// "gridDistance", "nGridEntryCount" and "isSymmetric". Expressions are not written. A fresh
/// record has a count of 0.
class KV_API OneDGridManipulatorPlacementData : public ManipulatorPlacementData {
    KR_INTERFACE(Kv::OneDGridManipulatorPlacementData, ManipulatorPlacementData)

public:
    OneDGridManipulatorPlacementData() = default;
    OneDGridManipulatorPlacementData(const OneDGridManipulatorPlacementData&) = default;
    OneDGridManipulatorPlacementData& operator=(const OneDGridManipulatorPlacementData&) = default;
    ~OneDGridManipulatorPlacementData() override;

    const OneDGridData& gridData() const { return m_gridData; }
    void setGridData(const OneDGridData& grid) { m_gridData = grid; }

protected:
    void onToJSON(Kr::JSONNode& out) const override;
    /// Always true.
    bool onFromJSON(const Kr::JSONNode& in) override;

private:
    OneDGridData m_gridData;
};

/// The integer spin of a one-direction grid's count: disabled, 0 to 10000, initially 0, step 1.
KV_API const Spin& oneDGridCountSpin();

/// The handle of one pattern direction: a distance handle that owns a small input set of its own
/// (a distance, a count, a "One Direction" or "Symmetric" drop-down, optionally after a separator
/// and inside a group) and keeps them, the drag and its grid value in step. Made and owned by a
/// one-direction grid input, which reads `gridData` at each change event.
///
/// The inputs exist from `begin` to `end`; the getters answer null outside. The handle binds no
/// input as a distance handle does and writes none back on a drag: a drag changes the grid's
/// distance and direction, and the inputs change the grid. Answers as a distance handle.
class KV_API OneDGridManipulator : public DistanceManipulator {
public:
    /// The Infos are not owned and must outlive the handle; a null group Info makes no group.
    static OneDGridManipulator* make(InteractiveCommandBase* command, Info* distanceInfo, Info* countInfo,
                                     Info* directionTypeInfo, Info* groupInfo, bool withSeparator);

    /// The two drop-down items, keys "infoOneDirection" and "infoSymmetric".
    static Info* oneDirectionInfo();
    static Info* symmetricInfo();

    /// Makes and begins the input set, with every input disabled and hidden. A set still held is
    /// ended first. It stops where a listener destroyed the set or the handle.
    void begin();
    /// Ends and destroys the set; nothing without one.
    void end();
    /// Enables and shows every input, then notifies `disabledNotification` with false.
    void enable();
    /// Disables and hides every input.
    void disable();

    /// The separator and group when made, then the count, the distance and the drop-down, each of
    /// the last three even when null.
    void childCommandInputs(std::vector<CommandInputBase*>& inputs) const;
    RealValueCommandInput* distanceValueCmdInput() const { return m_distanceInput; }
    /// The count input; no input holds a spacing.
    RealValueCommandInput* spacingValueCmdInput() const { return m_countInput; }
    DropDownValueCommandInput* directionTypeCmdInput() const { return m_directionTypeInput; }

    const OneDGridData& gridData() const { return m_gridData; }
    /// Stores only.
    void setGridcountParam(Kr::Parameters::ParameterValue<int> count)
    {
        m_gridData.accessCountParam() = std::move(count);
    }
    const OvGeVector3d& direction() const { return m_direction; }
    /// The drag direction, copied into the grid at the next dragged distance. Stores only.
    void direction(const OvGeVector3d& direction) { m_direction = direction; }

    /// What `clearParameterValueExpression` clears.
    enum ParameterSelector : std::uint64_t { eDistanceParameter = 2, eCountParameter = 8 };
    /// Clears the expression of the grid's parameter and of its input; other selectors do nothing.
    void clearParameterValueExpression(std::uint64_t selector);
    /// Pushes the grid into the inputs; nothing before `begin`.
    void updateCIValue();

    /// Fires the query straight through the event source; a fetched record is taken and reported.
    void requeryPlacementData() override;

    const NotificationField<bool> disabledNotification;

protected:
    OneDGridManipulator(InteractiveCommandBase* command, Info* distanceInfo, Info* countInfo, Info* directionTypeInfo,
                        Info* groupInfo, bool withSeparator);
    ~OneDGridManipulator() override;

    virtual void createCommandInputs(CommandInputSet* inputSet);

    /// A marked record replaces the grid; any record's grid state is pushed into the inputs.
    void onFetchedPlacementData(ManipulatorPlacementData* record) override;
    /// A dragged distance that differs from the grid's becomes the grid's, with the drag direction.
    void onChanged() override;
    void onCommandInputEvent(CommandInputEvent* event) override;
    void onPreDeleteCommandInput(CommandInputEvent* event) override;

private:
    bool updateGridData();
    /// Moves the handle to the grid's distance without a report.
    void placeHandleAtGridDistance();
    void takeCount(RealValueCommandInput& input);
    /// Calls `step` on each input present, separator first.
    template <class Step>
    void forEachInput(Step step) const;
    void forgetInputs();

    OneDGridData m_gridData;
    CommandInputSet* m_pInputSet = nullptr;
    SeparatorCommandInput* m_separatorInput = nullptr;
    CommandInputGroup* m_groupInput = nullptr;
    RealValueCommandInput* m_distanceInput = nullptr;
    RealValueCommandInput* m_countInput = nullptr;
    DropDownValueCommandInput* m_directionTypeInput = nullptr;
    Info* m_distanceInfo;
    Info* m_countInfo;
    Info* m_directionTypeInfo;
    Info* m_groupInfo;
    OvGeVector3d m_direction = OvGeVector3d::kXAxis;
    bool m_fetchingPlacementData = false;
    bool m_withSeparator;
};

} // namespace Kv
