#pragma once

#include "Foundation/Export.h"
#include "Units/Expression.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Kr::Parameters {

class ParameterTable;

/// How expressions find the values of names during one evaluation: first the overrides, then the
/// parameter table (which may be null). Each name is evaluated at most once per evaluation and its
/// value reused; a name met again while its own value is being worked out is a cycle. Not thread-safe.
class KR_PLATFORM_API VariableContext {
public:
    /// Longer chains of names referring to names are refused.
    static constexpr int kMaxChain = 24;

    enum class Lookup { Unknown, Found, Failed };

    explicit VariableContext(const ParameterTable* table = nullptr);

    const ParameterTable* table() const { return m_table; }

    /// The name reads `expression` (which may itself read "name = expression") instead of the
    /// table's. Its bare numbers are in `units`, else the table parameter's units, else those of the
    /// expression that refers to it.
    void addOverride(const std::wstring& name, const std::wstring& expression,
                     const Units::ComplexUnit* units = nullptr);

    /// Whether the table's driven parameters may be referred to.
    void allowDrivenParameters(bool allow) { m_allowDriven = allow; }
    /// A name that the expression being evaluated defines or replaces: referring to it is a cycle.
    void addDefiningName(const std::wstring& name)
    {
        if (!name.empty())
            m_definingNames.push_back(name);
    }

    /// Whether the name is an override or a parameter of the table.
    bool knows(const std::wstring& name) const;

    /// The value of `name`: Unknown when nothing defines it, Failed with `error` when its expression
    /// does not evaluate or refers back to itself.
    Lookup resolve(const std::wstring& name, const Units::UnitContext& referringUnits, Expressions::Value& value,
                   std::wstring& error);

    /// Forgets the values of the last evaluation; every top-level evaluation starts with it.
    void beginEvaluation();
    /// True while a name's value is being worked out.
    bool evaluating() const { return !m_inProgress.empty(); }

private:
    struct Override {
        std::wstring expression;
        std::optional<Units::ComplexUnit> units;
    };

    std::map<std::wstring, Override> m_overrides;
    const ParameterTable* m_table;
    std::map<std::wstring, Expressions::Value> m_values;
    std::vector<std::wstring> m_inProgress;
    std::vector<std::wstring> m_definingNames;
    bool m_allowDriven = true;
};

/// `text` without a leading "name =" of any name; `name` receives the name (empty for none).
KR_PLATFORM_API std::wstring stripNamePrefix(const std::wstring& text, std::wstring* name = nullptr);

} // namespace Kr::Parameters
