/*
 * Runs the dialog side of a two-direction pattern grid: it makes the inputs, keeps m_gridData in
 * step with them and takes placement records into it. A changed grid input overwrites its row of
 * m_gridData, whereas a changed distance type goes the other way: the rows are converted and
 * pushed back to the inputs. A requery fetches the grid's own record first and then has each
 * direction's input query for its handle. Listeners may destroy inputs, handles or the grid itself
 * during a call, so the input members are cleared as inputs die and the code asks for signs of
 * life between steps that notify.
 */
#include "Manipulators/Patterns/RectangularGridManipulator.h"

#include "CommandFramework/Definitions/CommandUIData.h"
#include "CommandFramework/Interactive/InteractiveCommandBase.h"
#include "Common/CompanionClassFactoryImpl.h"
#include "Common/Info/Info.h"
#include "Common/Info/LocalizedString.h"
#include "Foundation/RaisedFlag.h"
#include "Inputs/Choices/BoolValueCommandInput.h"
#include "Inputs/Choices/DropDownValueCommandInput.h"
#include "Inputs/CommandInputEvents.h"
#include "Inputs/CommandInputSet.h"
#include "Inputs/ManipulatorEvents.h"
#include "Inputs/Values/ManipulatorDragSink.h"
#include "Inputs/Values/OneDGridCommandInput.h"
#include "Manipulators/ObservedInputs.h"
#include "Manipulators/Patterns/ManipulatorInputs.h"
#include "Manipulators/Patterns/OneDGridManipulator.h"
#include "Manipulators/Patterns/PatternRecordJSON.h"
#include "Manipulators/PlacementRecordFields.h"

KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::RectangularGridManipulator);

namespace Kv {

namespace {

// Ids of the inputs within the grid's set. onCommandInputEvent tells the two directions apart by
// the first two values, so these must stay distinct.
enum RectangularGridInputId : std::uint8_t {
    eUGridInput = 1,
    eVGridInput = 2,
    eSuppressionInput = 7,
    eDistanceTypeInput = 8,
};

// The cast picks the constructor that takes an image set while passing none. Callers keep the
// result in function-local statics, so it is made once and lasts as long as the process.
Info* plainInfo(const wchar_t* key, const std::wstring& name)
{
    return new Info(key, name, static_cast<Kr::ImageSetResource*>(nullptr));
}

/// The descriptions of one direction's inputs, shared by every rectangular grid handle.
struct DirectionInfos {
    Info* grid;
    Info* distance;
    Info* count;
    Info* directionType;
    Info* group;
    const std::wstring* distanceName;
};

// Looked up once and returned by reference. updateDistanceTooltips puts the same string into the
// tooltip, so the input's name and its tooltip agree.
const std::wstring& uDistanceName()
{
    static const std::wstring name = localizedString("DistanceUInput", "Distance");
    return name;
}

const std::wstring& vDistanceName()
{
    static const std::wstring name = localizedString("DistanceVInput", "Distance");
    return name;
}

// Built on the first call and shared by every later grid, so the localized texts are fixed from
// then on.
const DirectionInfos& uInfos()
{
    static const std::wstring countDescription =
        localizedString("UGridEntryCountDesc", "Specify the number of pattern instances to create along this axis.");
    // Static because `infos` keeps its address beyond this call.
    static Info count =
        describedPatternInfo(L"UGridEntryCount", localizedString("UGridEntryCount", "Quantity"), countDescription);
    static const DirectionInfos infos{
        RectangularGridManipulator::getAxisUInfo(),
        plainInfo(L"DistanceU", uDistanceName()),
        &count,
        plainInfo(L"infoDirectionType", localizedString("DirectionType", "Direction")),
        plainInfo(L"UGridGroup", localizedString("UGridGroup", "Axis 1")),
        &uDistanceName(),
    };
    return infos;
}

const DirectionInfos& vInfos()
{
    static const std::wstring countDescription =
        localizedString("VGridEntryCountDesc", "Specify the number of pattern instances to create along this axis.");
    static Info count =
        describedPatternInfo(L"VGridEntryCount", localizedString("VGridEntryCount", "Quantity"), countDescription);
    // The direction type shows the same text as for the first direction but has a key of its own.
    static const DirectionInfos infos{
        RectangularGridManipulator::getAxisVInfo(),
        plainInfo(L"DistanceV", vDistanceName()),
        &count,
        plainInfo(L"infoDirectionTypeV", localizedString("DirectionType", "Direction")),
        plainInfo(L"VGridGroup", localizedString("VGridGroup", "Axis 2")),
        &vDistanceName(),
    };
    return infos;
}

Info* distanceTypeInfo()
{
    static Info info(L"infoDistanceType", ManipulatorInputs::s_patternDistributionStr(),
                     static_cast<Kr::ImageSetResource*>(nullptr));
    return &info;
}

/// The input's first existing handle that is a one-direction grid handle; makes none.
OneDGridManipulator* gridHandleOf(const OneDGridCommandInput* input)
{
    return input ? input->getOneDGridManipulator() : nullptr;
}

} // namespace

RectangularGridManipulatorPlacementData::~RectangularGridManipulatorPlacementData() = default;

void RectangularGridManipulatorPlacementData::onToJSON(Kr::JSONNode& out) const
{
    PatternRecordJSON::writeIndices(out, "suppressedOccs", m_suppressedOccurrences);
    PlacementFields::write(out, "gridOrigin", m_gridOrigin);
    PlacementFields::write(out, "uDirection", m_uDirection);
    PlacementFields::write(out, "vDirection", m_vDirection);
    PlacementFields::write(out, "nUGridRowCount", m_uGridRowCountParam);
    PlacementFields::write(out, "nVGridRowCount", m_vGridRowCountParam);
    PlacementFields::write(out, "uDistance", m_uDistanceParam);
    PlacementFields::write(out, "vDistance", m_vDistanceParam);
    PlacementFields::write(out, "isUSymmetric", m_uSymmetric);
    PlacementFields::write(out, "isVSymmetric", m_vSymmetric);
}

// For the indices, flags and parameters, an absent key leaves the member as it was, so reading
// into a used record merges instead of resetting. With only "nUGridRowCount": 4 present, the first
// count becomes 4 and the second keeps its value.
bool RectangularGridManipulatorPlacementData::onFromJSON(const Kr::JSONNode& in)
{
    PatternRecordJSON::readIndices(in, "suppressedOccs", m_suppressedOccurrences);
    PlacementFields::read(in, "gridOrigin", m_gridOrigin);
    PlacementFields::read(in, "uDirection", m_uDirection);
    PlacementFields::read(in, "vDirection", m_vDirection);
    PlacementFields::read(in, "nUGridRowCount", m_uGridRowCountParam);
    PlacementFields::read(in, "nVGridRowCount", m_vGridRowCountParam);
    PlacementFields::read(in, "uDistance", m_uDistanceParam);
    PlacementFields::read(in, "vDistance", m_vDistanceParam);
    PlacementFields::read(in, "isUSymmetric", m_uSymmetric);
    PlacementFields::read(in, "isVSymmetric", m_vSymmetric);
    return true;
}

Info* RectangularGridManipulator::getAxisUInfo()
{
    static Info info(L"AxisU", localizedString("AxisUInput", "Distance"), static_cast<Kr::ImageSetResource*>(nullptr));
    return &info;
}

Info* RectangularGridManipulator::getAxisVInfo()
{
    static Info info(L"AxisV", localizedString("AxisVInput", "Distance"), static_cast<Kr::ImageSetResource*>(nullptr));
    return &info;
}

RectangularGridManipulator::RectangularGridManipulator(InteractiveCommandBase* command, bool groupedInputs)
    : MultiInputManipulator(command)
    , m_groupedInputs(groupedInputs)
    , m_ownInputsGoodbyes([this](const CommandInputEvent* event) {
        forgetDyingInput(event, m_uGridInput, m_vGridInput, m_distanceTypeInput, m_pSuppressionCheckbox);
    })
{
    // Agrees with isExtentDistanceType, which answers true as long as there is no drop-down.
    m_gridData.setExtentDistanceType(true);
    queueCompanionCreation<RectangularGridManipulator>();
}

RectangularGridManipulator::~RectangularGridManipulator() = default;

// The constructor is protected, so commands get their handle here. The result is null when
// postCreation answers false, and callers have to test for that.
RectangularGridManipulator* RectangularGridManipulator::make(InteractiveCommandBase* command, bool groupedInputs)
{
    auto* manipulator = new RectangularGridManipulator(command, groupedInputs);
    return manipulator->postCreation() ? manipulator : nullptr;
}

void RectangularGridManipulator::createCommandInputs(CommandInputSet* inputSet)
{
    const DirectionInfos& u = uInfos();
    const DirectionInfos& v = vInfos();
    // The infos are static, so a tooltip put on one outlasts the grid it was meant for. Each
    // creation therefore starts from empty tooltips.
    u.distance->tooltip(ToolTipInfo::theEmptyOne());
    v.distance->tooltip(ToolTipInfo::theEmptyOne());

    // A listener of the set may destroy it as an input is made: the grid makes nothing more then,
    // and sets up each input only while it is there.
    m_uGridInput = OneDGridCommandInput::make(inputSet, eUGridInput, u.grid, u.distance, u.count, u.directionType,
                                              m_groupedInputs ? u.group : nullptr, m_groupedInputs);
    // Heard before the set is checked, so that the member is already cleared if the input dies in
    // one of the later steps.
    m_ownInputsGoodbyes.hear(m_uGridInput);
    if (inputSet->destroyed())
        return;
    m_vGridInput = OneDGridCommandInput::make(inputSet, eVGridInput, v.grid, v.distance, v.count, v.directionType,
                                              m_groupedInputs ? v.group : nullptr, false);
    m_ownInputsGoodbyes.hear(m_vGridInput);
    if (inputSet->destroyed())
        return;

    m_distanceTypeInput = DropDownValueCommandInput::make(inputSet, eDistanceTypeInput, distanceTypeInfo());
    m_ownInputsGoodbyes.hear(m_distanceTypeInput);
    if (DropDownValueCommandInput* type = m_distanceTypeInput) {
        // The items come first so that a restored choice has an entry to land on, and the extent
        // item is selected only if nothing is selected after the restore. Each of these calls may
        // destroy the drop-down, so `call` is asked before it is touched again.
        const Lifetime::Call call(*type);
        type->items(
            std::vector<Info*>{ManipulatorInputs::s_patternExtentInfo(), ManipulatorInputs::s_patternSpacingInfo()});
        if (call.lives())
            type->rememberLastSetting(true);
        if (call.lives())
            type->restoreLastSetting();
        if (call.lives() && !type->selectedItem())
            type->selectedItem(ManipulatorInputs::s_patternExtentInfo(), true);
    }
    if (inputSet->destroyed())
        return;

    m_pSuppressionCheckbox = BoolValueCommandInput::make(inputSet, eSuppressionInput,
                                                         ManipulatorInputs::s_rectangularPatternSuppressionInfo());
    m_ownInputsGoodbyes.hear(m_pSuppressionCheckbox);
    // Unlike the distance type, the check box does not carry its setting over to the next run.
    if (m_pSuppressionCheckbox)
        m_pSuppressionCheckbox->rememberLastSetting(false);
    if (inputSet->destroyed())
        return;

    // All four inputs start disabled and hidden. They are turned on in enable and onEnabled, where
    // the validity flags of the directions are applied.
    enableAndShow(m_pSuppressionCheckbox, false);
    enableAndShow(m_distanceTypeInput, false);
    enableAndShow(m_uGridInput, false);
    enableAndShow(m_vGridInput, false);

    updateDistanceTooltips(isExtentDistanceType());
}

// From here on the getters answer null and isExtentDistanceType answers true, whatever the
// drop-down showed. m_gridData keeps its values, including its own distance type.
void RectangularGridManipulator::onPreEnd()
{
    m_ownInputsGoodbyes.clear();
    m_uGridInput = nullptr;
    m_vGridInput = nullptr;
    m_distanceTypeInput = nullptr;
    m_pSuppressionCheckbox = nullptr;
}

void RectangularGridManipulator::onPreDeleteCommandInput(CommandInputEvent* event)
{
    // Done before the base is told, so that anything the base calls in turn already finds null in
    // place of the dying input.
    forgetDyingInput(event, m_uGridInput, m_vGridInput, m_distanceTypeInput, m_pSuppressionCheckbox);
    MultiInputManipulator::onPreDeleteCommandInput(event);
}

bool RectangularGridManipulator::isExtentDistanceType() const
{
    // Compares the key of the selected item, not the text shown to the user.
    return !m_distanceTypeInput || m_distanceTypeInput->value() == ManipulatorInputs::s_patternExtentInfo()->key();
}

// Works on the drop-down and the tooltips only. m_gridData follows when the new selection is
// reported as a value change and reaches onDistanceTypeInputChanged; without the drop-down its
// type stays as it is.
void RectangularGridManipulator::setExtentDistanceType(bool extent)
{
    if (!m_distanceTypeInput)
        return;
    m_distanceTypeInput->selectedItem(
        extent ? ManipulatorInputs::s_patternExtentInfo() : ManipulatorInputs::s_patternSpacingInfo(), true);
    updateDistanceTooltips(extent);
}

void RectangularGridManipulator::updateDistanceTooltips(bool extent)
{
    static const std::wstring extentDescription = localizedString(
        "DistanceExtentDesc", "Specify the distance value for the full extent of the pattern along this axis.");
    static const std::wstring spacingDescription = localizedString(
        "DistanceSpacingDesc", "Specify the distance value between each pattern instance along this axis.");
    const std::wstring& description = extent ? extentDescription : spacingDescription;

    // The tooltip is reached through the direction's handle and that handle's distance input. If
    // either is not there yet, the direction is passed over and keeps its text until a later call.
    const auto retitle = [&](const OneDGridCommandInput* input, const std::wstring& name) {
        OneDGridManipulator* handle = gridHandleOf(input);
        RealValueCommandInput* distance = handle ? handle->distanceValueCmdInput() : nullptr;
        if (!distance || !distance->info())
            return;
        ToolTipInfo& tooltip = distance->info()->tooltip();
        tooltip.base(name);
        tooltip.description(description);
    };
    retitle(m_uGridInput, uDistanceName());
    retitle(m_vGridInput, vDistanceName());
}

void RectangularGridManipulator::onCommandInputEvent(CommandInputEvent* event)
{
    if (released())
        return;
    // Those notified in the next step may destroy this grid, so no member is read again until
    // `answering` has confirmed that it still exists.
    const AnswerScope answering(*this);
    notifyCommandInputEvent(event);
    if (!event || !answering.handleLives())
        return;
    const CommandInputBase* source = event->commandInput();
    if (isValueChange(event, ValueChangeContext::Changed)) {
        if (auto* grid = Kr::queryInterface<OneDGridCommandInput>(source)) {
            // The row is chosen by the input's id. A grid input with any other id yields null: it
            // alters no row, yet the change is still reported.
            OneDGridData* row = grid->id() == eUGridInput ? &m_gridData.accessUDirGridData()
                              : grid->id() == eVGridInput ? &m_gridData.accessVDirGridData()
                                                          : nullptr;
            // An equal value ends here without a report. This also stops echoes: update1D changes
            // the row before writing it to the input, so an event caused by that write finds
            // nothing new.
            if (row && *row == grid->value())
                return;
            if (row)
                *row = grid->value();
            changed(true);
        } else if (source && source == m_distanceTypeInput) {
            // The rows are converted before the change is reported, so whoever reacts to it finds
            // the distances in the new type.
            onDistanceTypeInputChanged();
            changed(true);
        }
        return;
    }
    // A direction's query may come back with a record that names a command input. The grid
    // subscribes to that input as well, so that its events arrive here too.
    if (const auto* query = Kr::queryInterface<CommandInputManipulatorPlacementQueryEvent>(event))
        if (Kr::queryInterface<OneDGridCommandInput>(source))
            if (const ManipulatorPlacementData* record = query->getManipulatorPlacementData();
                record && record->commandInput)
                CommandInputEventSource::get().subscribe(this, record->commandInput);
}

void RectangularGridManipulator::onDistanceTypeInputChanged()
{
    const bool extent =
        m_distanceTypeInput && m_distanceTypeInput->value() == ManipulatorInputs::s_patternExtentInfo()->key();
    // Set before the rows are pushed, because update1D makes the inputs query for placement data
    // and whoever answers may look at gridData.
    m_gridData.setExtentDistanceType(extent);
    update1D(extent, m_gridData.accessUDirGridData(), m_uGridInput);
    // The member is read only now, since listeners called during the first direction's update may
    // have destroyed this input and so cleared it.
    update1D(extent, m_gridData.accessVDirGridData(), m_vGridInput);
    updateDistanceTooltips(extent);
}

// Converts one row to the new distance type where needed and shows it in its input. The row is
// updated even if the input is gone.
void RectangularGridManipulator::update1D(bool toExtent, OneDGridData& row, OneDGridCommandInput* input)
{
    const std::int32_t count = row.countParam().value();
    // With one instance or none there is no gap to multiply or divide by, so the distance stays as
    // entered and the division below is not reached.
    if (count <= 1)
        return;
    // A record's distances are in the record's type already; converting them again would change
    // the pattern the command described.
    if (m_needUVConverting && !m_takingPlacement) {
        Kr::Parameters::ParameterValue<double>& distance = row.accessDistanceParam();
        // An expression left in place would no longer match the converted number, so it is dropped
        // and the parameter becomes a plain value.
        distance.clearExpression();
        // The gap count links the two types. When patternRowGaps gives 4, a spacing of 5 becomes
        // an extent of 20, and an extent of 20 becomes a spacing of 5.
        const double gaps = static_cast<double>(patternRowGaps(count, row.symmetric()));
        distance.setValue(toExtent ? distance.value() * gaps : distance.value() / gaps);
    }
    if (!input)
        return;
    // Runs for rows that were not converted too, as the same number means another size once the
    // type differs. The input gets the row first, so that the query after it starts from the
    // current values.
    input->value(row, false);
    input->requeryManipulatorPlacementData();
}

void RectangularGridManipulator::requeryPlacementData()
{
    if (released())
        return;
    // Whoever answers a direction's query may destroy the other direction or this grid: each
    // direction is read as its turn comes, and the grid stops once it went.
    const AnswerScope answering(*this);
    // The grid's own record is taken before the directions are asked, so they answer for the new
    // rows. If this answers false, no direction is queried and no change is reported.
    if (!requery<RectangularGridManipulatorPlacementData>(PlacementQueryRoute::EventSourceOnly))
        return;
    for (const bool u : {true, false}) {
        // handleLives has to stand first in this condition: once the grid is gone, its members may
        // not be read at all.
        OneDGridCommandInput* input = !answering.handleLives() ? nullptr : u ? m_uGridInput : m_vGridInput;
        if (input)
            input->requeryManipulatorPlacementData();
    }
    if (answering.handleLives())
        changed(true);
}

void RectangularGridManipulator::onFetchedPlacementData(ManipulatorPlacementData* record)
{
    // Null for a missing record and for one of another kind; such a record is still handed to the
    // base at the end.
    const auto* own = record ? record->query<RectangularGridManipulatorPlacementData>() : nullptr;
    // Values are taken only from a record that was filled in. One that was not would bring its
    // defaults, such as counts of 0, into the grid.
    if (own && own->isPlacementDataFetched) {
        // While this is raised, update1D leaves distances alone. Selecting the type below may lead
        // there, and a record that brings an extent of 20 must end up with 20, not with 20 times
        // the gaps.
        const Kr::RaisedFlag guard(m_takingPlacement);
        const auto take = [&](OneDGridData& row, const Kr::Parameters::ParameterValue<double>& distance,
                              const OvGeVector3d& direction, bool symmetric,
                              const Kr::Parameters::ParameterValue<int>& count) {
            // The record holds one origin, which both rows share.
            row.setOrigin(own->gridOrigin());
            row.accessDistanceParam() = distance;
            row.setDirection(direction);
            row.setSymmetric(symmetric);
            row.accessCountParam() = count;
        };
        take(m_gridData.accessUDirGridData(), own->uDistanceParam(), own->uDirection(), own->uSymmetric(),
             own->uGridRowCountParam());
        take(m_gridData.accessVDirGridData(), own->vDistanceParam(), own->vDirection(), own->vSymmetric(),
             own->vGridRowCountParam());
        m_gridData.setSuppressedGridEntries(own->suppressedOccurrences());
        m_gridData.setExtentDistanceType(own->isExtentDistanceType());
        // Comes last, when the rows and the type are already in m_gridData, because a change of
        // the drop-down may push those rows to the inputs.
        setExtentDistanceType(m_gridData.isExtentDistanceType());
    }
    // Stands outside the check above: the record's command input is followed even if the record
    // brought no values.
    if (own && own->commandInput)
        CommandInputEventSource::get().subscribe(this, own->commandInput);
    MultiInputManipulator::onFetchedPlacementData(record);
}

void RectangularGridManipulator::enable()
{
    if (released())
        return;
    const AnswerScope answering(*this);
    auto& source = CommandInputEventSource::get();
    const bool lives = tellOwnInputs([this, &source](CommandInputBase* input) {
        input->managesHUDAndManipulator(true);
        source.subscribe(this, input);
        const bool u = input == m_uGridInput;
        // The grid inputs obey the validity flags of their directions; the other inputs are
        // enabled without condition.
        if (u || input == m_vGridInput) {
            const Lifetime::Call call(*input);
            if (u ? m_uDirectionValid : m_vDirectionValid) {
                if (!input->enabled())
                    input->enable();
            } else {
                if (input->enabled())
                    input->disable();
                // Disabling may have destroyed the input, so it is hidden only if it still exists.
                if (call.lives())
                    input->hide();
            }
        } else if (input->enabled()) {
            // An input that is on already is not enabled a second time; if it has a manipulator to
            // place, only its placement is queried again.
            if (auto* uses = Kr::queryInterface<UsesManipulator>(input))
                uses->requeryManipulatorPlacementData();
        } else {
            input->enable();
        }
    });
    if (!lives)
        return;
    // Listeners hear of the enabling before onEnabled shows the inputs. Either step may end the
    // grid, hence the check after each.
    m_enabledNotification->notify(true);
    if (!answering.handleLives())
        return;
    onEnabled();
    if (!answering.handleLives())
        return;

    // Going on is only for commands whose UI data require an active manipulator; for others no
    // input is activated here.
    if (!getCommandInputSet() || !command() || !command()->getCmdUIData()
        || !command()->getCmdUIData()->isActiveManipulatorRequired())
        return;
    std::vector<CommandInputBase*> inputs;
    getCommandInputSet()->inputs(inputs);
    // The first enabled input with a manipulator, in the order of the set, is activated and ends
    // the search. If none qualifies, null is passed instead.
    for (CommandInputBase* input : inputs) {
        auto* uses = input->enabled() ? Kr::queryInterface<UsesManipulator>(input) : nullptr;
        if (uses && uses->hasManipulator()) {
            activateInput(input);
            return;
        }
    }
    activateInput(nullptr);
}

// Brings a direction's input and then its handle into line with the validity flag. The handle is
// looked up only after the input has changed, since it may have gone in the meantime.
void RectangularGridManipulator::showDirection(OneDGridCommandInput* input, bool valid)
{
    if (!input)
        return;
    // Listeners of each change may destroy the input, its handle or this grid.
    const Lifetime::Call call(*input);
    if (valid) {
        if (!input->enabled())
            input->enable();
        if (call.lives())
            input->show(true);
    } else {
        if (input->enabled())
            input->disable();
        if (call.lives())
            input->hide();
    }
    if (!call.lives() || released())
        return;
    OneDGridManipulator* handle = gridHandleOf(input);
    if (!handle)
        return;
    // This scope watches the direction's handle, not the grid: enabling or disabling may destroy
    // the handle before its visibility is set.
    const AnswerScope answering(*handle);
    if (valid)
        handle->enable();
    else
        handle->disable();
    if (answering.handleLives())
        handle->visible(valid, true);
}

void RectangularGridManipulator::onEnabled()
{
    enableAndShow(m_pSuppressionCheckbox, true);
    if (!released())
        enableAndShow(m_distanceTypeInput, true);
    // Goes through showDirection and not enableAndShow, so that an invalid direction stays hidden
    // while the other inputs appear.
    if (!released())
        showDirection(m_uGridInput, m_uDirectionValid);
    if (!released())
        showDirection(m_vGridInput, m_vDirectionValid);
}

// Turns both directions off whatever their validity flags say. The flags themselves are kept and
// apply again at the next enable.
void RectangularGridManipulator::onDisabled()
{
    // Each pointer is read as its turn comes: a listener of an earlier change may destroy a later input.
    enableAndShow(m_pSuppressionCheckbox, false);
    if (!released())
        enableAndShow(m_distanceTypeInput, false);
    if (!released())
        enableAndShow(m_uGridInput, false);
    if (!released())
        enableAndShow(m_vGridInput, false);
}

void RectangularGridManipulator::getCommandInputs(std::vector<CommandInputBase*>& inputs) const
{
    MultiInputManipulator::getCommandInputs(inputs);
    // The base's inputs are gathered a second time because `inputs` may already hold entries of
    // the caller, whose children do not belong here. It also keeps the insertion below from
    // invalidating the loop's iterators.
    std::vector<CommandInputBase*> own;
    MultiInputManipulator::getCommandInputs(own);
    for (CommandInputBase* input : own)
        if (auto* grid = Kr::queryInterface<OneDGridCommandInput>(input)) {
            const std::vector<CommandInputBase*> children = grid->childCommandInputs();
            // The children of the grid inputs follow after everything the base has added, not
            // directly behind their parents.
            inputs.insert(inputs.end(), children.begin(), children.end());
        }
}

} // namespace Kv
