/*
 * Evaluates expression text against the parameter table of the asset being edited, and asks the
 * input's command for translations and proposed names. The command's part is optional: without its
 * interface, text stays unchanged and the proposed name is empty.
 */
#include "Inputs/Values/RealValueExpression.h"

#include "CommandFramework/Interactive/InteractiveCommandBase.h"
#include "Inputs/CommandExpressionTranslator.h"
#include "Inputs/CommandInputBase.h"
#include "Inputs/CommandInputSet.h"
#include "Sessions/ActiveAssetUtils.h"
#include "Units/Expression.h"
#include "Units/ParamExpressionUtil.h"
#include "Units/Parameter.h"
#include "Units/Tolerance.h"
#include "Units/UnitContext.h"

#include <cmath>

namespace Kv::RealValueExpression {

namespace {

IProvidesCommandExpressionsTranslator* translatorProvider(const CommandInputBase& input)
{
    // An input outside any set has no command to ask, so the set is tested before it is followed.
    InteractiveCommandBase* command = input.commandInputSet() ? input.commandInputSet()->command() : nullptr;
    return Kr::queryInterface<IProvidesCommandExpressionsTranslator>(command);
}

} // namespace

const Kr::Parameters::ParameterTable* editingTable()
{
    return Kr::Parameters::ParameterTable::find(ActiveAssetUtils::editingAsset());
}

std::shared_ptr<CommandExpressionTranslator> commandTranslator(const CommandInputBase& input)
{
    auto* provider = translatorProvider(input);
    return provider ? provider->expressionTranslator() : nullptr;
}

std::wstring translate(const CommandInputBase& input, const std::wstring& text, bool toInternal)
{
    if (text.empty())
        return text;
    const std::shared_ptr<CommandExpressionTranslator> translator = commandTranslator(input);
    if (!translator)
        return text;
    std::wstring translated = translator->translate(text, toInternal, true);
    // An empty translation counts as none, so a text that was not empty never comes back empty.
    return translated.empty() ? text : translated;
}

std::wstring proposedName(CommandInputBase& input)
{
    auto* provider = translatorProvider(input);
    return provider ? provider->commandInputParameterUserName(&input) : std::wstring();
}

bool refersToParameters(const Kr::Units::ComplexUnit* units, const std::wstring& ownName, const std::wstring& text)
{
    return Kr::ParamExpressionUtil::hasRefParameters(editingTable(), units, ownName, text);
}

bool isWhole(double value, const std::wstring& expression)
{
    // The value 2.5 leaves 0.5 above its floor and fails. The value 3 leaves 0, but a lone number
    // written "3.0" is still refused for its point; the value alone does not decide.
    return Kr::Utility::essentiallyZero(value - std::floor(value))
        && !(Kr::ParamExpressionUtil::hasSingleNumericToken(expression) && expression.find(L'.') != std::wstring::npos);
}

bool Evaluation::run(double& value)
{
    // The table is looked up at each run, so a prepared evaluation uses the asset being edited at
    // that moment.
    return Kr::ParamExpressionUtil::evaluateExpressionString(
        expression, editingTable(), proposedName, editedName, Kr::Units::UnitContext(units),
        Kr::Expressions::Interface::latestVersion(), allowNaming, allowDrivenParameter, value, valueText, nameText,
        nameMap, definedNames, supportsExpression, &error);
}

} // namespace Kv::RealValueExpression
