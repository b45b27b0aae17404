#include "Inputs/Values/RealValueCommandInput.h"

#include "CommandFramework/Events/CommandInputEvent.h"
#include "CommandFramework/Interactive/InteractiveCommandBase.h"
#include "Common/CompanionClassFactoryImpl.h"
#include "Common/Info/Info.h"
#include "Foundation/Data/JSON.h"
#include "Foundation/Options/Option.h"
#include "Foundation/RaisedFlag.h"
#include "Foundation/Text/Strings.h"
#include "Foundation/Text/Transcript.h"
#include "Foundation/TextConversion.h"
#include "Inputs/CommandInputEvents.h"
#include "Inputs/CommandInputSet.h"
#include "Inputs/Options/RememberedValueOptionGroups.h"
#include "Inputs/TranscriptCommandInputTrigger.h"
#include "Manipulators/Linear/DistanceManipulator.h"
#include "Manipulators/Linear/LinearManipulator.h"
#include "Sessions/ActiveAssetUtils.h"
#include "Units/Expression.h"
#include "Units/ParamExpressionUtil.h"
#include "Units/Parameter.h"
#include "Units/Tolerance.h"
#include "Units/Unit.h"
#include "Units/UnitContext.h"
#include "presets/CommandExpressionTranslator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cwchar>
#include <list>

KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::RealValueCommandInput);

namespace Kv {

namespace {

struct NamingTables {
    std::map<std::wstring, std::wstring> transientExpressions;
    std::map<const RealValueCommandInput*, std::wstring> definedParameterNames;
    std::map<const RealValueCommandInput*, std::wstring> parameterRenames;
    std::list<RealValueCommandInput*> liveInputs;
    bool revalidating = false;
};

NamingTables& tables()
{
    static NamingTables instance;
    return instance;
}

Kr::Units::ComplexUnit* defaultUnit()
{
    static Kr::Units::ComplexUnit unit;
    return &unit;
}

const Kr::Parameters::ParameterTable* editingTable()
{
    return Kr::Parameters::ParameterTable::find(ActiveAssetUtils::editingAsset());
}

/// Whether some input's text defines the name as a new parameter.
bool isDefinedAsNew(const std::wstring& name)
{
    const auto& defined = tables().definedParameterNames;
    return std::any_of(defined.begin(), defined.end(), [&](const auto& entry) { return entry.second == name; });
}

std::wstring named(const std::wstring& name, const std::wstring& expression)
{
    return name + L" = " + expression;
}

/// A double as a lexical cast writes it: 17 significant digits; non-finite values by name.
std::wstring exactNumberText(double value)
{
    if (std::isnan(value))
        return std::signbit(value) ? L"-nan" : L"nan";
    if (std::isinf(value))
        return value < 0 ? L"-inf" : L"inf";
    wchar_t buffer[29];
    std::swprintf(buffer, 29, L"%.*g", 17, value);
    return buffer;
}

/// A line break would start another replayed command.
std::wstring withoutLineBreaks(std::wstring text)
{
    std::replace(text.begin(), text.end(), L'\n', L' ');
    std::replace(text.begin(), text.end(), L'\r', L' ');
    return text;
}

/// A typed text as it stands between the parentheses of a transcript line: on one line, and
/// quoted when a comma or a quote in it would not read back (the replay splits at commas), so
/// "max(1 mm, 2 mm)" comes back whole; any other text is written as it is.
std::wstring transcriptText(const std::wstring& text)
{
    std::wstring line = withoutLineBreaks(text);
    if (line.find_first_of(L",\"") != std::wstring::npos)
        return Kr::Strings::quote(line);
    return line;
}

void putPresetText(CommandPresetValueList& values, const std::wstring& name, const std::wstring& text)
{
    for (auto& [key, value] : values)
        if (key == name) {
            value = text;
            return;
        }
    values.emplace_back(name, text);
}

const std::wstring* presetText(const CommandPresetValueList& values, const std::wstring& name)
{
    for (const auto& [key, value] : values)
        if (key == name)
            return std::get_if<std::wstring>(&value);
    return nullptr;
}

/// The remembered value of an input: a stored text matches when it reads as an essentially equal
/// number, so that a value written with rounding still counts as the same.
class RememberedValueOption : public Kr::Option<double> {
public:
    using Kr::Option<double>::Option;

    bool doesStringMatchValue(std::wstring_view text) const override
    {
        double parsed = 0.0;
        return Kr::OptionTraits<double>::fromString(text, parsed) && Kr::Utility::essentiallyEqual(parsed, value());
    }
};

Kr::Option<double>* lastSettingOption(const std::string& key)
{
    auto* group = UIRemLastSetValueOptionGroup::get();
    if (auto* existing = group->option(key))
        return dynamic_cast<Kr::Option<double>*>(existing);
    auto* option = new RememberedValueOption(key, group);
    option->dynamicSetting(true);
    group->populateFromDynamicStub(option);
    return option;
}

} // namespace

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
    input->postCreation();
    if (placement)
        if (auto* handle = DistanceManipulator::make(placement)) {
            handle->commandInput(input);
            input->appendManipulator(handle);
        }
    return input;
}

RealValueCommandInput::RealValueCommandInput(CommandInputSet* set, std::uint8_t id, Info* info,
                                             Kr::Units::ComplexUnit* units, bool useManipulator)
    : CommandInput<double>(set, id, nullptr)
    , m_useManipulator(useManipulator)
    , m_inputUnits(units ? units : defaultUnit())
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
    wantsMRU(true);
    auto& naming = tables();
    if (set && set->command() && !naming.revalidating)
        naming.liveInputs.push_back(this);
    if (info) {
        info->tooltip().base(info->name());
        this->info(info);
    }
    queueCompanionCreation<RealValueCommandInput>();
}

RealValueCommandInput::~RealValueCommandInput()
{
    if (m_inputUnits && m_inputUnits != defaultUnit())
        m_inputUnits->destroy();
    auto& naming = tables();
    if (!m_parameterUserName.empty())
        naming.transientExpressions.erase(m_parameterUserName);
    naming.definedParameterNames.erase(this);
    naming.parameterRenames.erase(this);
    naming.liveInputs.remove(this);
}

std::map<std::wstring, std::wstring>& RealValueCommandInput::transientExpressions()
{
    return tables().transientExpressions;
}

std::map<const RealValueCommandInput*, std::wstring>& RealValueCommandInput::definedParameterNames()
{
    return tables().definedParameterNames;
}

std::map<const RealValueCommandInput*, std::wstring>& RealValueCommandInput::parameterRenames()
{
    return tables().parameterRenames;
}

// ---------------------------------------------------------------------------------------------
// Texts and evaluation

void RealValueCommandInput::textRealValue(const std::wstring& text, bool force)
{
    if (force)
        m_textRealValue.set(text);
    else
        m_textRealValue.change(text);
}

std::wstring RealValueCommandInput::updatedTextValue()
{
    updateTextValue();
    return textRealValue();
}

std::shared_ptr<CommandExpressionTranslator> RealValueCommandInput::commandTranslator() const
{
    InteractiveCommandBase* command = commandInputSet() ? commandInputSet()->command() : nullptr;
    auto* provider = Kr::queryInterface<IProvidesCommandExpressionsTranslator>(command);
    // A command may make its translator afresh for every request: hold it while it translates.
    return provider ? provider->expressionTranslator() : nullptr;
}

std::wstring RealValueCommandInput::translateExpression(const std::wstring& text, bool toInternal) const
{
    if (text.empty())
        return text;
    const std::shared_ptr<CommandExpressionTranslator> translator = commandTranslator();
    if (!translator)
        return text;
    std::wstring translated = translator->translate(text, toInternal, true);
    return translated.empty() ? text : translated;
}

bool RealValueCommandInput::refersToParameters(const std::wstring& ownName, const std::wstring& text) const
{
    return Kr::ParamExpressionUtil::hasRefParameters(editingTable(), m_inputUnits, ownName, text);
}

bool RealValueCommandInput::evaluateString(const std::wstring& text, double& value, bool& valueStringChanged)
{
    auto& naming = tables();
    const std::wstring expression = translateExpression(text, true);
    valueStringChanged = false;
    m_text = text;
    const Kr::Units::UnitContext units(m_inputUnits);
    std::wstring valueText;
    std::wstring nameText;

    m_evaluationError.clear();
    const auto fail = [&](std::wstring reason) {
        m_evaluationError = std::move(reason);
        if (!m_valueString.empty())
            valueStringChanged = true;
        m_valueString.clear();
        if (m_allowParameterNaming) {
            m_parameterUserName = m_editedParameterName;
            naming.definedParameterNames.erase(this);
        }
        return false;
    };

    if (text.empty() && m_supportsBlank) {
        m_isBlank = true;
    } else {
        std::vector<std::wstring> definedNames;
        if (m_allowParameterNaming)
            for (const auto& [input, name] : naming.definedParameterNames)
                if (!name.empty())
                    definedNames.push_back(name);
        std::wstring proposedName = m_parameterUserName;
        auto nameMap = naming.transientExpressions;
        InteractiveCommandBase* command = commandInputSet() ? commandInputSet()->command() : nullptr;
        if (proposedName.empty())
            if (auto* provider = Kr::queryInterface<IProvidesCommandExpressionsTranslator>(command)) {
                proposedName = provider->commandInputParameterUserName(this);
                if (!proposedName.empty()) {
                    nameMap[proposedName] = m_valueString;
                    definedNames.push_back(proposedName);
                }
            }
        onTransientExpressionMap(nameMap);

        std::wstring reason;
        const bool ok = Kr::ParamExpressionUtil::evaluateExpressionString(
            expression, editingTable(), proposedName, m_editedParameterName, units,
            Kr::Expressions::Interface::latestVersion(), m_allowParameterNaming, m_allowDrivenParameter, value,
            valueText, nameText, nameMap, definedNames, m_supportsExpression, &reason);
        m_isBlank = false;
        if (!ok)
            return fail(std::move(reason));
        if (!onCustomValidation(expression, value))
            return fail(L"The command does not accept this value");
    }

    if (m_positiveIntValuesOnly && !m_isBlank) {
        const bool whole = Kr::Utility::essentiallyZero(value - std::floor(value))
                        && !(Kr::ParamExpressionUtil::hasSingleNumericToken(expression)
                             && expression.find(L'.') != std::wstring::npos);
        if (!whole)
            return fail(L"Only a whole number can be entered here");
    }

    if (m_allowParameterNaming) {
        if (naming.definedParameterNames.count(this) || !nameText.empty()) {
            if (nameText == m_editedParameterName) {
                if (!m_editedParameterName.empty())
                    naming.definedParameterNames.erase(this);
            } else {
                naming.definedParameterNames[this] = nameText;
            }
            if (nameText != m_parameterUserName)
                naming.transientExpressions.erase(m_parameterUserName);
            if (nameText != m_editedParameterName)
                naming.transientExpressions.erase(m_editedParameterName);
            m_parameterUserName = nameText;
            if (!nameText.empty())
                valueText = named(nameText, valueText);
        }
        if (!m_editedParameterName.empty()) {
            bool changedRenames = false;
            if (!nameText.empty() && nameText != m_editedParameterName)
                changedRenames = naming.parameterRenames.emplace(this, m_editedParameterName).second;
            else
                changedRenames = naming.parameterRenames.erase(this) > 0;
            if (changedRenames)
                revalidateOthers();
        }
    }

    if (valueText != m_valueString)
        valueStringChanged = true;
    m_valueString = valueText;

    if (!m_parameterUserName.empty() && !isDefinedAsNew(m_parameterUserName))
        onCacheTransientExpression();
    return true;
}

void RealValueCommandInput::revalidateOthers()
{
    auto& naming = tables();
    if (naming.revalidating)
        return;
    const Kr::RaisedFlag revalidating(naming.revalidating);
    // A pass may destroy nothing, but walk a snapshot all the same: evaluations may add names.
    const std::vector<RealValueCommandInput*> inputs(naming.liveInputs.begin(), naming.liveInputs.end());
    for (RealValueCommandInput* input : inputs)
        if (input != this
            && std::find(naming.liveInputs.begin(), naming.liveInputs.end(), input) != naming.liveInputs.end())
            input->forceValidate();
}

bool RealValueCommandInput::evaluateStringAndUpdateUI(const std::wstring& text, double& value, bool& valueStringChanged)
{
    const bool ok = evaluateString(text, value, valueStringChanged);
    if (ok) {
        if (m_showExpressionByDefault)
            textRealValue(translateExpression(m_valueString, false));
        else
            showEvaluatedValue(false);
    }
    hasExpression(refersToParameters(m_parameterUserName, m_valueString));
    return ok;
}

double RealValueCommandInput::shownNumber() const
{
    if (m_applySymmetryDimension && !isReanchored())
        return 2.0 * value();
    return value() + m_reanchoredValue;
}

double RealValueCommandInput::storedFromShown(double shown) const
{
    if (m_applySymmetryDimension && !isReanchored())
        return shown * 0.5;
    return shown - m_reanchoredValue;
}

void RealValueCommandInput::storeValue(double v, bool skipEqual)
{
    if (valueUnset())
        valueUnset(false);
    else if (skipEqual && Kr::Utility::essentiallyEqual(v, value()))
        return;
    // The value is unset by now or differs: the typed setter stores it through the bracket.
    CommandInput<double>::value(v, true);
}

void RealValueCommandInput::textChanged(const std::wstring& text, bool validateOnly)
{
    double scratch = 0.0;
    bool valueStringChanged = false;
    if (!evaluateStringAndUpdateUI(text, scratch, valueStringChanged)) {
        valid(false);
        return;
    }
    if (isSpinInt() && text.find(L'.') != std::wstring::npos) {
        valid(false);
        return;
    }
    if (valueStringChanged || validateOnly) {
        valid(true);
        if (validateOnly)
            return;
    }
    const double newValue = storedFromShown(scratch);
    const bool force = !(newValue == value() && !valueStringChanged);
    CommandInput<double>::value(newValue, force);
    editedByUI(true);
}

void RealValueCommandInput::valueChanged()
{
    if (changing())
        return;
    double scratch = 0.0;
    bool valueStringChanged = false;
    const std::wstring shown = textRealValue();
    if (evaluateStringAndUpdateUI(shown, scratch, valueStringChanged)) {
        m_valueString = shown;
        const double x = storedFromShown(scratch);
        storeValue(m_positiveIntValuesOnly ? std::floor(x) : x);
        onValidate();
    } else {
        // A shown text that does not evaluate must not stand for the old number.
        m_valueString.clear();
        valid(false);
        m_validCopy.change(false);
    }
}

void RealValueCommandInput::updateValue(bool force)
{
    if (m_valueString.empty() || m_updatingValue)
        return;
    double scratch = 0.0;
    bool valueStringChanged = false;
    if (!evaluateStringAndUpdateUI(m_valueString, scratch, valueStringChanged)) {
        // A referenced name is gone: keep the value, report the field invalid.
        valid(false);
        m_validCopy.change(false);
        return;
    }
    const Kr::RaisedFlag updating(m_updatingValue);
    CommandInput<double>::value(storedFromShown(scratch), force);
}

std::wstring RealValueCommandInput::parameterValueString(double v) const
{
    return Kr::ParamExpressionUtil::constructDisplayStringFromValue(v, m_unitDisplaySettings, m_inputUnits,
                                                                    m_positiveIntValuesOnly, isSpinInt());
}

void RealValueCommandInput::setBlank(bool blank)
{
    m_isBlank = blank;
    updateTextValue();
}

void RealValueCommandInput::reanchoredValue(double v)
{
    if (v == m_reanchoredValue)
        return;
    m_reanchoredValue = v;
    onChanged();
}

// ---------------------------------------------------------------------------------------------
// Shown text

std::wstring RealValueCommandInput::numberText(double shown) const
{
    return translateExpression(parameterValueString(shown), false) + additionalValueText(shown);
}

std::wstring RealValueCommandInput::unitText(double shown) const
{
    if (!m_inputUnits)
        return {};
    return m_inputUnits->reconstructString(shown, Kr::Units::eUnitOnly, m_unitDisplaySettings);
}

bool RealValueCommandInput::isNamed() const
{
    return m_allowParameterNaming && !m_parameterUserName.empty();
}

bool RealValueCommandInput::namedAsEdited() const
{
    return !m_editedParameterName.empty() && m_editedParameterName == m_parameterUserName;
}

std::wstring RealValueCommandInput::shownTextWithoutSpin() const
{
    const std::wstring number = numberText(shownNumber());
    if (isNamed() && m_valueString.empty() && !namedAsEdited())
        return named(m_parameterUserName, number);
    if (!m_valueString.empty() && !isReanchored())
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
    if (!m_spin) {
        textRealValue(shownTextWithoutSpin(), true);
    } else {
        const double shown = shownNumber();
        const std::wstring number = numberText(shown);
        const std::wstring units = unitText(shown);
        std::wstring candidate;
        bool useCandidate = false;
        if (!isNamed()) {
            candidate = m_valueString.empty() ? number : m_valueString;
            useCandidate = !m_valueString.empty();
        } else if (!m_spin->isInt()) {
            candidate = !m_valueString.empty() ? m_valueString
                                               : (namedAsEdited() ? number : named(m_parameterUserName, number));
        } else {
            if (!m_valueString.empty()) {
                candidate = m_valueString;
            } else {
                const std::wstring whole = std::to_wstring(static_cast<int>(std::trunc(shown)));
                candidate = namedAsEdited() ? whole : named(m_parameterUserName, whole);
                if (!units.empty())
                    candidate += L" " + units;
            }
            useCandidate = true;
        }
        textRealValue(m_spin->spinValue(shown, units, candidate, useCandidate), true);
        spinTextNotification->notify(true);
    }
    hasExpression(refersToParameters(m_parameterUserName, m_valueString));
}

void RealValueCommandInput::showEvaluatedValue(bool)
{
    textRealValue(parameterValueString(value()));
    m_currentlyShowingExpression = false;
}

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

bool RealValueCommandInput::onCustomValidation(const std::wstring& expression, double& v)
{
    InteractiveCommandBase* command = commandInputSet() ? commandInputSet()->command() : nullptr;
    if (auto* validator = Kr::queryInterface<IExpressionValidator>(command))
        if (!validator->checkExpression(expression, m_editedParameterName)) {
            v = value();
            return false;
        }
    return validateRangeLimits(v);
}

// ---------------------------------------------------------------------------------------------
// Units

void RealValueCommandInput::inputUnits(Kr::Units::ComplexUnit* units)
{
    if (units == m_inputUnits)
        return;
    if (m_inputUnits && m_inputUnits != defaultUnit())
        m_inputUnits->destroy();
    m_inputUnits = units ? units : defaultUnit();
    if (enabled())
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
    m_minimum = {v, has, inclusive};
    onChanged();
}

void RealValueCommandInput::maximumValue(bool has, double v, bool inclusive)
{
    m_maximum = {v, has, inclusive};
    onChanged();
}

void RealValueCommandInput::absMinimumValue(bool has, double v, bool inclusive)
{
    m_absoluteMinimum = {v, has, inclusive};
    onChanged();
}

bool RealValueCommandInput::hasMinimumValue(double& v, bool& inclusive) const
{
    v = m_minimum.value;
    inclusive = m_minimum.inclusive;
    return m_minimum.has;
}

bool RealValueCommandInput::hasMaximumValue(double& v, bool& inclusive) const
{
    v = m_maximum.value;
    inclusive = m_maximum.inclusive;
    return m_maximum.has;
}

void RealValueCommandInput::onValidate()
{
    bool result = true;
    if (!(m_supportsBlank && m_isBlank)) {
        const Limit& lower = m_absoluteMinimum.has ? m_absoluteMinimum : m_minimum;
        const double tested = m_absoluteMinimum.has ? std::fabs(value()) : value();
        result =
            Kr::Utility::validateLimitedRealValue(lower.has, lower.inclusive, lower.value, m_maximum.has,
                                                  m_maximum.inclusive, m_maximum.value, m_positiveIntValuesOnly, tested)
            && checkPositiveIntegerValidity();
    }
    valid(result);
    m_validCopy.change(result);
}

void RealValueCommandInput::validateOnSettingLimit()
{
    const double v = value();
    if (m_maximum.has) {
        const bool atInclusive = m_maximum.inclusive && Kr::Utility::essentiallyEqual(v, m_maximum.value);
        if (!atInclusive && !Kr::Utility::essentiallyLessThan(v, m_maximum.value)) {
            valid(false);
            return;
        }
    }
    if (!m_minimum.has) {
        valid(true);
        return;
    }
    if (m_minimum.inclusive && Kr::Utility::essentiallyEqual(v, m_minimum.value)) {
        valid(true);
        return;
    }
    valid(Kr::Utility::essentiallyGreaterThan(v, m_minimum.value));
}

void RealValueCommandInput::forceValidate()
{
    std::wstring toCheck = m_valueString;
    if (valid() && m_valueString.empty())
        toCheck = textRealValue();
    else if (!valid())
        toCheck = m_text;
    if (toCheck.empty())
        return;
    double scratch = 0.0;
    bool valueStringChanged = false;
    bool ok = evaluateStringAndUpdateUI(toCheck, scratch, valueStringChanged);
    if (ok && isSpinInt() && m_valueString.find(L'.') != std::wstring::npos)
        ok = false;
    if (!ok) {
        valid(false);
        return;
    }
    // Evaluating is not enough: a field outside its limits stays invalid after a rename elsewhere.
    const bool saved = m_validCopy.get();
    onValidate();
    m_validCopy.change(saved);
}

void RealValueCommandInput::setValid(bool v)
{
    valid(v, false);
    m_validCopy.change(v);
}

bool RealValueCommandInput::checkPositiveIntegerValidity() const
{
    if (!m_positiveIntValuesOnly || m_valueString.empty())
        return true;
    if (!Kr::Utility::essentiallyZero(value() - std::floor(value())))
        return false;
    if (Kr::ParamExpressionUtil::hasSingleNumericToken(m_valueString) && m_valueString.find(L'.') != std::wstring::npos)
        return false;
    return Kr::ParamExpressionUtil::evaluatesToInteger(m_valueString, editingTable(),
                                                       Kr::Units::UnitContext(m_inputUnits));
}

bool RealValueCommandInput::validateExpression(const std::wstring& text, double& v) const
{
    if (m_isExpressionAllowed || text.empty() || !ActiveAssetUtils::editingAsset())
        return true;
    const std::wstring& own = m_editedParameterName.empty() ? m_parameterUserName : m_editedParameterName;
    if (refersToParameters(own, text)) {
        v = value();
        return false;
    }
    return true;
}

void RealValueCommandInput::onValidityChanged()
{
    valueErrorFlag(!valid());
    if (m_reportValidityChanges) {
        CommandInputValidityChangedEvent event(this, valid());
        CommandInputEventSource::get().fireCommandInputEvent(&event);
    }
}

void RealValueCommandInput::onChanged()
{
    onValidate();
    updateTextValue();
    textNotification->notify(m_text);
}

// ---------------------------------------------------------------------------------------------
// Spin box

void RealValueCommandInput::hasSpin(const Spin& spin)
{
    if (m_spin || !spin.valid())
        return;
    double initial = 0.0;
    if (spin.isFloat()) {
        minimumValue(true, spin.floatMinimum(), true);
        maximumValue(true, spin.floatMaximum(), true);
        storeValue(spin.floatInitial());
        m_positiveIntValuesOnly = false;
        initial = spin.floatInitial();
    } else if (spin.isInt()) {
        minimumValue(true, spin.intMinimum(), true);
        maximumValue(true, spin.intMaximum(), true);
        storeValue(spin.intInitial());
        m_positiveIntValuesOnly = true;
        initial = spin.intInitial();
    } else if (spin.isDouble()) {
        minimumValue(true, spin.doubleMinimum(), true);
        maximumValue(true, spin.doubleMaximum(), true);
        CommandInput<double>::value(spin.doubleInitial(), false);
        m_positiveIntValuesOnly = false;
        initial = spin.doubleInitial();
    }
    const std::wstring units = m_inputUnits && !m_inputUnits->isUnitless() ? unitText(initial) : std::wstring();
    wantsMRU(false);
    m_spin = std::make_unique<Spin>(spin);
    // Every kind keeps the units text; the float and double kinds keep only a text they are given.
    if (!units.empty())
        m_spin->spinValue(initial, units, units, true);
    m_longPress = true;
    spinNotification->notify(true);
}

void RealValueCommandInput::allowLongPress(bool v)
{
    if (!m_spin || m_longPress == v)
        return;
    m_longPress = v;
    longPressNotification->notify(v);
}

// ---------------------------------------------------------------------------------------------
// Plain state with events

void RealValueCommandInput::isConfigured(bool configured, bool fire)
{
    m_isConfigured = configured;
    if (fire) {
        CommandInputConfiguredChangeEvent event(this, configured);
        CommandInputEventSource::get().fireCommandInputEvent(&event);
    }
}

void RealValueCommandInput::selectableRealValueState(bool v)
{
    if (!m_selectableRealValueState.change(v))
        return;
    CommandInputSameLineCheckBoxEvent event(this, v);
    CommandInputEventSource::get().fireCommandInputEvent(&event);
}

void RealValueCommandInput::makeSelectableRealValue(bool has, bool defaultChecked)
{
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
    Kv::activeFocusChanged(this, hasFocus);
}

// ---------------------------------------------------------------------------------------------
// Handles

void RealValueCommandInput::createManipulators(std::vector<Manipulator*>& manipulators)
{
    InteractiveCommandBase* command = commandInputSet() ? commandInputSet()->command() : nullptr;
    if (!m_useManipulator || !command)
        return;
    if (auto* handle = DistanceManipulator::make(command, 0, 0)) {
        handle->commandInput(this);
        manipulators.push_back(handle);
    }
}

void RealValueCommandInput::onBegin()
{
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
    onChanged();
    if (managesHUDAndManipulator() && m_useManipulator)
        UsesManipulator::onEnabled(true);
}

void RealValueCommandInput::onDisabled()
{
    if (managesHUDAndManipulator() && m_useManipulator)
        UsesManipulator::onDisabled();
}

void RealValueCommandInput::onManipulatorEventSink(ManipulatorEvent* event)
{
    auto* change = dynamic_cast<ManipulatorChangeEvent*>(event);
    if (!change)
        return;
    switch (change->context()) {
    case ManipulatorChangeEvent::eChangesBegin:
        // The drag writes plain numbers; an expression would no longer describe the value.
        clearParameterValueExpression();
        beginChange();
        break;
    case ManipulatorChangeEvent::eChangesEnd: endChange(); break;
    case ManipulatorChangeEvent::eChanging:
    case ManipulatorChangeEvent::eChanged:
        if (auto* linear = dynamic_cast<LinearManipulator*>(change->manipulator()))
            storeValue(linear->distance());
        break;
    }
}

void RealValueCommandInput::fireCommandInputValueChangedEvent(CommandInputValueChangeEvent* event)
{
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
    m_mruValue.change(text);
}

void RealValueCommandInput::addValueToMRU()
{
    std::wstring text = textRealValue();
    if (!validForMRU(text))
        return;
    if (m_allowParameterNaming) {
        const std::wstring prefix = m_parameterUserName + L" = ";
        if (text.size() > prefix.size() && text.compare(0, prefix.size(), prefix) == 0)
            text.erase(0, prefix.size());
    }
    updateMRU(text);
}

void RealValueCommandInput::clearMRULastRememberValues()
{
    using ValueList = Kr::Option<std::vector<std::wstring>>;
    auto* group = UIMRUValueOptionGroup::get();
    const std::string key = rememberLastSettingKey();
    auto* option = dynamic_cast<ValueList*>(group->option(key));
    if (!option && !group->option(key)) {
        option = new ValueList(key, group);
        option->dynamicSetting(true);
        group->populateFromDynamicStub(option);
    }
    if (option)
        option->value({});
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

bool RealValueCommandInput::restoreLastSetting()
{
    if (!hasRememberedValue())
        return false;
    if (auto* option = lastSettingOption(rememberLastSettingKey()))
        storeValue(option->value());
    return true;
}

void RealValueCommandInput::updateLastSetting()
{
    if (auto* option = lastSettingOption(rememberLastSettingKey())) {
        option->value(value());
        option->persist(persistLastSetting());
    }
}

void RealValueCommandInput::preCommandEndNotification(bool committed)
{
    CommandInputBase::preCommandEndNotification(committed);
    if (m_useManipulator)
        endUsingManipulator();
    if (committed)
        addValueToMRU();
}

// ---------------------------------------------------------------------------------------------
// Presets

void RealValueCommandInput::savePresetValues(CommandPresetValueList& values) const
{
    if (!storeWithPresets())
        return;
    Kr::Units::ComplexUnit unit = m_inputUnits ? *m_inputUnits : Kr::Units::ComplexUnit();
    std::wstring text = textRealValue();
    if (CommandInputSet* set = commandInputSet())
        if (auto* provider = Kr::queryInterface<IProvidesCommandExpressionsTranslator>(set->command()))
            if (auto translator = provider->expressionTranslator())
                text = translator->translate(text, true, true);
    const Kr::Units::UnitContext context;
    Kr::Expressions::ParseResult result;
    if (auto node = Kr::Expressions::Interface::parse(text, context, result)) {
        Kr::Units::ComplexUnit parsed;
        if (Kr::Expressions::Interface::unitEvaluate(*node, parsed, context))
            unit = parsed;
    }
    Kr::Units::UnitDisplaySettings settings = Kr::Units::UnitDisplaySettings::get();
    settings.displayAbbreviated(true);
    settings.displaySymbol(false);
    if (m_positiveIntValuesOnly) {
        settings.generalPrecision(0);
        settings.minimumPrecision(0);
    }
    // The shown number, so that loading it back (which reads the text as shown) gives this value.
    putPresetText(values, L"value", unit.reconstructString(shownNumber(), Kr::Units::eValueAndUnit, settings));
}

void RealValueCommandInput::loadPresetValues(int schemaVersion, const CommandPresetValueList& values)
{
    if (schemaVersion != 0)
        return;
    clearParameterValueExpression();
    const std::wstring* stored = presetText(values, L"value");
    if (!stored)
        return;
    editedByUI(false);
    std::wstring text = *stored;
    if (!text.empty())
        if (const std::shared_ptr<CommandExpressionTranslator> translator = commandTranslator()) {
            std::wstring translated = translator->translate(text, false, true);
            if (!translated.empty())
                text = translated;
        }
    textRealValue(text);
    valueChanged();
}

void RealValueCommandInput::onSavePresetExpression(CommandPresetValueList& values,
                                                   const CommandExpressionTranslator* translator) const
{
    if (!storeWithPresets() || !translator || !hasExpression())
        return;
    const std::wstring stored = translator->translateForSave(m_text);
    if (!stored.empty())
        putPresetText(values, L"expression", stored);
}

void RealValueCommandInput::onLoadPresetExpression(int schemaVersion, const CommandPresetValueList& values,
                                                   const CommandExpressionTranslator* translator)
{
    if (schemaVersion != 0)
        return;
    clearParameterValueExpression();
    if (const std::wstring* stored = presetText(values, L"expression"); stored && !stored->empty()) {
        const std::wstring expression = translator ? translator->translateForLoad(*stored) : *stored;
        if (!expression.empty()) {
            double scratch = 0.0;
            bool valueStringChanged = false;
            if (evaluateStringAndUpdateUI(expression, scratch, valueStringChanged)) {
                valueUnset(true);
                storeValue(storedFromShown(scratch), false);
            } else {
                textRealValue(expression);
                forceValidate();
            }
            return;
        }
    }
    if (const std::wstring* stored = presetText(values, L"value")) {
        textRealValue(*stored);
        valueChanged();
    }
}

// ---------------------------------------------------------------------------------------------
// Transcript and JSON

std::wstring RealValueCommandInput::getTranscriptEntry()
{
    const std::wstring expression = parameterValue().expression();
    return L"Commands.SetDouble " + key() + L" " + exactNumberText(value()) + L" (" + transcriptText(expression)
         + L") (" + transcriptText(m_parameterUserName) + L")";
}

void RealValueCommandInput::onCreateTranscriptEntry(std::wstring& entry)
{
    entry = getTranscriptEntry();
}

void RealValueCommandInput::onStoreValue(Kr::JSONNode& node) const
{
    node[Kr::ToHString(key())] = value();
}

// ---------------------------------------------------------------------------------------------
// Named parameters

Kr::Parameters::ParameterValue<double> RealValueCommandInput::parameterValue()
{
    updateValue(false);
    std::wstring expression = m_valueString;
    if (!isReanchored()) {
        if (m_allowParameterNaming && !m_parameterUserName.empty() && !expression.empty()) {
            const std::wstring prefix = m_parameterUserName + L" = ";
            if (expression.size() > prefix.size() && expression.compare(0, prefix.size(), prefix) == 0)
                expression.erase(0, prefix.size());
        }
    } else {
        expression = parameterValueString(value());
    }
    const std::wstring& name = m_parameterUserName.empty() ? m_editedParameterName : m_parameterUserName;
    Kr::Parameters::ParameterValue<double> result(value(), expression, name);
    result.setIsConfigured(m_isConfigured);
    return result;
}

void RealValueCommandInput::onParameterValueSet(const Kr::Parameters::ParameterValue<double>& given)
{
    const bool rebuild = updateExpression(given);
    storeValue(given.value());
    if (rebuild)
        updateTextValue();
}

void RealValueCommandInput::onParameterValueSet(const Kr::Parameters::ParameterValue<double>& given, double tolerance)
{
    const bool rebuild = updateExpression(given);
    if (valueUnset() || std::fabs(given.value() - value()) >= tolerance)
        storeValue(given.value());
    if (rebuild)
        updateTextValue();
}

bool RealValueCommandInput::updateExpression(const Kr::Parameters::ParameterValue<double>& given)
{
    auto& naming = tables();
    if (!m_parameterUserName.empty())
        naming.transientExpressions.erase(m_parameterUserName);
    if (m_parameterUserName.empty() || !given.name().empty()) {
        if (m_editedParameterName.empty() && m_parameterUserName.empty() && !given.name().empty())
            parameterToBeEdited(given);
        m_parameterUserName = given.name();
    }
    bool result = given.expression() != m_valueString;
    std::wstring expression = given.expression();
    if (!m_parameterUserName.empty() && given.name().empty() && !m_valueString.empty() && expression.empty())
        expression = parameterValueString(given.value());
    m_valueString = expression;

    const bool skipCache = m_allowParameterNaming && m_parameterUserName.empty();
    if (m_allowParameterNaming && !m_parameterUserName.empty() && !namedAsEdited() && !expression.empty()) {
        expression = named(m_parameterUserName, expression);
        result = textRealValue() != expression;
        m_valueString = expression;
    }
    if (!skipCache && !m_parameterUserName.empty() && !isDefinedAsNew(m_parameterUserName))
        onCacheTransientExpression();
    prefixParameterNameToTooltip();
    return result;
}

void RealValueCommandInput::parameterToBeEdited(const Kr::Parameters::ParameterValue<double>& given)
{
    if (!m_allowParameterNaming)
        return;
    m_parameterUserName = given.name();
    m_editedParameterName = m_parameterUserName;
    m_valueString = given.expression();
    onCacheTransientExpression();
    prefixParameterNameToTooltip();
    updateTextValue();
}

void RealValueCommandInput::replaceParameter(const Kr::Parameters::ParameterValue<double>& given)
{
    m_valueString.clear();
    if (!m_parameterUserName.empty())
        tables().transientExpressions.erase(m_parameterUserName);
    m_editedParameterName.clear();
    m_parameterUserName.clear();
    onParameterValueSet(given);
}

void RealValueCommandInput::clearParameterValueExpression()
{
    m_valueString.clear();
    if (!m_parameterUserName.empty())
        tables().transientExpressions.erase(m_parameterUserName);
}

void RealValueCommandInput::onCacheTransientExpression() const
{
    if (!m_parameterUserName.empty())
        tables().transientExpressions[m_parameterUserName] = m_valueString;
}

void RealValueCommandInput::prefixParameterNameToTooltip()
{
    Info* description = info();
    if (m_parameterUserName.empty() || !description)
        return;
    description->tooltip().base(m_parameterUserName + L" : " + description->name());
    this->info(description);
}

void RealValueCommandInput::negate()
{
    const auto current = parameterValue();
    std::wstring expression;
    if (!current.expression().empty())
        expression = Kr::ParamExpressionUtil::negateExpressionString(
            current.expression(), editingTable(), current.name(), Kr::Units::UnitContext(m_inputUnits));
    onParameterValueSet(Kr::Parameters::ParameterValue<double>(-current.value(), expression, current.name()));
}

void RealValueCommandInput::showExpression()
{
    textRealValue(translateExpression(parameterValue().expression(), false));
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
    if (data->items == m_autoCompleteData)
        return;
    m_autoCompleteData = data->items;
    autoCompleteNotification->notify(true);
}

} // namespace Kv
