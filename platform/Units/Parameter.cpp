/*
 * Keeps named expressions in creation order and lets an addition or edit stand only if the whole
 * table still evaluates. Both apply the change first, run allEvaluate, which resolves each
 * parameter by name through a VariableContext, and roll back on failure. Removal looks for
 * references in the parsed expressions instead. The completion list is built on demand and shared
 * until a successful change drops it.
 */
#include "Units/Parameter.h"

#include "Model/Documents/Document.h"

#include "Units/Expression.h"
#include "Units/Tokenizer.h"
#include "Units/UnitContext.h"
#include "Units/VariableContext.h"

#include <algorithm>

namespace Kr::Parameters {

Parameter::Parameter(std::wstring name, std::wstring expression, Units::ComplexUnit units, bool driven)
    : m_name(std::move(name))
    , m_expression(std::move(expression))
    , m_units(units)
    , m_driven(driven)
{
}

ParameterTable* ParameterTable::find(const Asset* asset)
{
    return asset ? &asset->parameterTable() : nullptr;
}

bool ParameterTable::isValidName(const std::wstring& name)
{
    size_t errorAt = 0;
    // Blanks are kept as tokens so that "a " gives two tokens and is refused; left out, they would
    // vanish and the name would pass with its blank.
    const auto tokens = Expressions::lex(name, errorAt, true);
    // A function's name alone reads as a name, but the parameter could never be called by it.
    return errorAt == std::wstring::npos && tokens.size() == 1 && tokens[0].type == Expressions::Token::eName
        && !Expressions::isFunctionName(name);
}

// An exact, case-sensitive search. The pointer stays valid while other parameters come and go,
// because the table holds each one in its own allocation.
Parameter* ParameterTable::parameter(const std::wstring& name) const
{
    for (const auto& p : m_parameters) {
        if (p->m_name == name)
            return p.get();
    }
    return nullptr;
}

std::vector<Parameter*> ParameterTable::parameters() const
{
    std::vector<Parameter*> list;
    list.reserve(m_parameters.size());
    for (const auto& p : m_parameters)
        list.push_back(p.get());
    return list;
}

bool ParameterTable::value(const std::wstring& name, double& result, std::wstring* error) const
{
    const Parameter* p = parameter(name);
    if (!p) {
        if (error)
            *error = L"Unknown name \"" + name + L"\"";
        return false;
    }
    VariableContext variables(this);
    Expressions::Value value;
    std::wstring message;
    // Resolving the name itself, rather than its text, reports a cycle back to it.
    if (variables.resolve(name, Units::UnitContext(p->units()), value, message) != VariableContext::Lookup::Found
        || value.isText) {
        if (error)
            *error = message.empty() ? L"The parameter \"" + name + L"\" holds a text" : message;
        return false;
    }
    // Written on success alone, so a caller's variable keeps its old content on failure.
    result = value.number;
    return true;
}

// Checks every parameter, not just the changed one, because a change can break those that depend
// on it: with b = "a * 3", setting a to "b" closes a cycle. The error may therefore name another
// parameter than the one edited.
bool ParameterTable::allEvaluate(std::wstring* error) const
{
    double ignored = 0;
    for (const auto& p : m_parameters) {
        if (!value(p->m_name, ignored, error))
            return false;
    }
    return true;
}

Parameter* ParameterTable::add(const std::wstring& name, const std::wstring& expression,
                               const Units::ComplexUnit& units, std::wstring* error, bool driven)
{
    if (!isValidName(name)) {
        if (error)
            *error = L"\"" + name + L"\" is not a valid parameter name";
        return nullptr;
    }
    if (isNameTaken(name)) {
        if (error)
            *error = L"The name \"" + name + L"\" is already taken";
        return nullptr;
    }
    // Added before the check because evaluation looks the name up in the table. The new entry is
    // the last, so pop_back undoes exactly this step.
    m_parameters.push_back(std::make_unique<Parameter>(name, expression, units, driven));
    if (!allEvaluate(error)) {
        m_parameters.pop_back();
        return nullptr;
    }
    m_completions.reset();
    return m_parameters.back().get();
}

bool ParameterTable::setExpression(const std::wstring& name, const std::wstring& expression, std::wstring* error)
{
    Parameter* p = parameter(name);
    if (!p) {
        if (error)
            *error = L"Unknown name \"" + name + L"\"";
        return false;
    }
    std::wstring previous = std::exchange(p->m_expression, expression);
    if (!allEvaluate(error)) {
        p->m_expression = std::move(previous);
        return false;
    }
    // The item still shows the old expression. Other parameters keep theirs, and a refused change
    // never gets here, so it leaves every item's identity as it was.
    p->m_completion.reset();
    m_completions.reset();
    return true;
}

// Compares whole names from the parsed expression, so "a" is not found in "area". An expression
// that does not parse counts as referring to nothing.
bool ParameterTable::isReferenced(const std::wstring& name) const
{
    for (const auto& p : m_parameters) {
        if (p->m_name == name)
            continue;
        Expressions::ParseResult parsed;
        auto node = Expressions::Interface::parse(p->m_expression, Units::UnitContext(), parsed);
        if (!node)
            continue;
        const auto names = node->referencedNames();
        if (std::find(names.begin(), names.end(), name) != names.end())
            return true;
    }
    return false;
}

bool ParameterTable::remove(const std::wstring& name, bool force)
{
    const auto it =
        std::find_if(m_parameters.begin(), m_parameters.end(), [&](const auto& p) { return p->m_name == name; });
    // Nothing is evaluated here. After a forced removal, expressions that still name the parameter
    // fail, and allEvaluate then refuses later changes until one makes the whole table evaluate
    // again.
    if (it == m_parameters.end() || (!force && isReferenced(name)))
        return false;
    m_parameters.erase(it);
    m_completions.reset();
    return true;
}

std::shared_ptr<AutoCompleteData> ParameterTable::getAutoCompleteDataForHandler() const
{
    if (m_parameters.empty())
        return nullptr;
    if (!m_completions) {
        auto data = std::make_shared<AutoCompleteData>();
        unsigned key = 0;
        for (const auto& p : m_parameters) {
            if (!p->m_completion)
                p->m_completion = std::make_shared<AutoCompleteItem>(AutoCompleteItem{p->m_name, p->m_expression});
            data->items.emplace(key++, p->m_completion);
        }
        // A changed table gets a new list object instead of an edit in place, so a caller that
        // still holds the earlier list sees it unchanged.
        m_completions = std::move(data);
    }
    return m_completions;
}

} // namespace Kr::Parameters
