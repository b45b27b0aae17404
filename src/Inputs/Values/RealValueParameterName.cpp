/*
 * Keeps one input's parameter name in step with the shared tables while its text is edited and
 * evaluated. `edit` sets the starting name; after an evaluation, `evaluated` or `evaluationFailed`
 * moves the user name and updates the input's entries. The owner's address is the key of the
 * defined names and renames, whereas uncommitted expressions are filed under the name itself.
 */
#include "Inputs/Values/RealValueParameterName.h"

#include "Inputs/Values/RealValueSharedNames.h"

namespace Kv {

RealValueParameterName::~RealValueParameterName()
{
    RealValueSharedNames::get().forget(&m_owner, m_user);
}

void RealValueParameterName::edit(const std::wstring& name)
{
    m_user = name;
    m_edited = name;
}

void RealValueParameterName::forget()
{
    // Must come before the names are cleared, since it finds the entry by the user name.
    dropExpression();
    m_edited.clear();
    m_user.clear();
}

std::wstring RealValueParameterName::defining(const std::wstring& expression) const
{
    return m_user + L" = " + expression;
}

std::wstring RealValueParameterName::withoutDefinition(std::wstring text) const
{
    // With the user name "d1" the prefix is "d1 = ": "d1 = 5 mm" becomes "5 mm", while "d1 = "
    // alone stays.
    const std::wstring prefix = defining({});
    if (text.size() > prefix.size() && text.compare(0, prefix.size(), prefix) == 0)
        text.erase(0, prefix.size());
    return text;
}

bool RealValueParameterName::cachesExpression() const
{
    return !m_user.empty() && !RealValueSharedNames::get().isDefinedAsNew(m_user);
}

void RealValueParameterName::cacheExpression(const std::wstring& expression) const
{
    if (!m_user.empty())
        RealValueSharedNames::get().transientExpressions()[m_user] = expression;
}

void RealValueParameterName::dropExpression() const
{
    if (!m_user.empty())
        RealValueSharedNames::get().transientExpressions().erase(m_user);
}

void RealValueParameterName::evaluationFailed()
{
    m_user = m_edited;
    RealValueSharedNames::get().definedParameterNames().erase(&m_owner);
}

bool RealValueParameterName::evaluated(const std::wstring& nameText)
{
    auto& names = RealValueSharedNames::get();
    auto& defined = names.definedParameterNames();
    if (defined.count(&m_owner) || !nameText.empty()) {
        if (nameText == m_edited) {
            if (!m_edited.empty())
                defined.erase(&m_owner);
        } else {
            defined[&m_owner] = nameText;
        }
        // Compares with the old user name, so it has to run before the assignment below.
        if (nameText != m_user)
            names.transientExpressions().erase(m_user);
        if (nameText != m_edited)
            names.transientExpressions().erase(m_edited);
        m_user = nameText;
    }
    if (m_edited.empty())
        return false;
    // When "d1" is edited and the text names it "w", "d1" is recorded and the answer is true; the
    // same text again changes nothing and gives false.
    if (!nameText.empty() && nameText != m_edited)
        return names.parameterRenames().emplace(&m_owner, m_edited).second;
    return names.parameterRenames().erase(&m_owner) > 0;
}

} // namespace Kv
