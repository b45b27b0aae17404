/*
 * Turns typed text, spin boxes, handle drags, presets and named parameters into one stored double,
 * and keeps the shown text, validity and expression in step with it. Text goes through
 * `evaluateString`, which leaves its accepted form in `m_valueString` and yields a shown number;
 * `m_anchoring.stored` converts that before `CommandInput<double>::value` stores it. `onChanged`
 * goes the other way: it validates, then rebuilds the text through `m_anchoring.shown`. Listeners
 * called on the way may destroy the input, so methods hold a `Call` and ask `lives()` before they
 * go on.
 */
#include "Inputs/Values/RealValueCommandInput.h"

#include "CommandFramework/Events/CommandInputEvent.h"
#include "CommandFramework/Interactive/InteractiveCommandBase.h"
#include "Common/CompanionClassFactoryImpl.h"
#include "Common/Info/Info.h"
#include "Foundation/Data/JSON.h"
#include "Foundation/Options/Option.h"
#include "Foundation/RaisedFlag.h"
#include "Foundation/TextConversion.h"
#include "Inputs/CommandInputEvents.h"
#include "Inputs/CommandInputSet.h"
#include "Inputs/TranscriptCommandInputTrigger.h"
#include "Inputs/Values/RealValueDistanceHandle.h"
#include "Inputs/Values/RealValueExpression.h"
#include "Inputs/Values/RealValuePresets.h"
#include "Inputs/Values/RealValueRecall.h"
#include "Inputs/Values/RealValueSharedNames.h"
#include "Inputs/Values/RealValueTranscript.h"
#include "Inputs/Values/ValueInputHandles.h"
#include "Sessions/ActiveAssetUtils.h"
#include "Units/ParamExpressionUtil.h"
#include "Units/Parameter.h"
#include "Units/Unit.h"
#include "Units/UnitContext.h"

#include <cmath>

KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::RealValueCommandInput);

namespace Kv {

// The three ids are looked up once, on the first call, and shared by all inputs. Float and double
// spin boxes answer with the same id; an input without a spin box falls through to the plain one.
Kr::UniqueString* RealValueCommandInput::factoryId() const
{
    static Kr::UniqueString* const integer = Kr::UniqueString::find("crva::core::IntegerSpinnerCommandInput");
    static Kr::UniqueString* const floating = Kr::UniqueString::find("crva::core::FloatSpinnerCommandInput");
    static Kr::UniqueString* const plain = Kr::UniqueString::find("crva::core::ValueCommandInput");
    if (isSpinInt())
        return integer;
    if (isSpinFloat() || isSpinDouble())
        return floating;
    return plain;
}

// ---------------------------------------------------------------------------------------------
// Life

RealValueCommandInput* RealValueCommandInput::make(CommandInputSet* set, std::uint8_t id, Info* info,
                                                   Kr::Units::ComplexUnit* units, bool useManipulator,
                                                   LinearManipulatorPlacementData* placement)
{
    auto* input = new RealValueCommandInput(set, id, info, units, useManipulator);
    // A failed `postCreation` gives null, and no handle is made then, even when a placement was
    // given.
    if (!input->postCreation())
        return nullptr;
    // An input that a listener destroyed as it was made drives no handle.
    if (placement && !input->destroyed())
        if (Manipulator* handle = RealValueDistanceHandle::make(*input, *placement))
            input->appendManipulator(handle);
    return input;
}

RealValueCommandInput::RealValueCommandInput(CommandInputSet* set, std::uint8_t id, Info* info,
                                             Kr::Units::ComplexUnit* units, bool useManipulator)
    : CommandInput<double>(set, id, nullptr)
    , m_useManipulator(useManipulator)
    , m_units(units)
    , m_name(*this)
    , m_unitDisplaySettings(Kr::Units::UnitDisplaySettings::get())
    , m_autolock(false, this)
    , m_locked(false, this)
    , m_canCopyToClipboard(false, this)
    , m_hasMRUCommands(true, this)
    , m_hasMenuParameters(false, this)
    , m_mruValue({}, this)
    , m_mruCategory({}, this)
    , m_placeHolder({}, this)
    , m_validCopy(false, this)
    , m_valueErrorFlag(false, this)
    , m_temporaryValueFlag(false, this)
    , m_selectableRealValueState(false, this)
    , m_hasSelectableRealValue(false, this)
    , m_textRealValue({}, this)
    , m_hasExpression(false, this)
    , m_customExpressionIcon(nullptr, this)
{
    // Recent values are wanted from the start; `hasSpin` turns them off again.
    wantsMRU(true);
    // An input without a set, or whose set has no command, does not enrol among the shared live
    // inputs.
    if (set && set->command())
        RealValueSharedNames::get().enrol(this);
    // The base constructor was given no description, so it is set here. The tooltip's base is
    // first put back to the plain name, which replaces a prefix that
    // `prefixParameterNameToTooltip` may have left on the same Info.
    if (info) {
        info->tooltip().base(info->name());
        this->info(info);
    }
    queueCompanionCreation<RealValueCommandInput>();
}

// The unit and the entries in the shared names go with their members.
RealValueCommandInput::~RealValueCommandInput()
{
    m_name.leave();
}

// This map and the two below belong to `RealValueSharedNames`, not to one input, so a change
// through the reference reaches all inputs that read them.
std::map<std::wstring, std::wstring>& RealValueCommandInput::transientExpressions()
{
    return RealValueSharedNames::get().transientExpressions();
}

std::map<const RealValueCommandInput*, std::wstring>& RealValueCommandInput::definedParameterNames()
{
    return RealValueSharedNames::get().definedParameterNames();
}

std::map<const RealValueCommandInput*, std::wstring>& RealValueCommandInput::parameterRenames()
{
    return RealValueSharedNames::get().parameterRenames();
}

const std::list<RealValueCommandInput*>& RealValueCommandInput::liveInputs()
{
    return RealValueSharedNames::get().liveInputs();
}

// ---------------------------------------------------------------------------------------------
// Texts and evaluation

void RealValueCommandInput::textRealValue(const std::wstring& text, bool force)
{
    // A late call on a destroyed input is dropped before its text property is touched.
    if (destroyed())
        return;
    if (force)
        m_textRealValue.set(text);
    else
        m_textRealValue.change(text);
}

std::wstring RealValueCommandInput::updatedTextValue()
{
    // The `Call` spans both the rebuild, whose listeners may destroy the input, and the reading of
    // the text after it.
    const Call call(*this);
    updateTextValue();
    return textRealValue();
}

// With `toInternal` true the text is made ready for evaluation; with false it is turned back into
// the form that is shown.
std::wstring RealValueCommandInput::translateExpression(const std::wstring& text, bool toInternal) const
{
    return RealValueExpression::translate(*this, text, toInternal);
}

bool RealValueCommandInput::refersToParameters(const std::wstring& ownName, const std::wstring& text) const
{
    return RealValueExpression::refersToParameters(m_units.get(), ownName, text);
}

// Puts the input in its failed state and answers false, so that `evaluateString` can return the
// result directly. The value string is cleared because it no longer belongs to the typed text,
// which stays in `m_text` for `forceValidate`. The changed flag is raised only if there was a
// string to lose.
bool RealValueCommandInput::evaluationFailed(std::wstring reason, bool& valueStringChanged)
{
    m_evaluationError = std::move(reason);
    if (!m_valueString.empty())
        valueStringChanged = true;
    m_valueString.clear();
    if (m_allowParameterNaming)
        m_name.evaluationFailed();
    return false;
}

// Gathers what an evaluation needs without storing anything in the input's own fields, which is
// why `refusalOf` can use it for a trial. The name map is a copy, so names added below are not
// seen by other inputs.
RealValueExpression::Evaluation RealValueCommandInput::evaluationOf(const std::wstring& text)
{
    auto& shared = RealValueSharedNames::get();
    RealValueExpression::Evaluation evaluation;
    evaluation.expression = translateExpression(text, true);
    if (m_allowParameterNaming)
        evaluation.definedNames = shared.definedNames();
    evaluation.proposedName = m_name.user();
    evaluation.nameMap = shared.transientExpressions();
    // When the user gave no name, a proposed one stands in. It is entered with the present value
    // string and counted as defined, before `onTransientExpressionMap` gets the map.
    if (evaluation.proposedName.empty()) {
        evaluation.proposedName = RealValueExpression::proposedName(*this);
        if (!evaluation.proposedName.empty()) {
            evaluation.nameMap[evaluation.proposedName] = m_valueString;
            evaluation.definedNames.push_back(evaluation.proposedName);
        }
    }
    onTransientExpressionMap(evaluation.nameMap);

    evaluation.editedName = m_name.edited();
    evaluation.units = m_units.get();
    evaluation.allowNaming = m_allowParameterNaming;
    evaluation.allowDrivenParameter = m_allowDrivenParameter;
    evaluation.supportsExpression = m_supportsExpression;
    return evaluation;
}

// A trial of a text: answers why it would be refused, or an empty string when these checks pass.
// It stores neither text, value nor validity, and it does not ask `onCustomValidation`, so the
// command's own verdict is not part of the answer.
std::wstring RealValueCommandInput::refusalOf(const std::wstring& text)
{
    if (text.empty() && m_supportsBlank)
        return {};
    RealValueExpression::Evaluation evaluation = evaluationOf(text);
    double evaluated = 0.0;
    if (!evaluation.run(evaluated))
        return evaluation.error.empty() ? std::wstring(L"it does not evaluate") : evaluation.error;
    if (m_positiveIntValuesOnly && !RealValueExpression::isWhole(evaluated, evaluation.expression))
        return L"Only a whole number can be entered here";
    // The limits apply to the stored number, not to the typed one. A typed 10 is judged as 5 by a
    // symmetric input that is not re-anchored, and as 7 by an input with offset 3.
    const double stored = m_anchoring.stored(evaluated);
    // As `onValidate` judges the value that a change of the text would store.
    if (!std::isfinite(stored)
        || !m_limits.admit(m_positiveIntValuesOnly ? std::floor(stored) : stored, m_positiveIntValuesOnly))
        return L"it lies outside the limits of the input";
    return {};
}

// On success the accepted text is in `m_valueString` and its number in `value`; on failure the
// string is empty and the reason is in `m_evaluationError`. The number is a shown one, so callers
// must pass it through `m_anchoring.stored` before storing it. With parameter naming on, other
// inputs may be revalidated on the way, and this input may be destroyed by that.
bool RealValueCommandInput::evaluateString(const std::wstring& text, double& value, bool& valueStringChanged)
{
    auto& shared = RealValueSharedNames::get();
    RealValueExpression::Evaluation evaluation;
    valueStringChanged = false;
    // Kept before anything can fail, so that `forceValidate` can try a refused text again.
    m_text = text;
    m_evaluationError.clear();

    // An allowed blank skips the evaluation, the custom validation and the whole-number test. It
    // leaves `value` as the caller set it and ends with an empty value string.
    if (text.empty() && m_supportsBlank) {
        evaluation.expression = translateExpression(text, true);
        m_isBlank = true;
    } else {
        evaluation = evaluationOf(text);
        const bool ok = evaluation.run(value);
        // Lowered before the result is looked at: `onValidate` takes an allowed blank as valid, so
        // a text that fails must not leave the input blank.
        m_isBlank = false;
        if (!ok)
            return evaluationFailed(std::move(evaluation.error), valueStringChanged);
        // Asked after the evaluation because it needs the number, which it may also rewrite
        // through the reference.
        if (!onCustomValidation(evaluation.expression, value))
            return evaluationFailed(L"The command does not accept this value", valueStringChanged);
    }

    if (m_positiveIntValuesOnly && !m_isBlank && !RealValueExpression::isWhole(value, evaluation.expression))
        return evaluationFailed(L"Only a whole number can be entered here", valueStringChanged);

    std::wstring valueText = std::move(evaluation.valueText);
    if (m_allowParameterNaming) {
        const std::wstring& nameText = evaluation.nameText;
        // A rename changes what the other inputs' expressions may reference.
        if (m_name.evaluated(nameText)) {
            shared.revalidateAllBut(this);
            // A listener of another input's revalidation may have destroyed this one.
            if (destroyed())
                return false;
        }
        // A text that defines a name is kept together with its definition. `withoutDefinition`
        // takes that off again for `parameterValue` and for the recent values.
        if (!nameText.empty())
            valueText = m_name.defining(valueText);
    }

    // Compared before the string is replaced. Going from 5 + 5 to 4 + 6 leaves the number at 10
    // but changes the string, and `textChanged` needs this flag to force its store.
    if (valueText != m_valueString)
        valueStringChanged = true;
    m_valueString = valueText;

    if (m_name.cachesExpression())
        onCacheTransientExpression();
    return true;
}

// Evaluates a text and then brings the shown text and the expression flag in line with it. True
// means that the text was accepted and that the input still lives, so false does not tell a
// refused text from a destroyed input.
bool RealValueCommandInput::evaluateStringAndUpdateUI(const std::wstring& text, double& value, bool& valueStringChanged)
{
    // The shown text's listeners may destroy the input: a destroyed input took no text.
    const Call call(*this);
    const bool ok = evaluateString(text, value, valueStringChanged);
    if (ok && call.lives()) {
        if (m_showExpressionByDefault)
            textRealValue(translateExpression(m_valueString, false));
        else
            showEvaluatedValue(false);
    }
    if (!call.lives())
        return false;
    // Done after a failure too. The value string is then empty, so the flag no longer follows the
    // former expression.
    hasExpression(refersToParameters(m_name.user(), m_valueString));
    return ok && call.lives();
}

// The way of typed text into the input: evaluate, set the validity, store. With `validateOnly` the
// value stays as it is, though the text, the value string and the validity are already those of
// the new text.
void RealValueCommandInput::textChanged(const std::wstring& text, bool validateOnly)
{
    // The listeners of the shown text, of the validity and of the value may destroy the input.
    const Call call(*this);
    double scratch = 0.0;
    bool valueStringChanged = false;
    if (!evaluateStringAndUpdateUI(text, scratch, valueStringChanged)) {
        valid(false);
        return;
    }
    // A whole-number spin box refuses any written decimal point, whatever the result: 3 is taken,
    // while 3.0 and 1.5 * 2 are invalid.
    if (isSpinInt() && text.find(L'.') != std::wstring::npos) {
        valid(false);
        return;
    }
    if (valueStringChanged || validateOnly) {
        valid(true);
        if (validateOnly)
            return;
    }
    if (!call.lives())
        return;
    const double newValue = m_anchoring.stored(scratch);
    // The store is unforced only when number and value string are both as before. A new expression
    // with the same number is thus still stored as a change. The numbers are compared exactly,
    // without a tolerance.
    const bool force = !(newValue == value() && !valueStringChanged);
    CommandInput<double>::value(newValue, force);
    if (call.lives())
        editedByUI(true);
}

// Takes the shown text as the source and stores the number it evaluates to. While a change is
// under way, as during a drag, it does nothing, since the number then comes from elsewhere.
void RealValueCommandInput::valueChanged()
{
    if (changing())
        return;
    // The shown text's listeners and the value's may destroy the input: it stops there.
    const Call call(*this);
    double scratch = 0.0;
    bool valueStringChanged = false;
    const std::wstring shown = textRealValue();
    if (evaluateStringAndUpdateUI(shown, scratch, valueStringChanged)) {
        if (!call.lives())
            return;
        // Replaces the form that the evaluation left with the text as it was on entry, so that the
        // input goes on holding what was shown then.
        m_valueString = shown;
        const double x = m_anchoring.stored(scratch);
        // Rounding down comes after the conversion. In a symmetric whole-number input that is not
        // re-anchored, a shown 5 becomes 2.5 and is stored as 2.
        CommandInput<double>::value(m_positiveIntValuesOnly ? std::floor(x) : x);
        if (call.lives())
            onValidate();
    } else if (call.lives()) {
        // A shown text that does not evaluate must not stand for the old number.
        m_valueString.clear();
        valid(false);
        validCopy(false);
    }
}

// Evaluates the present value string again, so that a change in a parameter it refers to reaches
// the number.
void RealValueCommandInput::updateValue(bool force)
{
    // An empty string means that the value is a plain number with nothing to evaluate. The flag
    // turns away a nested call, such as a listener of the store below that asks for
    // `parameterValue`.
    if (m_valueString.empty() || m_updatingValue)
        return;
    const Call call(*this);
    double scratch = 0.0;
    bool valueStringChanged = false;
    if (!evaluateStringAndUpdateUI(m_valueString, scratch, valueStringChanged)) {
        // A referenced name is gone: keep the value, report the field invalid.
        valid(false);
        // The number stays as it was, but both the validity and its copy are lowered.
        validCopy(false);
        return;
    }
    // Raised just around the store, where the value's listeners run, and lowered when the scope is
    // left.
    const Kr::RaisedFlag updating(m_updatingValue);
    CommandInput<double>::value(m_anchoring.stored(scratch), force);
}

std::wstring RealValueCommandInput::parameterValueString(double v) const
{
    return Kr::ParamExpressionUtil::constructDisplayStringFromValue(v, m_unitDisplaySettings, m_units.get(),
                                                                    m_positiveIntValuesOnly, isSpinInt());
}

// Changes the flag and the text. The stored number stays, and the validity is not worked out again
// here.
void RealValueCommandInput::setBlank(bool blank)
{
    m_isBlank = blank;
    const Call call(*this);
    updateTextValue();
}

// Moves the shown number and leaves the stored one: a stored 10 with offset 5 shows 15. An equal
// offset does nothing. Offset 0 ends the re-anchoring, after which a symmetric input shows twice
// its value again.
void RealValueCommandInput::reanchoredValue(double v)
{
    if (v == m_anchoring.offset)
        return;
    m_anchoring.offset = v;
    const Call call(*this);
    onChanged();
}

// ---------------------------------------------------------------------------------------------
// Shown text

std::wstring RealValueCommandInput::numberText(double shown) const
{
    // The additional text is appended after the translation, so it is shown exactly as
    // `additionalValueText` gives it.
    return translateExpression(parameterValueString(shown), false) + additionalValueText(shown);
}

std::wstring RealValueCommandInput::unitText(double shown) const
{
    return m_units.get()->reconstructString(shown, Kr::Units::eUnitOnly, m_unitDisplaySettings);
}

bool RealValueCommandInput::isNamed() const
{
    return m_allowParameterNaming && !m_name.user().empty();
}

// Picks the text by rank: the definition of a named input that has no value string and is not
// editing its own parameter, then the value string, then the blank, then the number. The order
// matters, as a value string hides the blank unless the input is re-anchored.
std::wstring RealValueCommandInput::shownTextWithoutSpin() const
{
    const std::wstring number = numberText(m_anchoring.shown(value()));
    if (isNamed() && m_valueString.empty() && !m_name.isEditedOwn())
        return m_name.defining(number);
    // The string is not rewritten when the offset changes, so a re-anchored input shows the
    // computed number instead.
    if (!m_valueString.empty() && !m_anchoring.reanchored())
        return m_valueString;
    if (m_supportsBlank && m_isBlank)
        return {};
    return number;
}

std::wstring RealValueCommandInput::mvvcText() const
{
    return shownTextWithoutSpin();
}

void RealValueCommandInput::updateTextValue()
{
    // The shown text's listeners may destroy the input: it tells nothing more.
    const Call call(*this);
    // Without a spin box the picked text is shown as it is. With one, the spin box makes the final
    // text from the number, the unit and a candidate.
    if (!m_spin) {
        textRealValue(shownTextWithoutSpin(), true);
    } else {
        const double shown = m_anchoring.shown(value());
        const std::wstring number = numberText(shown);
        const std::wstring units = unitText(shown);
        std::wstring candidate;
        bool useCandidate = false;
        // An unnamed input has its candidate used just when it is the value string; the plain
        // number goes along with the flag down.
        if (!isNamed()) {
            candidate = m_valueString.empty() ? number : m_valueString;
            useCandidate = !m_valueString.empty();
        } else if (!m_spin->isInt()) {
            candidate =
                !m_valueString.empty() ? m_valueString : (m_name.isEditedOwn() ? number : m_name.defining(number));
        } else {
            // A named whole-number spin box has its candidate used in each case: the value string
            // when there is one, otherwise the number, with its definition unless the input edits
            // its own parameter, and then the unit.
            if (!m_valueString.empty()) {
                candidate = m_valueString;
            } else {
                // Cuts the fraction off toward zero, so 3.9 becomes 3 and -3.9 becomes -3.
                const std::wstring whole = std::to_wstring(static_cast<int>(std::trunc(shown)));
                candidate = m_name.isEditedOwn() ? whole : m_name.defining(whole);
                if (!units.empty())
                    candidate += L" " + units;
            }
            useCandidate = true;
        }
        textRealValue(m_spin->spinValue(shown, units, candidate, useCandidate), true);
        if (call.lives())
            spinTextNotification->notify(true);
    }
    if (call.lives())
        hasExpression(refersToParameters(m_name.user(), m_valueString));
}

void RealValueCommandInput::showEvaluatedValue(bool)
{
    const Call call(*this);
    textRealValue(parameterValueString(value()));
    // The counterpart of `showExpression`, which raises this flag after its own text is set.
    if (call.lives())
        m_currentlyShowingExpression = false;
}

// This and the next three functions are neutral: no added text, no further names, no recent value
// refused and no number out of range.
std::wstring RealValueCommandInput::additionalValueText(double) const
{
    return {};
}

void RealValueCommandInput::onTransientExpressionMap(std::map<std::wstring, std::wstring>&) {}

bool RealValueCommandInput::validForMRU(const std::wstring&) const
{
    return true;
}

bool RealValueCommandInput::validateRangeLimits(double) const
{
    return true;
}

// The command has the first say when it implements `IExpressionValidator`; an accepted expression
// must still pass `validateRangeLimits`. Without such a command the range test alone decides.
bool RealValueCommandInput::onCustomValidation(const std::wstring& expression, double& v)
{
    InteractiveCommandBase* command = commandInputSet() ? commandInputSet()->command() : nullptr;
    if (auto* validator = Kr::queryInterface<IExpressionValidator>(command))
        if (!validator->checkExpression(expression, m_name.edited())) {
            // Hands back the present value, so that the caller does not go on with the refused
            // number.
            v = value();
            return false;
        }
    return validateRangeLimits(v);
}

// ---------------------------------------------------------------------------------------------
// Units

void RealValueCommandInput::inputUnits(Kr::Units::ComplexUnit* units)
{
    // The text and validity are redone when `reset` answers true and the input is enabled. A
    // disabled input catches up later, because `onEnabled` runs `onChanged`.
    if (m_units.reset(units) && enabled())
        onChanged();
}

void RealValueCommandInput::unitDisplaySettings(const Kr::Units::UnitDisplaySettings& settings)
{
    m_unitDisplaySettings = settings;
    if (valid())
        changed();
}

// ---------------------------------------------------------------------------------------------
// Limits and validity

void RealValueCommandInput::minimumValue(bool has, double v, bool inclusive)
{
    // Setting a limit does not move the value, it only has it judged again: a value of 12 under a
    // new maximum of 10 stays 12 and turns invalid. The same holds for the two setters below.
    m_limits.minimum = {v, has, inclusive};
    onChanged();
}

void RealValueCommandInput::maximumValue(bool has, double v, bool inclusive)
{
    m_limits.maximum = {v, has, inclusive};
    onChanged();
}

void RealValueCommandInput::absMinimumValue(bool has, double v, bool inclusive)
{
    m_limits.absoluteMinimum = {v, has, inclusive};
    onChanged();
}

// Both out parameters are filled even when the answer is false; they count as a limit only when it
// is true.
bool RealValueCommandInput::hasMinimumValue(double& v, bool& inclusive) const
{
    v = m_limits.minimum.value;
    inclusive = m_limits.minimum.inclusive;
    return m_limits.minimum.has;
}

bool RealValueCommandInput::hasMaximumValue(double& v, bool& inclusive) const
{
    v = m_limits.maximum.value;
    inclusive = m_limits.maximum.inclusive;
    return m_limits.maximum.has;
}

void RealValueCommandInput::onValidate()
{
    // An allowed blank is valid whatever number is still stored. Otherwise the limits must admit
    // the value and, for whole-number inputs, the expression must come out whole too.
    const bool result = (m_supportsBlank && m_isBlank)
                     || (m_limits.admit(value(), m_positiveIntValuesOnly) && checkPositiveIntegerValidity());
    // The validity's listeners may destroy the input before its own copy follows.
    const Call call(*this);
    valid(result);
    validCopy(result);
}

void RealValueCommandInput::validCopy(bool value)
{
    if (!destroyed())
        m_validCopy.change(value);
}

void RealValueCommandInput::validateOnSettingLimit()
{
    // Uses the limits' separate test for this moment and leaves the valid copy alone, unlike
    // `onValidate`.
    valid(m_limits.admitOnSetting(value()));
}

// Judges the current text again, for instance after a name it uses has changed. A valid input is
// checked by its value string, or by the shown text when that is empty. An invalid one is checked
// by `m_text`, the last text evaluated, because a failure has cleared the value string. With no
// text to check the validity stays as it is.
void RealValueCommandInput::forceValidate()
{
    std::wstring toCheck = m_valueString;
    if (valid() && m_valueString.empty())
        toCheck = textRealValue();
    else if (!valid())
        toCheck = m_text;
    if (toCheck.empty())
        return;
    const Call call(*this);
    double scratch = 0.0;
    bool valueStringChanged = false;
    bool ok = evaluateStringAndUpdateUI(toCheck, scratch, valueStringChanged);
    // The decimal point rule of `textChanged`, applied here to the accepted string.
    if (ok && isSpinInt() && m_valueString.find(L'.') != std::wstring::npos)
        ok = false;
    if (!ok) {
        valid(false);
        return;
    }
    // Evaluating is not enough: a field outside its limits stays invalid after a rename elsewhere.
    const bool saved = m_validCopy.get();
    onValidate();
    // `onValidate` has just written the copy as well; putting the former one back lets this check
    // change the validity alone.
    validCopy(saved);
}

// Takes the caller's verdict without looking at limits or text. It holds until the next
// validation, which works the validity out afresh. An unchanged validity is not announced again.
void RealValueCommandInput::setValid(bool v)
{
    const Call call(*this);
    valid(v, false);
    validCopy(v);
}

bool RealValueCommandInput::checkPositiveIntegerValidity() const
{
    // Without a value string there is just the number, which `onValidate` already has the limits
    // judge as a whole one.
    if (!m_positiveIntValuesOnly || m_valueString.empty())
        return true;
    // Both the stored number and the expression must be whole; the expression is evaluated in the
    // input's own unit.
    return RealValueExpression::isWhole(value(), m_valueString)
        && Kr::ParamExpressionUtil::evaluatesToInteger(m_valueString, RealValueExpression::editingTable(),
                                                       Kr::Units::UnitContext(m_units.get()));
}

bool RealValueCommandInput::validateExpression(const std::wstring& text, double& v) const
{
    // The ban on references applies only where expressions are not allowed, the text is not empty
    // and an asset is being edited.
    if (m_isExpressionAllowed || text.empty() || !ActiveAssetUtils::editingAsset())
        return true;
    const std::wstring& own = m_name.edited().empty() ? m_name.user() : m_name.edited();
    if (refersToParameters(own, text)) {
        // A refused text leaves the caller with the present value in place of a new one.
        v = value();
        return false;
    }
    return true;
}

void RealValueCommandInput::onValidityChanged()
{
    const Call call(*this);
    // The flag is set before the event goes out, so listeners of the event find it up to date. Its
    // own listeners may destroy the input, and then no event follows.
    valueErrorFlag(!valid());
    if (call.lives() && m_reportValidityChanges) {
        CommandInputValidityChangedEvent event(this, valid());
        CommandInputEventSource::get().fireCommandInputEvent(&event);
    }
}

void RealValueCommandInput::onChanged()
{
    // The validity's and the shown text's listeners may destroy the input: it stops there.
    const Call call(*this);
    // The validity is settled first, so listeners of the new text already find the right one.
    onValidate();
    if (call.lives())
        updateTextValue();
    // The notification carries `m_text`, the last text evaluated, which may differ from the text
    // now shown.
    if (call.lives())
        textNotification->notify(m_text);
}

// ---------------------------------------------------------------------------------------------
// Spin box

void RealValueCommandInput::hasSpin(const Spin& spin)
{
    // The first valid spin box stays: a later one is ignored, and so is an invalid one.
    if (m_spin || !spin.valid())
        return;
    // The limits' and the value's listeners may destroy the input: it takes no spin then.
    const Call call(*this);
    double initial = 0.0;
    if (spin.isFloat()) {
        // The limits are set before the initial value, so that this value is judged by the spin
        // box's own range and not by an earlier one.
        minimumValue(true, spin.floatMinimum(), true);
        maximumValue(true, spin.floatMaximum(), true);
        CommandInput<double>::value(spin.floatInitial());
        m_positiveIntValuesOnly = false;
        initial = spin.floatInitial();
    } else if (spin.isInt()) {
        minimumValue(true, spin.intMinimum(), true);
        maximumValue(true, spin.intMaximum(), true);
        CommandInput<double>::value(spin.intInitial());
        m_positiveIntValuesOnly = true;
        initial = spin.intInitial();
    } else if (spin.isDouble()) {
        minimumValue(true, spin.doubleMinimum(), true);
        maximumValue(true, spin.doubleMaximum(), true);
        CommandInput<double>::value(spin.doubleInitial(), false);
        m_positiveIntValuesOnly = false;
        initial = spin.doubleInitial();
    }
    if (!call.lives())
        return;
    const std::wstring units = !m_units.get()->isUnitless() ? unitText(initial) : std::wstring();
    // Spin boxes offer no recent values.
    wantsMRU(false);
    // The input keeps its own copy. It is made only now, so the text updates set off by the limits
    // and the value above still take the way without a spin box.
    m_spin = std::make_unique<Spin>(spin);
    // Every kind keeps the units text; the float and double kinds keep only a text they are given.
    if (!units.empty())
        m_spin->spinValue(initial, units, units, true);
    m_longPress = true;
    spinNotification->notify(true);
}

void RealValueCommandInput::allowLongPress(bool v)
{
    // Ignored without a spin box, for an unchanged setting and on a destroyed input. `hasSpin`
    // starts the setting as true.
    if (!m_spin || m_longPress == v || destroyed())
        return;
    m_longPress = v;
    longPressNotification->notify(v);
}

// ---------------------------------------------------------------------------------------------
// Plain state with events

void RealValueCommandInput::isConfigured(bool configured, bool fire)
{
    // The flag also travels with the result of `parameterValue`. With `fire` false it changes
    // without telling the listeners.
    m_isConfigured = configured;
    if (fire) {
        CommandInputConfiguredChangeEvent event(this, configured);
        CommandInputEventSource::get().fireCommandInputEvent(&event);
    }
}

void RealValueCommandInput::selectableRealValueState(bool v)
{
    if (destroyed())
        return;
    const Call call(*this);
    // The event goes out only for a real change of state, and only if the property's own listeners
    // have left the input alive.
    if (!m_selectableRealValueState.change(v) || !call.lives())
        return;
    CommandInputSameLineCheckBoxEvent event(this, v);
    CommandInputEventSource::get().fireCommandInputEvent(&event);
}

void RealValueCommandInput::makeSelectableRealValue(bool has, bool defaultChecked)
{
    if (destroyed())
        return;
    // Set before the property, so that listeners of the property can already read the default
    // state.
    m_defaultCheckedState = defaultChecked;
    m_hasSelectableRealValue.set(has);
}

void RealValueCommandInput::fireLockChangedEvent()
{
    CommandInputLockChangedEvent event(this);
    CommandInputEventSource::get().fireCommandInputEvent(&event);
}

void RealValueCommandInput::fireHoverStartEvent()
{
    CommandInputHoverEvent event(this, CommandInputHoverEvent::eHoverStarted);
    CommandInputEventSource::get().fireCommandInputEvent(&event);
}

void RealValueCommandInput::fireHoverEndEvent()
{
    CommandInputHoverEvent event(this, CommandInputHoverEvent::eHoverEnded);
    CommandInputEventSource::get().fireCommandInputEvent(&event);
}

void RealValueCommandInput::activeFocusChanged(bool hasFocus)
{
    // The qualification is needed: inside the class the member hides the free function of the same
    // name, and an unqualified call would not find it.
    Kv::activeFocusChanged(this, hasFocus);
}

// ---------------------------------------------------------------------------------------------
// Handles

void RealValueCommandInput::createManipulators(std::vector<Manipulator*>& manipulators)
{
    InteractiveCommandBase* command = commandInputSet() ? commandInputSet()->command() : nullptr;
    // No handle is made for an input that was created without one, or outside an interactive
    // command.
    if (!m_useManipulator || !command)
        return;
    if (Manipulator* handle = RealValueDistanceHandle::make(*this, *command))
        manipulators.push_back(handle);
}

void RealValueCommandInput::onBegin()
{
    // An input that manages its own handle begins with the handle and leaves out the base class's
    // begin; the others take the base class's way.
    if (managesHUDAndManipulator() && m_useManipulator) {
        beginUsingManipulator(true);
        return;
    }
    CommandInputBase::onBegin();
}

void RealValueCommandInput::onEnd()
{
    if (managesHUDAndManipulator() && m_useManipulator)
        endUsingManipulator();
}

void RealValueCommandInput::onEnabled()
{
    const Call call(*this);
    // Comes before the handles, so that whatever changed while the input was disabled, such as its
    // unit, is in the text and validity first.
    onChanged();
    if (call.lives() && managesHUDAndManipulator() && m_useManipulator)
        UsesManipulator::onEnabled(true);
}

void RealValueCommandInput::onDisabled()
{
    if (managesHUDAndManipulator() && m_useManipulator)
        UsesManipulator::onDisabled();
}

void RealValueCommandInput::onManipulatorEventSink(ManipulatorEvent* event)
{
    // The drag writes plain numbers; an expression would no longer describe the value.
    followDragOf(event, ValueHandleKind::linear, DragDrops::parameterExpression);
}

// Follows one drag as one bracketed change. The answer is true for each change event, whichever
// handle fired it, so callers can handle the remaining events themselves.
bool RealValueCommandInput::followDragOf(ManipulatorEvent* event, ValueHandleKind kind, DragDrops drops)
{
    return ManipulatorDragSink::follow(
        event,
        [this, drops] {
            // The value string has to go before the numbers arrive: `shownTextWithoutSpin` prefers
            // it, and the old expression would stay on show while the value moves. The wider mode
            // also drops the expression held under the input's name.
            if (drops == DragDrops::parameterExpression)
                clearParameterValueExpression();
            else
                clearValueString();
            beginChange();
        },
        [this, kind](Manipulator& handle) {
            // A handle of another kind gives an empty answer here and leaves the value alone. The
            // store is unforced, so an equal number changes nothing.
            if (const auto dragged = ValueInputHandles::get().shown(kind, handle))
                value(dragged->value(), false);
        },
        [this] { endChange(); });
}

void RealValueCommandInput::fireCommandInputValueChangedEvent(CommandInputValueChangeEvent* event)
{
    // When a bracketed change closes, listeners get two events, first `DragEnd` and then the `End`
    // that was passed in. Other events go through alone.
    if (changesEnding() && event && event->valueChangeContext() == ValueChangeContext::End) {
        CommandInputValueChangeEvent dragEnd(this, ValueChangeContext::DragEnd);
        CommandInputEventSource::get().fireCommandInputEvent(&dragEnd);
    }
    CommandInputEventSource::get().fireCommandInputEvent(event);
}

// ---------------------------------------------------------------------------------------------
// Recent values and the remembered value

void RealValueCommandInput::updateMRU(const std::wstring& text)
{
    if (!destroyed())
        m_mruValue.change(text);
}

void RealValueCommandInput::addValueToMRU()
{
    std::wstring text = textRealValue();
    // The shown text is tested as it stands, with a name definition if it has one; the definition
    // is taken off afterwards.
    if (!validForMRU(text))
        return;
    if (m_allowParameterNaming)
        text = m_name.withoutDefinition(std::move(text));
    updateMRU(text);
}

void RealValueCommandInput::clearMRULastRememberValues()
{
    RealValueRecall::clearRecentValues(rememberLastSettingKey());
}

void RealValueCommandInput::onAppendToMRUMenu()
{
    if (!additionalMRUItems().empty())
        mruItemsNotification->notify(additionalMRUItems());
}

void RealValueCommandInput::populateMRUCommands(std::vector<Info*>& commands)
{
    CommandInputQueryMRUCommandEvent event(this, commands);
    CommandInputEventSource::get().fireCommandInputEvent(&event);
}

void RealValueCommandInput::triggerMRUCommand(const std::wstring& commandId, const std::wstring& v)
{
    CommandInputTriggerMRUCommandEvent event(this, commandId, v);
    CommandInputEventSource::get().fireCommandInputEvent(&event);
}

// Puts the remembered number back with a plain store; with nothing remembered it answers false and
// the value stays.
bool RealValueCommandInput::restoreLastSetting()
{
    if (!hasRememberedValue())
        return false;
    if (auto* option = RealValueRecall::lastSetting(rememberLastSettingKey()))
        CommandInput<double>::value(option->value());
    return true;
}

void RealValueCommandInput::updateLastSetting()
{
    // Remembers the stored number, not the shown one or its expression. `restoreLastSetting`
    // stores it back without conversion, so offset and symmetry play no part.
    if (auto* option = RealValueRecall::lastSetting(rememberLastSettingKey())) {
        option->value(value());
        option->persist(persistLastSetting());
    }
}

void RealValueCommandInput::preCommandEndNotification(bool committed)
{
    // A listener of a handle's goodbye may destroy the input: it offers no recent value then.
    const Call call(*this);
    CommandInputBase::preCommandEndNotification(committed);
    // Unlike `onEnd`, this does not ask `managesHUDAndManipulator`, so an input whose handle is
    // managed elsewhere also ends its use of it.
    if (m_useManipulator)
        endUsingManipulator();
    // A cancelled command leaves no recent value.
    if (committed && call.lives())
        addValueToMRU();
}

// ---------------------------------------------------------------------------------------------
// Presets

void RealValueCommandInput::savePresetValues(CommandPresetValueList& values) const
{
    if (!storeWithPresets())
        return;
    // Text and number are both given as shown, offset or doubling included. `loadPresetValues`
    // puts the text back on show and lets `valueChanged` convert it to the stored number.
    RealValuePresets::put(values, RealValuePresets::valueKey,
                          RealValuePresets::valueText(*this, m_units.get(), textRealValue(), m_anchoring.shown(value()),
                                                      m_positiveIntValuesOnly));
}

void RealValueCommandInput::loadPresetValues(int schemaVersion, const CommandPresetValueList& values)
{
    // Only schema version 0 is read; any other leaves the input untouched.
    if (schemaVersion != 0)
        return;
    // Happens before the lookup, so a preset without a value still drops the expression while the
    // number stays.
    clearParameterValueExpression();
    const std::wstring* stored = RealValuePresets::find(values, RealValuePresets::valueKey);
    if (!stored)
        return;
    // A value from a preset does not count as an edit by the user, whereas `textChanged` raises
    // this flag.
    editedByUI(false);
    // A listener of the shown text may destroy the input before its value follows.
    const Call call(*this);
    textRealValue(translateExpression(*stored, false));
    // Reads the text that was put on show just above and stores its number.
    if (call.lives())
        valueChanged();
}

void RealValueCommandInput::onSavePresetExpression(CommandPresetValueList& values,
                                                   const CommandExpressionTranslator* translator) const
{
    if (!storeWithPresets() || !translator || !hasExpression())
        return;
    // Writes the last text evaluated, not the value string, which may carry a name definition.
    RealValuePresets::putExpression(values, *translator, m_text);
}

// A stored expression goes before the plain value, which is used only when there is no expression.
// The input's old expression is dropped in both cases.
void RealValueCommandInput::onLoadPresetExpression(int schemaVersion, const CommandPresetValueList& values,
                                                   const CommandExpressionTranslator* translator)
{
    if (schemaVersion != 0)
        return;
    clearParameterValueExpression();
    // Listeners of the shown text and of the value may destroy the input: it stops there.
    const Call call(*this);
    if (const std::wstring expression = RealValuePresets::expression(values, translator); !expression.empty()) {
        double scratch = 0.0;
        bool valueStringChanged = false;
        if (evaluateStringAndUpdateUI(expression, scratch, valueStringChanged)) {
            if (!call.lives())
                return;
            // Marked as unset and then stored with force, so the preset's number is taken even
            // when it equals the present one.
            valueUnset(true);
            CommandInput<double>::value(m_anchoring.stored(scratch), true);
        } else if (call.lives()) {
            // A failing expression is put on show so that the user can see it. `forceValidate`
            // then finds it in the shown text or in `m_text`, whichever it picks, and sets the
            // validity by it.
            textRealValue(expression);
            if (call.lives())
                forceValidate();
        }
        return;
    }
    if (const std::wstring* stored = RealValuePresets::find(values, RealValuePresets::valueKey)) {
        textRealValue(*stored);
        if (call.lives())
            valueChanged();
    }
}

// ---------------------------------------------------------------------------------------------
// Transcript and JSON

std::wstring RealValueCommandInput::getTranscriptEntry()
{
    // Reading the parameter value re-evaluates the expression, which may change the value and
    // reach a listener that destroys the input: a destroyed input has no line.
    const Call call(*this);
    const std::wstring expression = parameterValue().expression();
    if (!call.lives())
        return {};
    // `value()` is read after `parameterValue()`, so the line carries the number that the new
    // evaluation gave.
    return RealValueTranscript::setDoubleLine(key(), value(), expression, m_name.user());
}

void RealValueCommandInput::onCreateTranscriptEntry(std::wstring& entry)
{
    entry = getTranscriptEntry();
}

void RealValueCommandInput::onStoreValue(Kr::JSONNode& node) const
{
    // Writes the stored number under the input's key, without offset, doubling or expression.
    node[Kr::ToHString(key())] = value();
}

// ---------------------------------------------------------------------------------------------
// Named parameters

Kr::Parameters::ParameterValue<double> RealValueCommandInput::parameterValue()
{
    // A destroyed input answers with what it holds.
    const Call call(*this);
    // This makes the function more than a getter: the expression is evaluated again, which may
    // store a new number and run listeners.
    updateValue(false);
    std::wstring expression = m_valueString;
    // The value string belongs to the shown number, so a re-anchored input answers with the text
    // of the stored one: with 10 stored and offset 5 the field shows 15, but the expression says
    // 10. Otherwise a name definition is taken off, since the name travels separately.
    if (m_anchoring.reanchored())
        expression = parameterValueString(value());
    else if (m_allowParameterNaming && !m_name.user().empty())
        expression = m_name.withoutDefinition(std::move(expression));
    Kr::Parameters::ParameterValue<double> result(value(), expression, m_name.current());
    result.setIsConfigured(m_isConfigured);
    return result;
}

void RealValueCommandInput::onParameterValueSet(const Kr::Parameters::ParameterValue<double>& given)
{
    // The tooltip's, the value's and the shown text's listeners may destroy the input.
    const Call call(*this);
    // Name and expression are taken before the number, so that the value's listeners already find
    // them. The text is rebuilt last, and only if `updateExpression` asks for it.
    const bool rebuild = updateExpression(given);
    if (!call.lives())
        return;
    CommandInput<double>::value(given.value());
    if (rebuild && call.lives())
        updateTextValue();
}

void RealValueCommandInput::onParameterValueSet(const Kr::Parameters::ParameterValue<double>& given, double tolerance)
{
    const Call call(*this);
    const bool rebuild = updateExpression(given);
    if (!call.lives())
        return;
    // The tolerance guards the number only; name and expression are taken in any case. With a
    // tolerance of 0.01 and a present value of 10, a given 10.005 is not stored while 10.02 is. An
    // unset input takes any number.
    if (valueUnset() || std::fabs(given.value() - value()) >= tolerance)
        CommandInput<double>::value(given.value());
    if (rebuild && call.lives())
        updateTextValue();
}

bool RealValueCommandInput::updateExpression(const Kr::Parameters::ParameterValue<double>& given)
{
    m_name.dropExpression();
    // A parameter without a name does not take the name from an input that has one. The first name
    // given to an input without one also makes that parameter the edited one.
    if (m_name.user().empty() || !given.name().empty()) {
        if (m_name.edited().empty() && m_name.user().empty() && !given.name().empty())
            parameterToBeEdited(given);
        m_name.user(given.name());
    }
    // Compared before the string is replaced; the answer tells the callers whether to rebuild the
    // shown text.
    bool result = given.expression() != m_valueString;
    std::wstring expression = given.expression();
    // A named input given a bare number keeps the number's text as its expression, so that it
    // still shows its definition.
    if (!m_name.user().empty() && given.name().empty() && !m_valueString.empty() && expression.empty())
        expression = parameterValueString(given.value());
    m_valueString = expression;

    if (m_allowParameterNaming && !m_name.user().empty() && !m_name.isEditedOwn() && !expression.empty()) {
        expression = m_name.defining(expression);
        // The definition is now part of the text, so the answer is worked out again, this time
        // against what is on show.
        result = textRealValue() != expression;
        m_valueString = expression;
    }
    if (m_name.cachesExpression())
        onCacheTransientExpression();
    prefixParameterNameToTooltip();
    return result;
}

void RealValueCommandInput::parameterToBeEdited(const Kr::Parameters::ParameterValue<double>& given)
{
    if (!m_allowParameterNaming || destroyed())
        return;
    const Call call(*this);
    // The name must be set first, since the caching and the tooltip below both work from `m_name`.
    m_name.edit(given.name());
    m_valueString = given.expression();
    onCacheTransientExpression();
    prefixParameterNameToTooltip();
    if (call.lives())
        updateTextValue();
}

void RealValueCommandInput::replaceParameter(const Kr::Parameters::ParameterValue<double>& given)
{
    // String and name go first. Otherwise `updateExpression` would keep the old name when the new
    // parameter has none, and would turn a bare number into an expression.
    m_valueString.clear();
    m_name.forget();
    onParameterValueSet(given);
}

void RealValueCommandInput::clearParameterValueExpression()
{
    // Only the expression goes: the number stays, and so does the user's name, which
    // `updateExpression` still reads after the same call.
    m_valueString.clear();
    m_name.dropExpression();
}

void RealValueCommandInput::onCacheTransientExpression() const
{
    m_name.cacheExpression(m_valueString);
}

void RealValueCommandInput::prefixParameterNameToTooltip()
{
    Info* description = info();
    if (m_name.user().empty() || !description || destroyed())
        return;
    // Built from the plain name and not from the present tooltip, so repeated calls do not pile up
    // prefixes. An input described as Distance and named Width reads "Width : Distance".
    description->tooltip().base(m_name.user() + L" : " + description->name());
    this->info(description);
}

void RealValueCommandInput::negate()
{
    const Call call(*this);
    const auto current = parameterValue();
    if (!call.lives())
        return;
    // Stays empty when the parameter has no expression, so a bare 12 simply becomes -12.
    std::wstring expression;
    if (!current.expression().empty())
        expression =
            Kr::ParamExpressionUtil::negateExpressionString(current.expression(), RealValueExpression::editingTable(),
                                                            current.name(), Kr::Units::UnitContext(m_units.get()));
    // Goes in as a new parameter value under the same name, so name, expression, number and text
    // are updated in their usual order.
    onParameterValueSet(Kr::Parameters::ParameterValue<double>(-current.value(), expression, current.name()));
}

void RealValueCommandInput::showExpression()
{
    const Call call(*this);
    const std::wstring expression = parameterValue().expression();
    if (!call.lives())
        return;
    // Shows the expression without its name definition, which `parameterValue` takes off.
    textRealValue(translateExpression(expression, false));
    if (call.lives())
        m_currentlyShowingExpression = true;
}

// ---------------------------------------------------------------------------------------------
// Completion

void RealValueCommandInput::updateAutoCompleteData()
{
    const auto* table = Kr::Parameters::ParameterTable::find(ActiveAssetUtils::asset());
    if (!table)
        return;
    const auto data = table->getAutoCompleteDataForHandler();
    if (!data)
        return;
    // An unchanged list is not announced again. When there is no table or no data, the returns
    // above leave the former list in place.
    if (data->items == m_autoCompleteData)
        return;
    m_autoCompleteData = data->items;
    autoCompleteNotification->notify(true);
}

} // namespace Kv
