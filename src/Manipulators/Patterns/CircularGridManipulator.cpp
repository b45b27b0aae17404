/*
 * Runs a circular pattern handle that owns up to four inputs: the distribution model, the
 * suppression checkbox, the total angle and, on request, the count. `m_gridData` is the state they
 * share: a changed input is copied into it, the limits and the other handle are refreshed from
 * there, and `changed(true)` reports the result. A fetched placement record travels the other way,
 * into `m_gridData` and then on to the inputs. The inputs are made switched off, shown in
 * `onEnabled` and forgotten in `onPreEnd`, before the base destroys their set. Listeners may
 * destroy an input, the set or the handle during almost any call, hence the repeated liveness
 * checks. The placement record's JSON form is here too.
 */
#include "Manipulators/Patterns/CircularGridManipulator.h"

#include "Common/CompanionClassFactoryImpl.h"
#include "Common/Info/Info.h"
#include "Common/Info/LocalizedString.h"
#include "Common/Resources/Resources.h"
#include "Common/SaturatingCast.h"
#include "Inputs/Choices/BoolValueCommandInput.h"
#include "Inputs/Choices/DropDownValueCommandInput.h"
#include "Inputs/CommandInputEvents.h"
#include "Inputs/CommandInputSet.h"
#include "Inputs/ManipulatorEvents.h"
#include "Inputs/Values/CircularValueCommandInputs.h"
#include "Manipulators/ObservedInputs.h"
#include "Manipulators/Patterns/ManipulatorInputs.h"
#include "Manipulators/Patterns/PatternCountSpins.h"
#include "Manipulators/Patterns/PatternRecordJSON.h"
#include "Manipulators/PlacementRecordFields.h"

#include <algorithm>
#include <numbers>

KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::CircularGridManipulator);

namespace Kv {

namespace {

// Ids for making the inputs only: events are matched by pointer in `handleValueChangeEvent`, not
// by id. The count input takes its id from `s_countInputId` instead.
enum CircularGridInputId : std::uint8_t {
    eSuppressionInput = 1,
    eTotalAngleInput = 2,
    eGridModelInput = 4,
};

// In radians, about 6.283. It limits the angle input in both directions and is the default angle
// of a full pattern.
constexpr double fullTurn = 2.0 * std::numbers::pi;
constexpr std::int32_t initialOccurrenceCount = 3;
/// The count input's measure filter: a plain count.
constexpr Kr::MeasureMgr::EMeasureFilter countMeasureFilter{1};

// Keeps the cast within the known models. A model added to the enum has to be added here too, or a
// record that stores it is read back as full.
CircularGridModelEnum readModel(std::int32_t number)
{
    // The number chooses a drop-down item; one outside the list is the full model, as an unknown
    // item text is.
    return number == eCircularGridPartial || number == eCircularGridSymmetric
             ? static_cast<CircularGridModelEnum>(number)
             : eCircularGridFull;
}

} // namespace

CircularGridManipulatorPlacementData::~CircularGridManipulatorPlacementData() = default;

// The key strings are the record's format, spelling included: `onFromJSON` looks up the same ones,
// so a key changed on one side only would lose its field.
void CircularGridManipulatorPlacementData::onToJSON(Kr::JSONNode& out) const
{
    PatternRecordJSON::writeIndices(out, "suppressedOccs", m_suppressedOccurrences);
    PlacementFields::write(out, "circularAxisPt", m_circularAxisPoint);
    PlacementFields::write(out, "circularAxisDir", m_circularAxisDirection);
    PlacementFields::write(out, "circularStartRefPt", m_circularStartRefPoint);
    PlacementFields::write(out, "circularTotalAngle", m_totalAngleParam);
    PlacementFields::write(out, "gridCount", m_countParam);
    PlacementFields::write(out, "gridModel", static_cast<std::int32_t>(m_gridModel));
    PlacementFields::write(out, "showSuppressOccurence", m_showSuppressedOccurrences);
}

// The model is read before the angle because it may supply the angle's default. A record with a
// full model and no "circularTotalAngle" ends with 2π; one that also gives 3.0 ends with 3.0.
bool CircularGridManipulatorPlacementData::onFromJSON(const Kr::JSONNode& in)
{
    PatternRecordJSON::readIndices(in, "suppressedOccs", m_suppressedOccurrences);
    PlacementFields::read(in, "circularAxisPt", m_circularAxisPoint);
    PlacementFields::read(in, "circularAxisDir", m_circularAxisDirection);
    PlacementFields::read(in, "circularStartRefPt", m_circularStartRefPoint);
    PlacementFields::read(in, "gridCount", m_countParam);
    if (in.exists("gridModel")) {
        std::int32_t number = 0;
        PlacementFields::read(in, "gridModel", number);
        m_gridModel = readModel(number);
        // A full pattern spans the whole turn, unless the record gives its angle below.
        if (m_gridModel == eCircularGridFull)
            m_totalAngleParam.setValue(fullTurn);
    }
    // Has to stay below the model: read earlier, an angle given with a full model would be
    // overwritten by the whole turn.
    PlacementFields::read(in, "circularTotalAngle", m_totalAngleParam);
    PlacementFields::read(in, "showSuppressOccurence", m_showSuppressedOccurrences);
    return true;
}

// Like the other infos below, a function-local static: built on the first call, after which each
// call answers the same object, shared by all grids.
Info* CircularGridManipulator::gridModelInfo()
{
    static Info info(L"infoCircularGridModel", localizedString("CircularGridModel", "Distribution"),
                     static_cast<Kr::ImageSetResource*>(nullptr));
    return &info;
}

// `getGridModel` recognises the chosen item by comparing keys, so the keys of the three model
// infos must stay different from one another.
Info* CircularGridManipulator::fullModelInfo()
{
    static Info info = describedPatternInfo(
        L"infoCircularGirdFullModel", localizedString("CircularGirdFullModel", "Full"),
        localizedString("infoCircularGirdFullModelDesc", "Distributes pattern instances 360 degrees around the axis."),
        Resources::AngleFull());
    return &info;
}

Info* CircularGridManipulator::partialModelInfo()
{
    static Info info = describedPatternInfo(
        L"infoCircularGirdAngleModel", localizedString("CircularGirdAngleModel", "Partial"),
        localizedString("infoCircularGirdAngleModelDesc", "Distributes pattern instances in one direction from the "
                                                          "source object around the axis to an angle value that you "
                                                          "specify."),
        Resources::Angle());
    return &info;
}

Info* CircularGridManipulator::symmetricModelInfo()
{
    static Info info = describedPatternInfo(
        L"infoCircularGirdSymetricModel", localizedString("CircularGirdSymetricModel", "Symmetric"),
        localizedString("infoCircularGirdSymetricModelDesc", "Distributes pattern instances symmetrically in two "
                                                             "directions from the source object around the axis to "
                                                             "an angle value that you specify."),
        Resources::SymmetricDirection());
    return &info;
}

Info* CircularGridManipulator::s_countInfo()
{
    static Info info =
        describedPatternInfo(L"infoCircularGridEntryCount", localizedString("CircularGridEntryCount", "Quantity"),
                             localizedString("infoCircularGridEntryCountDesc",
                                             "Specify the number of pattern instances to create around the axis."));
    return &info;
}

Info* CircularGridManipulator::totalAngleInfo()
{
    static Info info(L"infoTotalAngle", localizedString("CircularAngle", "Angle"),
                     static_cast<Kr::ImageSetResource*>(nullptr));
    return &info;
}

CircularGridManipulator::CircularGridManipulator(InteractiveCommandBase* command)
    : MultiInputManipulator(command)
    , m_ownInputsGoodbyes([this](const CommandInputEvent* event) {
        // A new typed input pointer has to be added to this list, to the one in
        // `onPreDeleteCommandInput` and to the resets in `onPreEnd`; left out, it could go on
        // naming a destroyed input.
        forgetDyingInput(event, m_gridModelInput, m_pSuppressionCheckbox, m_angleInput, m_countInput);
    })
{
    queueCompanionCreation<CircularGridManipulator>();
}

// The base destructor ends a set that is still held, after this class's members are gone;
// `onPreEnd` does not run on that path.
CircularGridManipulator::~CircularGridManipulator() = default;

// Answers null when `postCreation` fails, so callers have to check the result.
CircularGridManipulator* CircularGridManipulator::make(InteractiveCommandBase* command)
{
    auto* manipulator = new CircularGridManipulator(command);
    return manipulator->postCreation() ? manipulator : nullptr;
}

void CircularGridManipulator::createCommandInputs(CommandInputSet* inputSet)
{
    // A listener of the set may destroy an input as it is made, or the set itself: the grid makes
    // nothing more once the set went, and sets up each input only while it is there.
    m_gridModelInput = DropDownValueCommandInput::make(inputSet, eGridModelInput, gridModelInfo());
    // `hear` takes the field by reference and clears it if the input was destroyed while being
    // made, so the null check that follows covers that case as well as a null from `make`.
    m_ownInputsGoodbyes.hear(m_gridModelInput);
    if (m_gridModelInput) {
        m_gridModelInput->items(std::vector<Info*>{fullModelInfo(), partialModelInfo(), symmetricModelInfo()});
        // Checked again because a listener may have destroyed the input while its items were set;
        // the goodbye has then cleared the field.
        if (m_gridModelInput)
            m_gridModelInput->selectedItem(fullModelInfo(), true);
    }

    if (inputSet->destroyed())
        return;
    m_pSuppressionCheckbox =
        BoolValueCommandInput::make(inputSet, eSuppressionInput, ManipulatorInputs::s_circularPatternSuppressionInfo());
    m_ownInputsGoodbyes.hear(m_pSuppressionCheckbox);
    if (m_pSuppressionCheckbox)
        m_pSuppressionCheckbox->rememberLastSetting(false);

    if (inputSet->destroyed())
        return;
    // The info is shared, so this empties the tooltip for every grid, not just this one.
    totalAngleInfo()->tooltip(ToolTipInfo::theEmptyOne());
    m_angleInput = CircularAngleCommandInput::make(inputSet, eTotalAngleInput, totalAngleInfo());
    m_ownInputsGoodbyes.hear(m_angleInput);
    // A setter may reach a listener that destroys the input. The local pointer does not become
    // null then, as the field does, so `call.lives()` guards the steps that follow.
    if (CircularAngleCommandInput* angle = m_angleInput) {
        const Lifetime::Call call(*angle);
        angle->value(0.0);
        // Negative angles are allowed, so a pattern can run either way round, up to one whole
        // turn.
        if (call.lives())
            angle->minimumValue(true, -fullTurn, true);
        if (call.lives())
            angle->maximumValue(true, fullTurn, true);
        if (call.lives())
            angle->managesHUDAndManipulator(true);
        if (call.lives()) {
            // A starting value of 3; a change of the count input replaces it in
            // `handleValueChangeEvent`.
            angle->setOccCount(initialOccurrenceCount);
            angle->setIsAngleSymmetric(false);
        }
    }

    if (inputSet->destroyed())
        return;
    // Without this wish `m_countInput` stays null, which is why each later use of it checks first.
    if (m_wantCountInput) {
        m_countInput = CircularCountCommandInput::make(inputSet, s_countInputId, s_countInfo());
        m_ownInputsGoodbyes.hear(m_countInput);
        if (CircularCountCommandInput* count = m_countInput) {
            const Lifetime::Call call(*count);
            count->hasSpin(circularGridCountSpin());
            Kr::Units::UnitDisplaySettings settings = count->unitDisplaySettings();
            // Occurrences are whole numbers, so the count is shown without decimals.
            settings.generalPrecision(0);
            if (call.lives())
                count->unitDisplaySettings(settings);
            if (call.lives())
                count->managesHUDAndManipulator(true);
            if (call.lives())
                count->measureFilter(countMeasureFilter);
        }
    }

    if (inputSet->destroyed())
        return;
    // These three wait switched off until `onEnabled` decides which to show; the count input is
    // left as it was made. Each field is read afresh and may be null by now, which `enableAndShow`
    // accepts.
    enableAndShow(m_gridModelInput, false);
    enableAndShow(m_pSuppressionCheckbox, false);
    enableAndShow(m_angleInput, false);
}

// Runs before the base ends the set. With the pointers cleared, an event that an input still sends
// while ending matches none of them in `handleValueChangeEvent`, and the next `begin` starts from
// null.
void CircularGridManipulator::onPreEnd()
{
    m_ownInputsGoodbyes.clear();
    m_gridModelInput = nullptr;
    m_pSuppressionCheckbox = nullptr;
    m_angleInput = nullptr;
    m_countInput = nullptr;
}

// Forgets the input before the base handles the event, so nothing called from there can reach it
// through these fields. `m_ownInputsGoodbyes` does the same for the times when the grid is not
// subscribed to the input, such as between `begin` and `enable`.
void CircularGridManipulator::onPreDeleteCommandInput(CommandInputEvent* event)
{
    forgetDyingInput(event, m_gridModelInput, m_pSuppressionCheckbox, m_angleInput, m_countInput);
    MultiInputManipulator::onPreDeleteCommandInput(event);
}

void CircularGridManipulator::showAngleInput(bool show)
{
    enableAndShow(m_angleInput, show);
}

void CircularGridManipulator::showSuppressionCheckbox(bool show)
{
    enableAndShow(m_pSuppressionCheckbox, show);
}

// The base has just enabled every input of the set, so for a full pattern the angle input must be
// switched off again. This happens before the base looks for a handle to activate, which skips
// disabled inputs.
void CircularGridManipulator::onEnabled()
{
    enableAndShow(m_gridModelInput, true);
    // Showing the model input may reach a listener that destroys the grid, so each further step
    // first asks `released()`.
    if (m_showSuppressedOccurrences && !released())
        showSuppressionCheckbox(true);
    if (!released())
        showAngleInput(m_gridData.gridModel() != eCircularGridFull);
}

void CircularGridManipulator::onDisabled()
{
    enableAndShow(m_gridModelInput, false);
    if (!released())
        showSuppressionCheckbox(false);
    if (!released())
        showAngleInput(false);
}

void CircularGridManipulator::requeryCountHandle()
{
    if (m_countInput)
        m_countInput->requeryManipulatorPlacementData();
}

void CircularGridManipulator::requeryAngleHandle()
{
    if (m_angleInput)
        m_angleInput->requeryManipulatorPlacementData();
}

// The record may name an input outside the grid's own set. Its events then arrive in
// `onCommandInputEvent` and go on to the companions, but match no branch in
// `handleValueChangeEvent`.
void CircularGridManipulator::followNamedInput(const ManipulatorPlacementData* record)
{
    if (record && record->commandInput)
        CommandInputEventSource::get().subscribe(this, record->commandInput);
}

void CircularGridManipulator::onCommandInputEvent(CommandInputEvent* event)
{
    if (released())
        return;
    const AnswerScope answering(*this);
    // Companions hear the event before the grid acts on it, and one of them may destroy the grid;
    // nothing below may touch a member until `handleLives` has been asked.
    notifyCommandInputEvent(event);
    if (!event || !answering.handleLives())
        return;
    if (isValueChange(event, ValueChangeContext::Changed)) {
        handleValueChangeEvent(const_cast<CommandInputBase*>(event->commandInput()));
        return;
    }
    // When an angle input asks for its placement, the answer may name another input, which the
    // grid then follows too.
    if (const auto* query = Kr::queryInterface<CommandInputManipulatorPlacementQueryEvent>(event))
        if (Kr::queryInterface<AngleValueCommandInput>(event->commandInput()))
            followNamedInput(query->getManipulatorPlacementData());
}

void CircularGridManipulator::handleValueChangeEvent(CommandInputBase* input)
{
    if (!input)
        return;
    if (input == m_angleInput) {
        // Copies the whole parameter, not just its number. The count's limits follow the angle
        // except in a full pattern, where they stay at the whole turn.
        m_gridData.accessTotalAngleParam() = m_angleInput->parameterValue();
        if (m_gridData.gridModel() != eCircularGridFull)
            setAllowableRange();
        requeryCountHandle();
        changed(true);
    } else if (input == m_countInput) {
        const Kr::Parameters::ParameterValue<double> typed = m_countInput->parameterValue();
        // The input holds a double, and a plain cast of one outside the 32-bit range, such as
        // 1e12, would be undefined behaviour. The expression and name are carried over beside the
        // converted number.
        const std::int32_t count = saturatingInt32(typed.value());
        m_gridData.accessCountParam() = Kr::Parameters::ParameterValue<int>(count, typed.expression(), typed.name());
        // The angle input needs the new count before its handle is queried again below.
        if (m_angleInput)
            m_angleInput->setOccCount(count);
        requeryAngleHandle();
        changed(true);
    } else if (input == m_gridModelInput) {
        handleGridModelValueChangeEvent();
    }
}

// Answers the full model when the input is gone or its key is unknown, the same fallback as
// `readModel`.
CircularGridModelEnum CircularGridManipulator::getGridModel() const
{
    if (!m_gridModelInput)
        return eCircularGridFull;
    const std::wstring& key = m_gridModelInput->value();
    if (key == partialModelInfo()->key())
        return eCircularGridPartial;
    if (key == fullModelInfo()->key())
        return eCircularGridFull;
    if (key == symmetricModelInfo()->key())
        return eCircularGridSymmetric;
    return eCircularGridFull;
}

void CircularGridManipulator::handleGridModelValueChangeEvent()
{
    const CircularGridModelEnum model = getGridModel();
    // Choosing the current model again ends here, without new queries or a change report.
    if (model == m_gridData.gridModel())
        return;
    m_gridData.setGridModel(model);
    if (m_angleInput)
        m_angleInput->setIsAngleSymmetric(model == eCircularGridSymmetric);
    if (model == eCircularGridFull) {
        showAngleInput(false);
        if (m_countInput) {
            // A full pattern takes the whole turn as the count's range directly, without reading
            // the stored total angle.
            m_countInput->minimumValue(true, 0.0, false);
            m_countInput->maximumValue(true, fullTurn, false);
        }
    } else {
        // The limits are set before the angle input appears, so it is never shown with those of
        // the previous model.
        setAllowableRange();
        showAngleInput(true);
        requeryAngleHandle();
    }
    requeryCountHandle();
    changed(true);
}

// The count input's limits are angles in radians, not numbers of occurrences. They run between 0
// and the total angle whichever its sign: a total of 2.0 gives 0 to 2.0, and -1.5 gives -1.5 to 0.
// Call it after the model and the total angle are stored, since it reads both.
void CircularGridManipulator::setAllowableRange()
{
    if (m_angleInput && m_gridData.gridModel() != eCircularGridFull) {
        m_angleInput->minimumValue(true, -fullTurn, true);
        m_angleInput->maximumValue(true, fullTurn, true);
    }
    if (m_countInput) {
        const double total = m_gridData.totalAngleParam().value();
        m_countInput->minimumValue(true, std::min(0.0, total), false);
        m_countInput->maximumValue(true, std::max(0.0, total), false);
    }
}

void CircularGridManipulator::requeryPlacementData()
{
    // Fetched or not, the grid goes on with its handles: unless a listener destroyed it meanwhile.
    const AnswerScope answering(*this);
    requery<CircularGridManipulatorPlacementData>(PlacementQueryRoute::EventSourceOnly);
    if (!answering.handleLives())
        return;
    requeryCountHandle();
    requeryAngleHandle();
    changed(true);
}

// Takes values only from a record of this kind that was really fetched. An unfetched one can still
// name an input to follow, and the base gets the record in either case.
void CircularGridManipulator::onFetchedPlacementData(ManipulatorPlacementData* record)
{
    const auto* own = record ? record->query<CircularGridManipulatorPlacementData>() : nullptr;
    if (own && own->isPlacementDataFetched) {
        m_gridData.setCircularAxisDirection(own->circularAxisDirection());
        m_gridData.setCircularAxisPoint(own->circularAxisPoint());
        m_gridData.setCircularStartRefPoint(own->circularStartRefPoint());
        m_gridData.accessTotalAngleParam() = own->totalAngleParam();
        m_gridData.accessCountParam() = own->countParam();
        m_gridData.setSuppressedOccurrences(own->suppressedOccurrences());
        const CircularGridModelEnum model = own->gridModel();
        // Compares with the old model, so it must come before `setGridModel`; the drop-down and
        // the angle input are touched only when the model differs.
        if (model != m_gridData.gridModel()) {
            Info* item = model == eCircularGridPartial   ? partialModelInfo()
                       : model == eCircularGridSymmetric ? symmetricModelInfo()
                                                         : fullModelInfo();
            if (m_gridModelInput)
                m_gridModelInput->selectedItem(item, true);
            if (m_angleInput)
                m_angleInput->setIsAngleSymmetric(model == eCircularGridSymmetric);
        }
        m_gridData.setGridModel(model);
        // Needs the new model and total angle in place: a full record with 2π gives the count a
        // range of 0 to about 6.283.
        setAllowableRange();
        m_showSuppressedOccurrences = own->showSuppressedOccurrences();
        showSuppressionCheckbox(m_showSuppressedOccurrences);
    }
    if (own)
        followNamedInput(own);
    MultiInputManipulator::onFetchedPlacementData(record);
}

} // namespace Kv
