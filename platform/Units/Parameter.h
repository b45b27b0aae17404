#pragma once

#include "Foundation/Export.h"
#include "Units/Unit.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Kr {

class Asset;

/// One completion offered while an expression is typed: a parameter's name and what it reads.
struct KR_PLATFORM_API AutoCompleteItem {
    std::wstring name;
    std::wstring description;
};

/// The completions of a parameter table, keyed by position. An item object stays the same while
/// its parameter is unchanged, so that callers can tell whether anything changed by identity.
struct KR_PLATFORM_API AutoCompleteData {
    std::map<unsigned, std::shared_ptr<AutoCompleteItem>> items;
};

} // namespace Kr

namespace Kr::Parameters {

/// A named model parameter: an expression with the units its bare numbers are read in. Driven
/// parameters are set by the model, not by the user. Owned by its table.
class KR_PLATFORM_API Parameter {
public:
    Parameter(std::wstring name, std::wstring expression, Units::ComplexUnit units, bool driven);

    const std::wstring& name() const { return m_name; }
    const std::wstring& expression() const { return m_expression; }
    const Units::ComplexUnit& units() const { return m_units; }
    bool isDriven() const { return m_driven; }
    const std::wstring& comment() const { return m_comment; }
    void comment(const std::wstring& text) { m_comment = text; }

    /// Marks a parameter whose name an open dialog is changing.
    bool isParameterRenamed() const { return m_renamed; }
    void setIsParameterRenamed(bool value) { m_renamed = value; }

private:
    friend class ParameterTable;

    std::wstring m_name;
    std::wstring m_expression;
    Units::ComplexUnit m_units;
    bool m_driven;
    bool m_renamed = false;
    std::wstring m_comment;
    std::shared_ptr<AutoCompleteItem> m_completion;
};

/// The parameters of a design, in creation order, with unique names. Every change is checked: a
/// parameter whose expression does not evaluate, refers to itself through other parameters or has
/// another dimension than its units is refused and the table stays as it was. Not copyable; used
/// on the user-interface thread.
class KR_PLATFORM_API ParameterTable {
public:
    ParameterTable() = default;
    ParameterTable(const ParameterTable&) = delete;
    ParameterTable& operator=(const ParameterTable&) = delete;

    /// The parameter table of the asset, or null without an asset.
    static ParameterTable* find(const Asset* asset);

    /// A name that an expression reads as a parameter: letters, digits and "_", not starting with a
    /// digit, and not a unit, function or constant.
    static bool isValidName(const std::wstring& name);

    /// The new parameter, or null with `error` set for an invalid or taken name or an expression
    /// that does not evaluate.
    Parameter* add(const std::wstring& name, const std::wstring& expression, const Units::ComplexUnit& units,
                   std::wstring* error = nullptr, bool driven = false);
    /// False, with `error` set, when the parameter is missing or the new expression does not evaluate.
    bool setExpression(const std::wstring& name, const std::wstring& expression, std::wstring* error = nullptr);
    /// False when the parameter is missing, or others refer to it and it is not `force`d.
    bool remove(const std::wstring& name, bool force = false);

    /// The parameter named exactly `name`, or null.
    Parameter* parameter(const std::wstring& name) const;
    bool isNameTaken(const std::wstring& name) const { return parameter(name) != nullptr; }
    std::vector<Parameter*> parameters() const;
    size_t size() const { return m_parameters.size(); }

    /// The parameter's value in internal units; false with `error` when it does not evaluate.
    bool value(const std::wstring& name, double& value, std::wstring* error = nullptr) const;
    /// Whether any other parameter's expression refers to `name`.
    bool isReferenced(const std::wstring& name) const;

    /// The completion data of the table, or null when the table is empty.
    std::shared_ptr<AutoCompleteData> getAutoCompleteDataForHandler() const;

private:
    /// Every parameter still evaluates; false with the first failure.
    bool allEvaluate(std::wstring* error) const;

    std::vector<std::unique_ptr<Parameter>> m_parameters;
    mutable std::shared_ptr<AutoCompleteData> m_completions;
};

} // namespace Kr::Parameters
