#include "Units/VariableContext.h"

#include "Units/Parameter.h"
#include "Units/Tokenizer.h"

#include <algorithm>

namespace Kr::Parameters {

std::wstring stripNamePrefix(const std::wstring& text, std::wstring* name)
{
    if (name)
        name->clear();
    size_t errorAt = 0;
    const auto tokens = Expressions::lex(text, errorAt);
    if (tokens.size() < 2 || tokens[0].type != Expressions::Token::eName
        || tokens[1].type != Expressions::Token::eEquals)
        return text;
    if (name)
        *name = std::wstring(tokens[0].text);
    const size_t rest = text.find_first_not_of(L" \t\r\n\u00a0", tokens[1].start + 1);
    return rest == std::wstring::npos ? std::wstring() : text.substr(rest);
}

VariableContext::VariableContext(const ParameterTable* table)
    : m_table(table)
{
}

void VariableContext::addOverride(const std::wstring& name, const std::wstring& expression,
                                  const Units::ComplexUnit* units)
{
    Override entry{expression, std::nullopt};
    if (units)
        entry.units = *units;
    m_overrides[name] = std::move(entry);
}

bool VariableContext::knows(const std::wstring& name) const
{
    return m_overrides.count(name) || (m_table && m_table->parameter(name));
}

void VariableContext::beginEvaluation()
{
    m_values.clear();
    m_inProgress.clear();
}

VariableContext::Lookup VariableContext::resolve(const std::wstring& name, const Units::UnitContext& referringUnits,
                                                 Expressions::Value& value, std::wstring& error)
{
    const bool defining = std::find(m_definingNames.begin(), m_definingNames.end(), name) != m_definingNames.end();
    if (defining || std::find(m_inProgress.begin(), m_inProgress.end(), name) != m_inProgress.end()) {
        error = L"Circular reference:";
        if (defining && m_inProgress.empty())
            error += L" " + name + L" ->";
        for (const auto& link : m_inProgress)
            error += L" " + link + L" ->";
        error += L" " + name;
        return Lookup::Failed;
    }
    if (auto known = m_values.find(name); known != m_values.end()) {
        value = known->second;
        return Lookup::Found;
    }
    const auto entry = m_overrides.find(name);
    const Override* override = entry == m_overrides.end() ? nullptr : &entry->second;
    const Parameter* parameter = m_table ? m_table->parameter(name) : nullptr;
    if (!override && !parameter)
        return Lookup::Unknown;
    if (parameter && !override && parameter->isDriven() && !m_allowDriven) {
        error = L"The parameter \"" + name + L"\" is driven by the model and cannot be referred to here";
        return Lookup::Failed;
    }
    if (static_cast<int>(m_inProgress.size()) >= kMaxChain) {
        error = L"Parameters refer to each other too deeply";
        return Lookup::Failed;
    }

    const std::wstring expression = override ? stripNamePrefix(override->expression) : parameter->expression();
    Units::UnitContext units = referringUnits;
    if (override && override->units)
        units = Units::UnitContext(*override->units);
    else if (parameter)
        units = Units::UnitContext(parameter->units());

    m_inProgress.push_back(name);
    std::wstring inner;
    const bool ok = Expressions::Interface::evaluateText(expression, units, this, value, inner);
    m_inProgress.pop_back();
    if (!ok) {
        // A cycle tells its own path; other failures name the parameter that broke.
        error = inner.starts_with(L"Circular reference") ? inner : name + L": " + inner;
        return Lookup::Failed;
    }
    m_values[name] = value;
    return Lookup::Found;
}

} // namespace Kr::Parameters
