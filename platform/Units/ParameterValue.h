#pragma once

#include <string>
#include <utility>

namespace Kr::Parameters {

/// A number together with the expression it came from and the name of the parameter it belongs
/// to, as inputs, handles and records exchange them. A plain value: an empty expression means the
/// number was set directly. Numbers are in internal units (centimetres, radians).
template <class T>
class ParameterValue {
public:
    ParameterValue() = default;
    ParameterValue(T value)
        : m_value(value)
    {
    }
    ParameterValue(T value, std::wstring expression, std::wstring name)
        : m_value(value)
        , m_expression(std::move(expression))
        , m_name(std::move(name))
    {
    }

    T value() const { return m_value; }
    void setValue(T value) { m_value = value; }
    const std::wstring& expression() const { return m_expression; }
    void setExpression(std::wstring expression) { m_expression = std::move(expression); }
    void clearExpression() { m_expression.clear(); }
    bool hasExpression() const { return !m_expression.empty(); }
    const std::wstring& name() const { return m_name; }
    bool isConfigured() const { return m_configured; }
    void setIsConfigured(bool value) { m_configured = value; }

    /// Same number and same expression; the name and the configured flag do not count.
    bool isIdentical(const ParameterValue& other) const
    {
        return m_value == other.m_value && m_expression == other.m_expression;
    }

    friend bool operator==(const ParameterValue&, const ParameterValue&) = default;

private:
    T m_value{};
    std::wstring m_expression;
    std::wstring m_name;
    bool m_configured = false;
};

struct ParameterUtil {
    /// The count as a double parameter value with the same texts and flag.
    static ParameterValue<double> toParameterDoubleValue(const ParameterValue<int>& value)
    {
        ParameterValue<double> result(static_cast<double>(value.value()), value.expression(), value.name());
        result.setIsConfigured(value.isConfigured());
        return result;
    }
};

} // namespace Kr::Parameters
