/*
 * Drives a row of occurrences along one direction through a distance, a count and a
 * one-way-or-symmetric choice, all kept in step with the grid data. `begin` makes an input set,
 * fills it and leaves the inputs disabled; `enable` and `disable` show and hide them; `end`
 * forgets them and then ends the set. An input's event writes into the grid data, whereas a
 * fetched record fills the grid data first and the inputs from it. Listeners may destroy an input,
 * the set or the handle in the middle of these steps, which is why lifetimes are checked between
 * calls.
 */
#include "Manipulators/Patterns/OneDGridManipulator.h"

#include "Common/CompanionClassFactoryImpl.h"
#include "Common/Info/Info.h"
#include "Common/Info/LocalizedString.h"
#include "Common/Resources/Resources.h"
#include "Common/SaturatingCast.h"
#include "Common/Spin/Spin.h"
#include "Foundation/Data/JSON.h"
#include "Foundation/RaisedFlag.h"
#include "Inputs/Choices/DropDownValueCommandInput.h"
#include "Inputs/CommandInputEvents.h"
#include "Inputs/CommandInputSet.h"
#include "Inputs/Groups/CommandInputGroup.h"
#include "Inputs/ManipulatorEvents.h"
#include "Inputs/Text/SeparatorCommandInput.h"
#include "Manipulators/ObservedInputs.h"
#include "Manipulators/OwnInputSet.h"
#include "Manipulators/Patterns/ManipulatorInputs.h"
#include "Manipulators/PlacementRecordFields.h"
#include "Sessions/ActiveAssetUtils.h"
#include "Units/Tolerance.h"

#include <cmath>

KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::OneDGridManipulator);

namespace Kv {

namespace {

enum GridInputId : std::uint8_t {
    // `onCommandInputEvent` tells the distance from the count by these ids, so the two must
    // differ.
    eDistanceInput = 3,
    eCountInput = 4,
    eDirectionTypeInput = 9,
    // Shared by the separator and the group, which are told apart by their pointers and not by id.
    eFrameInput = 255,
};

const std::wstring gridControlsId = L"RectangularGrid";
const CommandInputGroup::EGroupBehaviour gridGroupBehaviour = static_cast<CommandInputGroup::EGroupBehaviour>(
    CommandInputGroup::eGroupSelected | CommandInputGroup::eGroupItemsEnabled);

} // namespace

const Spin& oneDGridCountSpin()
{
    static const Spin spin(false, 0, 10000, 0, 1);
    return spin;
}

OneDGridManipulatorPlacementData::~OneDGridManipulatorPlacementData() = default;

void OneDGridManipulatorPlacementData::onToJSON(Kr::JSONNode& out) const
{
    PlacementFields::write(out, "gridOrigin", m_gridData.origin());
    PlacementFields::write(out, "gridDirection", m_gridData.direction());
    PlacementFields::write(out, "gridDistance", m_gridData.distanceParam());
    PlacementFields::write(out, "nGridEntryCount", m_gridData.countParam());
    PlacementFields::write(out, "isSymmetric", m_gridData.symmetric());
}

// Origin, direction and symmetry are copied out, offered to `read` and set back, so a field that
// `read` leaves alone keeps its present value. The two parameters are read in place. The answer is
// true whatever the record held, so a partial record is not refused.
bool OneDGridManipulatorPlacementData::onFromJSON(const Kr::JSONNode& in)
{
    OvGePoint3d origin = m_gridData.origin();
    PlacementFields::read(in, "gridOrigin", origin);
    m_gridData.setOrigin(origin);
    OvGeVector3d direction = m_gridData.direction();
    PlacementFields::read(in, "gridDirection", direction);
    m_gridData.setDirection(direction);
    PlacementFields::read(in, "gridDistance", m_gridData.accessDistanceParam());
    PlacementFields::read(in, "nGridEntryCount", m_gridData.accessCountParam());
    bool symmetric = m_gridData.symmetric();
    PlacementFields::read(in, "isSymmetric", symmetric);
    m_gridData.setSymmetric(symmetric);
    return true;
}

// The key identifies the choice, not the pointer: `updateCIValue` selects the drop-down's item by
// key, and `onCommandInputEvent` compares the drop-down's value with the symmetric key.
Info* OneDGridManipulator::oneDirectionInfo()
{
    static Info info = describedPatternInfo(
        L"infoOneDirection", localizedString("OneDirection", "One Direction"),
        localizedString("infoOneDirectionDesc", "Distributes pattern instances in one direction from the source "
                                                "object along this axis."),
        Resources::LeftSideDirection());
    return &info;
}

Info* OneDGridManipulator::symmetricInfo()
{
    static Info info = describedPatternInfo(
        L"infoSymmetric", localizedString("Symmetric", "Symmetric"),
        localizedString("infoSymmetricDesc", "Distributes pattern instances symmetrically in two directions from "
                                             "the source object along this axis."),
        Resources::SymmetricDirection());
    return &info;
}

OneDGridManipulator::OneDGridManipulator(InteractiveCommandBase* command, Info* distanceInfo, Info* countInfo,
                                         Info* directionTypeInfo, Info* groupInfo, bool withSeparator)
    : DistanceManipulator(command, 0, 0)
    , m_distanceInfo(distanceInfo)
    , m_countInfo(countInfo)
    , m_directionTypeInfo(directionTypeInfo)
    , m_groupInfo(groupInfo)
    , m_withSeparator(withSeparator)
{
    // A new grid starts with three entries, and `createCommandInputs` shows that number unless the
    // grid data was changed before.
    m_gridData.accessCountParam().setValue(3);
    queueCompanionCreation<OneDGridManipulator>();
}

OneDGridManipulator::~OneDGridManipulator()
{
    // The set owns the inputs, the group some of them: ending it destroys each once, and no
    // input is left behind pointing at this handle.
    end();
}

OneDGridManipulator* OneDGridManipulator::make(InteractiveCommandBase* command, Info* distanceInfo, Info* countInfo,
                                               Info* directionTypeInfo, Info* groupInfo, bool withSeparator)
{
    auto* manipulator =
        new OneDGridManipulator(command, distanceInfo, countInfo, directionTypeInfo, groupInfo, withSeparator);
    // Null when `postCreation` answers false, so callers must test the result.
    return manipulator->postCreation() ? manipulator : nullptr;
}

template <class Step>
void OneDGridManipulator::forEachInput(Step step) const
{
    // Each pointer is read as its turn comes: a listener of an earlier step may destroy a later
    // input, which the handle forgets as it goes.
    const auto each = [&step](CommandInputBase* input) {
        if (input)
            step(*input);
    };
    // The frame inputs come first, so a group is enabled or disabled before the items it holds.
    each(m_separatorInput);
    each(m_groupInput);
    each(m_distanceInput);
    each(m_countInput);
    each(m_directionTypeInput);
}

// Does nothing on a released handle. Otherwise it replaces any live set with a new one, and the
// new inputs end up disabled and hidden until `enable`.
void OneDGridManipulator::begin()
{
    if (released())
        return;
    // Listeners of the set's announcement and of its inputs' beginning may destroy this handle.
    const AnswerScope answering(*this);
    // A second begin would otherwise abandon a live set and its inputs.
    end();
    CommandInputSet* set = CommandInputSet::make(command());
    // Where a listener destroyed the set, as it was made or while the handle made its inputs (where
    // it stopped), the handle forgets the set and goes no further.
    if (!set)
        return;
    // Stored before the set is filled, so that an `end` called by a listener during the filling
    // finds the set.
    m_pInputSet = set;
    if (!fillAndBeginOwnInputSet(*this, answering, *set,
                                 [this](CommandInputSet* inputs) { createCommandInputs(inputs); })) {
        if (m_pInputSet == set)
            m_pInputSet = nullptr;
        forgetInputs();
        return;
    }
    if (answering.handleLives())
        disable();
}

// May be called repeatedly: the member is cleared early, so a second call, even one nested in the
// set's own ending, returns at once.
void OneDGridManipulator::end()
{
    if (!m_pInputSet)
        return;
    // Forget first: ending the set reaches back into this handle through the inputs' events.
    CommandInputSet* set = m_pInputSet;
    m_pInputSet = nullptr;
    // Must come before `forgetInputs`, since the walk goes through the members and would find
    // nothing once they are null.
    forEachInput([this](CommandInputBase& input) { CommandInputEventSource::get().unsubscribe(this, &input); });
    forgetInputs();
    // A listener of an input's end may destroy the set itself.
    const Lifetime::Call ending(*set);
    set->end();
    if (ending.lives())
        set->destroy();
}

void OneDGridManipulator::forgetInputs()
{
    m_separatorInput = nullptr;
    m_groupInput = nullptr;
    m_distanceInput = nullptr;
    m_countInput = nullptr;
    m_directionTypeInput = nullptr;
}

void OneDGridManipulator::enable()
{
    if (released())
        return;
    const AnswerScope answering(*this);
    forEachInput([this](CommandInputBase& input) {
        // A listener of an earlier input may have released the handle; the remaining inputs are
        // then left alone.
        if (released())
            return;
        // Enabling may reach a listener that destroys this very input, so it is shown only if it
        // outlived the call.
        const Lifetime::Call call(input);
        input.enable();
        if (call.lives())
            input.show(true);
    });
    if (answering.handleLives())
        disabledNotification->notify(false);
}

void OneDGridManipulator::disable()
{
    if (released())
        return;
    const AnswerScope answering(*this);
    forEachInput([this](CommandInputBase& input) {
        if (released())
            return;
        const Lifetime::Call call(input);
        input.disable();
        if (call.lives())
            input.hide();
    });
}

// The frame inputs are listed only when present, but the three value inputs are pushed even while
// null. Before `begin` and after `end` the list therefore gains three null entries, which a caller
// has to expect.
void OneDGridManipulator::childCommandInputs(std::vector<CommandInputBase*>& inputs) const
{
    if (m_separatorInput)
        inputs.push_back(m_separatorInput);
    if (m_groupInput)
        inputs.push_back(m_groupInput);
    inputs.push_back(m_countInput);
    inputs.push_back(m_distanceInput);
    inputs.push_back(m_directionTypeInput);
}

// The expression is dropped in the grid data and in the input. If only one side were cleared, the
// other could bring it back, through `updateCIValue` or through the next value event. Any other
// selector changes nothing.
void OneDGridManipulator::clearParameterValueExpression(std::uint64_t selector)
{
    if (selector == eDistanceParameter) {
        m_gridData.accessDistanceParam().clearExpression();
        if (m_distanceInput)
            m_distanceInput->clearParameterValueExpression();
    } else if (selector == eCountParameter) {
        m_gridData.accessCountParam().clearExpression();
        if (m_countInput)
            m_countInput->clearParameterValueExpression();
    }
}

// Copies the grid data into whichever inputs exist. `onFetchedPlacementData` calls it with the
// fetching flag raised, so the distance and count events it causes are not taken for typing. The
// count is converted first because its input holds a real number.
void OneDGridManipulator::updateCIValue()
{
    if (m_distanceInput)
        m_distanceInput->parameterValue(m_gridData.distanceParam());
    if (m_countInput)
        m_countInput->parameterValue(Kr::Parameters::ParameterUtil::toParameterDoubleValue(m_gridData.countParam()));
    if (m_directionTypeInput)
        m_directionTypeInput->value(m_gridData.symmetric() ? symmetricInfo()->key() : oneDirectionInfo()->key(), false);
}

void OneDGridManipulator::createCommandInputs(CommandInputSet* inputSet)
{
    // A listener of the set may destroy an input as it is made, or the set itself: the handle makes
    // nothing more once the set went, and sets up each input only while it is there.
    auto& source = CommandInputEventSource::get();
    if (m_withSeparator) {
        m_separatorInput = SeparatorCommandInput::make(inputSet, eFrameInput, nullptr);
        if (m_separatorInput && m_separatorInput->destroyed())
            m_separatorInput = nullptr;
        if (m_separatorInput) {
            source.subscribe(this, m_separatorInput);
            m_separatorInput->selectionDependant(false);
        }
        if (inputSet->destroyed())
            return;
    }
    if (m_groupInfo) {
        m_groupInput = CommandInputGroup::makeGroup(inputSet, eFrameInput, m_groupInfo, gridGroupBehaviour);
        if (m_groupInput && m_groupInput->destroyed())
            m_groupInput = nullptr;
        if (m_groupInput) {
            source.subscribe(this, m_groupInput);
            m_groupInput->selectionDependant(false);
        }
        if (inputSet->destroyed())
            return;
    }
    // An input that lived through its setup is heard and goes into the group; one that went is
    // forgotten.
    const auto keepOrForget = [this, &source](const Lifetime::Call& call, auto* input, auto*& member) {
        if (!call.lives()) {
            member = nullptr;
            return;
        }
        // Heard only after the setup, so the starting values do not come back through this
        // subscription as if the user had typed them.
        source.subscribe(this, input);
        if (m_groupInput)
            m_groupInput->addGroupItem(input, false, -1);
    };

    m_distanceInput = RealValueCommandInput::make(inputSet, eDistanceInput, m_distanceInfo,
                                                  ActiveAssetUtils::makeLengthUnit(), true, nullptr);
    // The setup works on a local pointer because the member may be cleared meanwhile; `call` tells
    // whether the input may still be touched.
    if (RealValueCommandInput* distance = m_distanceInput) {
        const Lifetime::Call call(*distance);
        // This class already derives from the distance handle, so the input is told not to use one
        // of its own.
        distance->setUseManipulator(false);
        distance->value(m_gridData.distanceParam().value());
        if (call.lives()) {
            distance->dynControlsId(gridControlsId);
            distance->managesHUDAndManipulator(true);
        }
        keepOrForget(call, distance, m_distanceInput);
    }
    if (inputSet->destroyed())
        return;

    m_countInput = RealValueCommandInput::make(inputSet, eCountInput, m_countInfo, nullptr, true, nullptr);
    if (RealValueCommandInput* count = m_countInput) {
        const Lifetime::Call call(*count);
        // The count is edited in a real-valued input without a unit; with a precision of 0 a count
        // of 3 shows without decimals.
        Kr::Units::UnitDisplaySettings settings = count->unitDisplaySettings();
        settings.generalPrecision(0);
        count->unitDisplaySettings(settings);
        if (call.lives()) {
            count->hasSpin(oneDGridCountSpin());
            count->setUseManipulator(false);
            // The lower limit is 1, yet `takeCount` still deals with smaller values itself and
            // does not rely on this limit.
            count->minimumValue(true, 1.0, true);
        }
        if (call.lives())
            count->value(static_cast<double>(m_gridData.countParam().value()));
        if (call.lives()) {
            count->postiveIntValuesOnly(true);
            count->dynControlsId(gridControlsId);
            count->managesHUDAndManipulator(true);
        }
        keepOrForget(call, count, m_countInput);
    }
    if (inputSet->destroyed())
        return;

    m_directionTypeInput = DropDownValueCommandInput::make(inputSet, eDirectionTypeInput, m_directionTypeInfo);
    if (DropDownValueCommandInput* type = m_directionTypeInput) {
        const Lifetime::Call call(*type);
        // The items go in before one of them is selected. The choice starts at one direction, and
        // a fetched record moves it through `updateCIValue`.
        type->items(std::vector<Info*>{oneDirectionInfo(), symmetricInfo()});
        if (call.lives())
            type->selectedItem(oneDirectionInfo(), true);
        keepOrForget(call, type, m_directionTypeInput);
    }
}

void OneDGridManipulator::onCommandInputEvent(CommandInputEvent* event)
{
    const auto* change = event ? Kr::queryInterface<CommandInputValueChangeEvent>(event) : nullptr;
    if (!change)
        return;
    const ValueChangeContext context = change->valueChangeContext();
    const CommandInputBase* source = event->commandInput();
    // Matched by pointer and handled before the fetching flag is looked at, so a change of
    // direction type is taken even during a fetch.
    if (context == ValueChangeContext::Changed && source && source == m_directionTypeInput) {
        m_gridData.setSymmetric(m_directionTypeInput->value() == symmetricInfo()->key());
        changed(true);
        return;
    }
    // For the distance and the count only a finished change or the end of an edit counts; events
    // in any other context are dropped here.
    if (context != ValueChangeContext::Changed && context != ValueChangeContext::End)
        return;
    auto* input = Kr::queryInterface<RealValueCommandInput>(event->commandInput());
    // While a record is being fetched the inputs are being filled from the grid data, so writing
    // their values back would be circular.
    if (m_fetchingPlacementData || !input)
        return;
    if (input->id() == eDistanceInput) {
        // Stored before the handle moves. When the move is reported, `updateGridData` finds both
        // numbers equal, say 25 and 25, and returns without touching the parameter, so a typed
        // expression stays.
        m_gridData.accessDistanceParam() = input->parameterValue();
        distance(input->value());
    } else if (input->id() == eCountInput) {
        takeCount(*input);
        changed(true);
    }
}

// Anything whose floor is below 1 becomes a count of 0 without an expression, but the parameter
// keeps its name: 0.9 floors to 0 and is stored as 0, and so is -2. From 1 upward the typed
// expression and name are kept with the number. Large values go through `saturatingInt32`, as a
// plain cast of a double beyond the 32-bit range is undefined.
void OneDGridManipulator::takeCount(RealValueCommandInput& input)
{
    const std::int32_t whole = saturatingInt32(std::floor(input.value()));
    Kr::Parameters::ParameterValue<int>& count = m_gridData.accessCountParam();
    if (whole < 1) {
        count = Kr::Parameters::ParameterValue<int>(0, std::wstring(), count.name());
        return;
    }
    const Kr::Parameters::ParameterValue<double> typed = input.parameterValue();
    count = Kr::Parameters::ParameterValue<int>(saturatingInt32(typed.value()), typed.expression(), typed.name());
}

void OneDGridManipulator::onChanged()
{
    updateGridData();
}

// Takes a moved handle's distance and direction into the grid data and answers whether anything
// was written. With 20 stored, a drag to 35 stores 35 and the handle's direction; a distance
// essentially equal to 20 writes nothing, not even the direction. During a fetch the number comes
// from the distance input, and without that input nothing is done.
bool OneDGridManipulator::updateGridData()
{
    if (m_fetchingPlacementData && !m_distanceInput)
        return false;
    const double dragged = m_fetchingPlacementData ? m_distanceInput->parameterValue().value() : distance();
    if (Kr::Utility::essentiallyEqual(dragged, m_gridData.distanceParam().value()))
        return false;
    m_gridData.accessDistanceParam().setValue(dragged);
    m_gridData.setDirection(m_direction);
    return true;
}

void OneDGridManipulator::onFetchedPlacementData(ManipulatorPlacementData* record)
{
    // A record of another type, or none, is ignored altogether, and the base class is not told
    // either.
    if (const auto* own = record ? record->query<OneDGridManipulatorPlacementData>() : nullptr) {
        // Lowered again when this block is left, so the change that `requeryPlacementData` reports
        // afterwards runs with the flag down.
        const Kr::RaisedFlag guard(m_fetchingPlacementData);
        // Where the record was not filled, the grid data stays as it is, but the inputs are still
        // refreshed from it and the base class still gets the record. The copy has to precede
        // `updateCIValue`, which reads the grid data.
        if (own->isPlacementDataFetched) {
            m_gridData = own->gridData();
            placeHandleAtGridDistance();
        }
        followInput(own->commandInput);
        updateCIValue();
        DistanceManipulator::onFetchedPlacementData(record);
    }
}

void OneDGridManipulator::placeHandleAtGridDistance()
{
    // The record places the grid, not the handle: left where it was, the handle's distance would
    // replace the record's at the change that reports the placement.
    const bool wasChanging = changing();
    changing(true);
    distance(m_gridData.distanceParam().value());
    // The earlier state is put back instead of plain false, so a change already under way around
    // this call goes on.
    changing(wasChanging);
}

void OneDGridManipulator::requeryPlacementData()
{
    // Reported only when the query succeeds. With a record of 40, the grid data and the handle
    // both stand at 40 by now, so `updateGridData` sees no difference and the record's values
    // survive the report.
    if (requery<OneDGridManipulatorPlacementData>(PlacementQueryRoute::EventSourceOnly))
        changed(true);
}

void OneDGridManipulator::onPreDeleteCommandInput(CommandInputEvent* event)
{
    // The command may destroy the set's inputs under the handle; never reach one again.
    forgetDyingInput(event, m_separatorInput, m_groupInput, m_distanceInput, m_countInput, m_directionTypeInput);
    DistanceManipulator::onPreDeleteCommandInput(event);
}

} // namespace Kv
