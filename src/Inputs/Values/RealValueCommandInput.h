#pragma once

#include "Common/Export.h"
#include "Common/Notification.h"
#include "Common/Spin/Spin.h"
#include "Inputs/CommandInput.h"
#include "Inputs/ICommandPresetsExpressionTargetInput.h"
#include "Inputs/JSON/InputInterfaces.h"
#include "Inputs/Values/ManipulatorDragSink.h"
#include "Inputs/Values/RealValueAnchoring.h"
#include "Inputs/Values/RealValueLimits.h"
#include "Inputs/Values/RealValueParameterName.h"
#include "Inputs/Values/RealValueUnit.h"
#include "Inputs/Values/UsesManipulator.h"
#include "Inputs/Values/ValueHandleKind.h"
#include "Scene/MeasureMgr.h"
#include "Units/ParameterValue.h"
#include "Units/UnitDisplaySettings.h"

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Kr {
struct AutoCompleteItem;
class ImageSetResource;
namespace Units {
class ComplexUnit;
}
} // namespace Kr

namespace Kv {

class LinearManipulatorPlacementData;
class RealValueCommandInput;
namespace RealValueExpression {
struct Evaluation;
}

using CompanionClassFactoryForRealValueCommandInput = CompanionClassFactoryFor<RealValueCommandInput>;

/// The numeric field of a command dialog: a double in internal units that the user types as a
/// number, a number with a unit, or an expression that may reference model parameters and may
/// define a parameter name of its own ("name = expression").
///
/// Three texts are kept apart: `text`, the raw text last typed; `valueString`, the expression the
/// value was last evaluated from (empty until a text has been evaluated: a number set by code
/// leaves it as it was, so "3 mm" stays after `value(0.5)`); `textRealValue`, what the dialog
/// shows. A value outside the limits is stored all the same; only the validity turns false.
///
/// Names defined or edited by any real-value input are shared by every such input of every open
/// dialog (`RealValueSharedNames`), so that one field can reference a name typed into another
/// before it is committed. Optionally drives a distance handle, which it owns through
/// `UsesManipulator`.
///
/// The input keeps every operation and hands each concern to a class of its own: its parameter
/// name, unit, limits and anchoring are members it owns; the reading of expressions, the recent
/// and remembered values, presets, the transcript line and the handle live in their own files
/// (`RealValueExpression`, `RealValueRecall`, `RealValuePresets`, `RealValueTranscript`,
/// `RealValueDistanceHandle`).
class KV_API RealValueCommandInput : public CommandInput<double>,
                                     public UsesManipulator,
                                     public IInputToJSON,
                                     public ICommandPresetsExpressionTargetInput {
    KR_INTERFACE(Kv::RealValueCommandInput, CommandInput<double>, UsesManipulator, IInputToJSON,
                 ICommandPresetsExpressionTargetInput)

public:
    Kr::UniqueString* factoryId() const override;

    using Limit = RealValueLimit;

    /// Takes over `units` (null: a plain number). With a placement record, binds a distance handle
    /// built from it whatever `useManipulator` says.
    static RealValueCommandInput* make(CommandInputSet* set, std::uint8_t id, Info* info,
                                       Kr::Units::ComplexUnit* units = nullptr, bool useManipulator = false,
                                       LinearManipulatorPlacementData* placement = nullptr);

    // --- Texts and evaluation ---------------------------------------------------------------

    const std::wstring& text() const { return m_text; }
    const std::wstring& valueString() const { return m_valueString; }
    const std::wstring& textRealValue() const { return m_textRealValue.get(); }
    /// Notifies when forced or when the text differs.
    void textRealValue(const std::wstring& text, bool force = false);
    /// Rebuilds and returns the shown text.
    std::wstring updatedTextValue();
    /// The text the input would show without a spin box; stores nothing.
    std::wstring mvvcText() const;
    const std::wstring& lastValidValueString() const { return m_lastValidValueString; }
    void lastValidValueString(const std::wstring& text) { m_lastValidValueString = text; }

    /// Why the last evaluation of a text failed, as the expression evaluator or the input's own
    /// checks word it; empty after one that succeeded.
    const std::wstring& evaluationError() const { return m_evaluationError; }
    /// Evaluates, then updates the shown text and the `hasExpression` flag.
    bool evaluateStringAndUpdateUI(const std::wstring& text, double& value, bool& valueStringChanged);
    /// Through the command's expression translator, when it offers one; else the text unchanged.
    std::wstring translateExpression(const std::wstring& text, bool toInternal) const;
    /// Why the input would refuse the text, were it typed now: the evaluator's words, the whole-number
    /// rule or the limits; empty when it would take it. Changes nothing, so that a caller can judge
    /// a stored text before it replaces what the user typed.
    std::wstring refusalOf(const std::wstring& text);
    /// The dialog reports typed text. An evaluation failure marks the input invalid and changes
    /// nothing else.
    void textChanged(const std::wstring& text, bool validateOnly = false);
    /// The dialog changed the shown text (spin buttons, picks): evaluates and stores it.
    void valueChanged();
    std::wstring parameterValueString(double value) const;

    bool isBlank() const { return m_isBlank; }
    void setBlank(bool blank);
    bool supportsBlank() const { return m_supportsBlank; }
    void supportsBlank(bool value) { m_supportsBlank = value; }
    double reanchoredValue() const { return m_anchoring.offset; }
    /// On a change (NaN always counts as one), re-validates and rebuilds the shown text.
    void reanchoredValue(double value);
    bool applySymmetryDimension() const { return m_anchoring.symmetric; }
    void applySymmetryDimension(bool value) { m_anchoring.symmetric = value; }

    // --- Units ------------------------------------------------------------------------------

    /// Takes over the unit; null means a plain number. The earlier unit is released.
    void inputUnits(Kr::Units::ComplexUnit* units);
    const Kr::Units::ComplexUnit* inputUnits() const { return m_units.get(); }
    void unitDisplaySettings(const Kr::Units::UnitDisplaySettings& settings);
    const Kr::Units::UnitDisplaySettings& unitDisplaySettings() const { return m_unitDisplaySettings; }
    bool makeUnitlessDimension() const { return m_makeUnitlessDimension; }
    void makeUnitlessDimension(bool value) { m_makeUnitlessDimension = value; }

    // --- Limits and validity ----------------------------------------------------------------

    void minimumValue(bool has, double value, bool inclusive);
    void maximumValue(bool has, double value, bool inclusive);
    void absMinimumValue(bool has, double value, bool inclusive);
    bool hasMinimumValue(double& value, bool& inclusive) const;
    bool hasMaximumValue(double& value, bool& inclusive) const;
    const Limit& absoluteMinimum() const { return m_limits.absoluteMinimum; }
    /// Judges the value against the limits alone; sets the base validity only.
    void validateOnSettingLimit();
    /// Re-judges the current texts; valid only when they evaluate and the limits pass.
    void forceValidate();
    void setValid(bool value);
    bool getValid() const { return m_validCopy.get(); }
    bool valueErrorFlag() const { return m_valueErrorFlag.get(); }
    void valueErrorFlag(bool value) { tellIfLive(m_valueErrorFlag, value); }
    bool reportValidityChanges() const { return m_reportValidityChanges; }
    void reportValidityChanges(bool value) { m_reportValidityChanges = value; }
    bool positiveIntValuesOnly() const { return m_positiveIntValuesOnly; }
    void postiveIntValuesOnly(bool value) { m_positiveIntValuesOnly = value; }
    void setPositiveIntValuesOnly(bool value) { m_positiveIntValuesOnly = value; }
    bool isExpressionAllowed() const { return m_isExpressionAllowed; }
    void isExpressionAllowed(bool value) { m_isExpressionAllowed = value; }
    bool supportsExpression() const { return m_supportsExpression; }
    void supportsExpression(bool value) { m_supportsExpression = value; }

    // --- Spin box ---------------------------------------------------------------------------

    /// Only the first valid spin is taken; it sets the limits and the value.
    void hasSpin(const Spin& spin);
    bool hasSpin() const { return m_spin != nullptr; }
    /// Null without a spin.
    const Spin* spin() const { return m_spin.get(); }
    bool isSpinInt() const { return m_spin && m_spin->isInt(); }
    bool isSpinFloat() const { return m_spin && m_spin->isFloat(); }
    bool isSpinDouble() const { return m_spin && m_spin->isDouble(); }
    void allowLongPress(bool value);
    bool allowLongPress() const { return m_spin && m_longPress; }

    // --- Plain state the dialog reads -------------------------------------------------------

    bool allowDrivenParameter() const { return m_allowDrivenParameter; }
    void allowDrivenParameter(bool value) { m_allowDrivenParameter = value; }
    bool allowParameterNaming() const { return m_allowParameterNaming; }
    void allowParameterNaming(bool value) { m_allowParameterNaming = value; }
    bool alwaysShowDimensionLine() const { return m_alwaysShowDimensionLine; }
    void alwaysShowDimensionLine(bool value) { m_alwaysShowDimensionLine = value; }
    bool suppressDimensionLine() const { return m_suppressDimensionLine; }
    void suppressDimensionLine(bool value) { m_suppressDimensionLine = value; }
    bool calculatesDiameterValue() const { return m_calculatesDiameterValue; }
    void calculatesDiameterValue(bool value) { m_calculatesDiameterValue = value; }
    bool currentlyShowingExpression() const { return m_currentlyShowingExpression; }
    void currentlyShowingExpression(bool value) { m_currentlyShowingExpression = value; }
    bool isConfigurable() const { return m_isConfigurable; }
    void isConfigurable(bool value) { m_isConfigurable = value; }
    bool isConfigured() const { return m_isConfigured; }
    /// Fires a configured-change event when `fire`.
    void isConfigured(bool configured, bool fire);
    bool showExpressionByDefault() const { return m_showExpressionByDefault; }
    const std::wstring& parameterUserName() const { return m_name.user(); }
    const std::wstring& editedParameterName() const { return m_name.edited(); }
    Kr::MeasureMgr::EMeasureFilter measureFilter() const { return m_measureFilter; }
    void measureFilter(Kr::MeasureMgr::EMeasureFilter value) { m_measureFilter = value; }
    Kr::MeasureMgr::EMeasureArcShowType measureArcShowType() const { return m_measureArcShowType; }
    void measureArcShowType(Kr::MeasureMgr::EMeasureArcShowType value) { m_measureArcShowType = value; }

    bool autolock() const { return m_autolock.get(); }
    void autolock(bool value) { tellIfLive(m_autolock, value); }
    bool locked() const { return m_locked.get(); }
    void locked(bool value) { tellIfLive(m_locked, value); }
    bool canCopyToClipboard() const { return m_canCopyToClipboard.get(); }
    void canCopyToClipboard(bool value) { tellIfLive(m_canCopyToClipboard, value); }
    bool hasMRUCommands() const { return m_hasMRUCommands.get(); }
    void hasMRUCommands(bool value) { tellIfLive(m_hasMRUCommands, value); }
    bool hasMenuParameters() const { return m_hasMenuParameters.get(); }
    void hasMenuParameters(bool value) { tellIfLive(m_hasMenuParameters, value); }
    const std::wstring& mruValue() const { return m_mruValue.get(); }
    const std::string& mruCategory() const { return m_mruCategory.get(); }
    void mruCategory(const std::string& value) { tellIfLive(m_mruCategory, value); }
    const std::wstring& placeHolder() const { return m_placeHolder.get(); }
    void placeHolder(const std::wstring& value) { tellIfLive(m_placeHolder, value); }
    bool temporaryValueFlag() const { return m_temporaryValueFlag.get(); }
    void temporaryValueFlag(bool value) { tellIfLive(m_temporaryValueFlag, value); }
    bool selectableRealValueState() const { return m_selectableRealValueState.get(); }
    /// On a change, fires a same-line check-box event.
    void selectableRealValueState(bool value);
    bool hasSelectableRealValue() const { return m_hasSelectableRealValue.get(); }
    bool defaultCheckedState() const { return m_defaultCheckedState; }
    /// Always notifies.
    void makeSelectableRealValue(bool has, bool defaultChecked);
    bool hasExpression() const { return m_hasExpression.get(); }
    void hasExpression(bool value) { tellIfLive(m_hasExpression, value); }
    Kr::ImageSetResource* customExpressionIcon() const { return m_customExpressionIcon.get(); }
    void customExpressionIcon(Kr::ImageSetResource* icon) { tellIfLive(m_customExpressionIcon, icon); }

    // --- Events -----------------------------------------------------------------------------

    void fireLockChangedEvent();
    void fireHoverStartEvent();
    void fireHoverEndEvent();
    /// Writes the focus line first while a transcript records.
    void activeFocusChanged(bool hasFocus);

    // --- Handles, recent values, remembered value -------------------------------------------

    bool getUseManipulator() const { return m_useManipulator; }
    void setUseManipulator(bool value) { m_useManipulator = value; }
    /// Sets the recent value the menu offers, when it differs.
    void updateMRU(const std::wstring& text);
    /// Empties the recent values stored under the input's key.
    void clearMRULastRememberValues();
    void populateMRUCommands(std::vector<Info*>& commands) override;
    void fireMRUCommandsPopulatedEvent(std::vector<Info*>& commands) { populateMRUCommands(commands); }
    void triggerMRUCommand(const std::wstring& commandId, const std::wstring& value) override;
    void fireMRUCommandsTriggeredEvent(const std::wstring& commandId, const std::wstring& value)
    {
        triggerMRUCommand(commandId, value);
    }
    bool restoreLastSetting() override;
    void preCommandEndNotification(bool committed) override;
    void fireCommandInputValueChangedEvent(CommandInputValueChangeEvent* event) override;

    // --- Presets, transcript, JSON ----------------------------------------------------------

    void savePresetValues(CommandPresetValueList& values) const override;
    void loadPresetValues(int schemaVersion, const CommandPresetValueList& values) override;
    /// "Commands.SetDouble key value (expression) (name)".
    std::wstring getTranscriptEntry();

    // --- Named parameters -------------------------------------------------------------------

    /// The input as a parameter value; re-evaluates the stored expression first.
    Kr::Parameters::ParameterValue<double> parameterValue();
    void parameterValue(const Kr::Parameters::ParameterValue<double>& value) { onParameterValueSet(value); }
    void parameterValue(const Kr::Parameters::ParameterValue<double>& value, double tolerance)
    {
        onParameterValueSet(value, tolerance);
    }
    /// Starts editing an existing parameter; does nothing without parameter naming.
    void parameterToBeEdited(const Kr::Parameters::ParameterValue<double>& value);
    /// Forgets the edited parameter and takes the given value.
    void replaceParameter(const Kr::Parameters::ParameterValue<double>& value);
    void clearParameterValueExpression();
    void prefixParameterNameToTooltip();
    void negate();
    void showExpression();

    // --- Completion -------------------------------------------------------------------------

    void updateAutoCompleteData();
    std::map<unsigned, std::shared_ptr<Kr::AutoCompleteItem>> getAutoCompleteData() const { return m_autoCompleteData; }

    // --- Notifications the dialog subscribes to ---------------------------------------------

    NotificationField<bool> longPressNotification;
    NotificationField<bool> spinNotification;
    NotificationField<bool> spinTextNotification;
    NotificationField<std::wstring> textNotification;
    NotificationField<std::vector<MRUData*>> mruItemsNotification;
    NotificationField<bool> autoCompleteNotification;
    const std::shared_ptr<Notification<std::wstring>>& textRealValueNotification() const
    {
        return m_textRealValue.notification();
    }
    const std::shared_ptr<Notification<std::wstring>>& mruValueNotification() const
    {
        return m_mruValue.notification();
    }
    const std::shared_ptr<Notification<bool>>& hasExpressionNotification() const
    {
        return m_hasExpression.notification();
    }
    const std::shared_ptr<Notification<bool>>& valueErrorFlagNotification() const
    {
        return m_valueErrorFlag.notification();
    }

    // --- Process-wide naming tables, kept by `RealValueSharedNames` ----------------------------

    static std::map<std::wstring, std::wstring>& transientExpressions();
    static std::map<const RealValueCommandInput*, std::wstring>& definedParameterNames();
    static std::map<const RealValueCommandInput*, std::wstring>& parameterRenames();
    /// Every input whose set belongs to a command, in the order they were made.
    static const std::list<RealValueCommandInput*>& liveInputs();

protected:
    RealValueCommandInput(CommandInputSet* set, std::uint8_t id, Info* info, Kr::Units::ComplexUnit* units,
                          bool useManipulator);
    ~RealValueCommandInput() override;

    /// Empties the expression text alone; the name's cached expression stays (a drag's beginning
    /// for most handle kinds; `clearParameterValueExpression` drops both).
    void clearValueString() { m_valueString.clear(); }

    /// What the beginning of a handle's drag drops: the expression text alone, or the whole
    /// parameter expression with it.
    enum class DragDrops { expressionText, parameterExpression };
    /// Follows the drag of a handle of KIND into the value: the beginning drops the expression and
    /// opens the change bracket, every move stores the quantity the handle shows the unforced way,
    /// the end closes the bracket. A handle of another kind is passed over. Answers whether the
    /// event was a change event.
    bool followDragOf(ManipulatorEvent* event, ValueHandleKind kind, DragDrops drops = DragDrops::expressionText);

    /// Re-evaluates the stored expression into the value; a failed evaluation stores nothing and
    /// marks the input invalid.
    void updateValue(bool force);
    bool checkPositiveIntegerValidity() const;
    /// Refuses an expression that references parameters when expressions are not allowed.
    bool validateExpression(const std::wstring& text, double& value) const;

    virtual void showEvaluatedValue(bool unused = false);
    virtual bool validForMRU(const std::wstring& text) const;
    virtual void updateTextValue();
    virtual void onParameterValueSet(const Kr::Parameters::ParameterValue<double>& value, double tolerance);
    virtual void onParameterValueSet(const Kr::Parameters::ParameterValue<double>& value);
    virtual std::wstring additionalValueText(double shownValue) const;
    virtual bool evaluateString(const std::wstring& text, double& value, bool& valueStringChanged);
    virtual void onTransientExpressionMap(std::map<std::wstring, std::wstring>& names);
    virtual void onCacheTransientExpression() const;
    virtual bool onCustomValidation(const std::wstring& expression, double& value);
    virtual bool validateRangeLimits(double value) const;

    void onChanged() override;
    void onValidate() override;
    void onValidityChanged() override;
    void onEnabled() override;
    void onDisabled() override;
    void onBegin() override;
    void onEnd() override;
    void onCreateTranscriptEntry(std::wstring& entry) override;
    void updateLastSetting() override;
    void onAppendToMRUMenu() override;

    void createManipulators(std::vector<Manipulator*>& manipulators) override;
    void onManipulatorEventSink(ManipulatorEvent* event) override;
    void onStoreValue(Kr::JSONNode& node) const override;
    void onSavePresetExpression(CommandPresetValueList& values,
                                const CommandExpressionTranslator* translator) const override;
    void onLoadPresetExpression(int schemaVersion, const CommandPresetValueList& values,
                                const CommandExpressionTranslator* translator) override;

private:
    /// The evaluator's call for the text, as this input reads it; runs nothing.
    RealValueExpression::Evaluation evaluationOf(const std::wstring& text);
    /// The evaluator's failure, or a check of the input's own refusing the text: drops the
    /// expression and the name the text defined. Always false.
    bool evaluationFailed(std::wstring reason, bool& valueStringChanged);
    std::wstring numberText(double shown) const;
    std::wstring unitText(double shown) const;
    bool isNamed() const;
    std::wstring shownTextWithoutSpin() const;
    bool updateExpression(const Kr::Parameters::ParameterValue<double>& value);
    void addValueToMRU();
    bool refersToParameters(const std::wstring& ownName, const std::wstring& text) const;
    /// The own copy of the validity, told on a change; a destroyed input tells nothing more.
    void validCopy(bool value);
    /// A notified field's setter: a destroyed input takes it as a no-op.
    template <class T, class V>
    void tellIfLive(NotifiedValue<T>& field, V&& value)
    {
        if (!destroyed())
            field.change(std::forward<V>(value));
    }

    bool m_useManipulator;
    std::wstring m_valueString;
    std::wstring m_lastValidValueString;
    bool m_updatingValue = false;
    std::wstring m_text;
    std::wstring m_evaluationError;
    RealValueUnit m_units;
    bool m_showExpressionByDefault = true;
    RealValueParameterName m_name;
    RealValueLimits m_limits;
    RealValueAnchoring m_anchoring;
    bool m_supportsBlank = false;
    bool m_supportsExpression = true;
    bool m_isBlank = false;
    bool m_positiveIntValuesOnly = false;
    bool m_makeUnitlessDimension = false;
    Kr::Units::UnitDisplaySettings m_unitDisplaySettings;
    bool m_isExpressionAllowed = true;
    Kr::MeasureMgr::EMeasureFilter m_measureFilter{2};
    Kr::MeasureMgr::EMeasureArcShowType m_measureArcShowType{1};
    bool m_alwaysShowDimensionLine = false;
    bool m_suppressDimensionLine = false;
    bool m_allowParameterNaming = true;
    bool m_currentlyShowingExpression = true;
    bool m_reportValidityChanges = false;
    bool m_allowDrivenParameter = true;
    bool m_calculatesDiameterValue = false;
    bool m_isConfigured = false;
    bool m_isConfigurable = true;
    bool m_defaultCheckedState = true;
    bool m_longPress = true;
    std::unique_ptr<Spin> m_spin;
    std::map<unsigned, std::shared_ptr<Kr::AutoCompleteItem>> m_autoCompleteData;

    NotifiedValue<bool> m_autolock;
    NotifiedValue<bool> m_locked;
    NotifiedValue<bool> m_canCopyToClipboard;
    NotifiedValue<bool> m_hasMRUCommands;
    NotifiedValue<bool> m_hasMenuParameters;
    NotifiedValue<std::wstring> m_mruValue;
    NotifiedValue<std::string> m_mruCategory;
    NotifiedValue<std::wstring> m_placeHolder;
    NotifiedValue<bool> m_validCopy;
    NotifiedValue<bool> m_valueErrorFlag;
    NotifiedValue<bool> m_temporaryValueFlag;
    NotifiedValue<bool> m_selectableRealValueState;
    NotifiedValue<bool> m_hasSelectableRealValue;
    NotifiedValue<std::wstring> m_textRealValue;
    NotifiedValue<bool> m_hasExpression;
    NotifiedValue<Kr::ImageSetResource*> m_customExpressionIcon;
};

} // namespace Kv
