#pragma once

#include "Inputs/CommandInput.h"
#include "Inputs/Values/OneDGridData.h"
#include "Inputs/Values/UsesManipulator.h"

#include <cstdint>
#include <vector>

namespace Kv {

class OneDGridCommandInput;
class OneDGridManipulator;

extern template class KV_API CommandInput<OneDGridData>;

using CompanionClassFactoryForOneDGridCommandInput = CompanionClassFactoryFor<OneDGridCommandInput>;

/// A row of equally spaced pattern instances along one direction, edited through a one-direction
/// grid handle that brings its own distance, count and direction-type inputs. Inside an
/// interactive command the input makes that handle, hands it the descriptions of its child inputs
/// and follows its life; at each change of the handle it takes the handle's grid as its value, and
/// shows the handle only while the grid has two entries or more. Outside an interactive command it
/// only holds the value given to it.
///
/// Validation never changes the validity; the command sets it with `setValid`. No transcript line
/// is written and no last setting is remembered. The Infos are not owned.
class KV_API OneDGridCommandInput : public CommandInput<OneDGridData>, public UsesManipulator {
    KR_INTERFACE(Kv::OneDGridCommandInput, CommandInput<OneDGridData>, UsesManipulator)

public:
    /// A null group Info puts the child inputs in no group.
    static OneDGridCommandInput* make(CommandInputSet* set, std::uint8_t id, Info* info, Info* distanceInfo,
                                      Info* countInfo, Info* directionTypeInfo, Info* groupInfo, bool withSeparator);

    /// The child inputs of every grid handle, in handle order; makes the handles when there are none.
    std::vector<CommandInputBase*> childCommandInputs();
    using CommandInputBase::childCommandInputs;
    /// The first existing grid handle, or null; makes none.
    OneDGridManipulator* getOneDGridManipulator() const;
    /// An unchanged validity is not announced again.
    void setValid(bool valid) { CommandInputBase::valid(valid, false); }

protected:
    OneDGridCommandInput(CommandInputSet* set, std::uint8_t id, Info* info, Info* distanceInfo, Info* countInfo,
                         Info* directionTypeInfo, Info* groupInfo, bool withSeparator);
    ~OneDGridCommandInput() override;

    void onValidate() override {}
    /// Makes the handle when there is none and begins each grid handle; the input itself is not
    /// enabled or shown here.
    void onBegin() override;
    /// Ends each grid handle, then destroys the handles.
    void onEnd() override;
    void onEnabled() override;
    /// Both the input's and the handle user's disabling.
    void onDisabled() override;
    void onCreateTranscriptEntry(std::wstring& entry) override { (void)entry; }

    void createManipulators(std::vector<Manipulator*>& manipulators) override;
    void onManipulatorEventSink(ManipulatorEvent* event) override;

private:
    std::vector<OneDGridManipulator*> gridManipulators() const;
    /// Shows the handle from two entries on, hides it below.
    static void showByCount(OneDGridManipulator& handle);

    Info* m_countInfo;
    Info* m_distanceInfo;
    Info* m_directionTypeInfo;
    Info* m_groupInfo;
    bool m_withSeparator;
};

} // namespace Kv
