#pragma once

#include "Common/Export.h"

#include <string>

namespace Kv {

class RealValueCommandInput;

/// The parameter name of one real-value input and its entries in the shared names. `user` is the
/// name the input's text defines or edits now; `edited` the name the model parameter had when the
/// input began to edit it. Either may be empty. Owned by the input, which it observes only for its
/// identity in the shared tables; it takes the input's entries out of them when it goes.
class KV_API RealValueParameterName {
public:
    explicit RealValueParameterName(RealValueCommandInput& owner)
        : m_owner(owner)
    {
    }
    ~RealValueParameterName();
    RealValueParameterName(const RealValueParameterName&) = delete;
    RealValueParameterName& operator=(const RealValueParameterName&) = delete;

    const std::wstring& user() const { return m_user; }
    void user(std::wstring name) { m_user = std::move(name); }
    const std::wstring& edited() const { return m_edited; }
    /// The name the input's parameter value carries: the user name, else the edited one.
    const std::wstring& current() const { return m_user.empty() ? m_edited : m_user; }
    /// The user name is that of the edited parameter itself, not a new one: texts show no "name =".
    bool isEditedOwn() const { return !m_edited.empty() && m_edited == m_user; }

    /// Begins editing the model parameter of that name.
    void edit(const std::wstring& name);
    /// Drops both names and the uncommitted expression of the user name.
    void forget();

    /// "name = expression" with the user name.
    std::wstring defining(const std::wstring& expression) const;
    /// The text without a leading "name = " of the user name, when the text is longer than that.
    std::wstring withoutDefinition(std::wstring text) const;

    /// Whether the user name is one whose uncommitted expression is kept: set, and defined as new
    /// by no input.
    bool cachesExpression() const;
    /// Keeps the expression as the uncommitted one of the user name; nothing without a name.
    void cacheExpression(const std::wstring& expression) const;
    /// Drops the uncommitted expression of the user name.
    void dropExpression() const;

    /// A text failed to evaluate: the name falls back to the edited one, and the input defines none.
    void evaluationFailed();
    /// Takes the name text an evaluation gave (empty for none) as the user name, and records it as
    /// defined, or as the new name of the edited parameter. Answers whether the renames changed,
    /// which calls for re-validating the other inputs.
    bool evaluated(const std::wstring& nameText);

private:
    RealValueCommandInput& m_owner;
    std::wstring m_user;
    std::wstring m_edited;
};

} // namespace Kv
