/*
 * Reports a broken configuration rule as an error on the caller's status, using an installed
 * checker, and answers whether an asset's document is read-only.
 */
#include "Model/Documents/EditServices.h"

#include "Foundation/Status.h"
#include "Model/Documents/Document.h"

namespace Kr {

IConfigRulesUtil& IConfigRulesUtil::get()
{
    static IConfigRulesUtil util;
    return util;
}

const std::string& IConfigRulesUtil::configurationRulesViolationCode() const
{
    static const std::string code = "CONFIGURATION_RULES_VIOLATION";
    return code;
}

void IConfigRulesUtil::checkConfigRules(const Asset* asset, Status& status) const
{
    if (!m_checker)
        return;
    const std::wstring broken = m_checker(asset);
    // The checker answers with one text, so a call adds at most one error.
    if (!broken.empty())
        status.addError(broken, configurationRulesViolationCode());
}

bool ComponentUtil::isObjectPathReadonly(const Asset* asset, const ObjectPath&)
{
    // The path plays no part; a null asset, or one without a document, counts as writable.
    return asset && asset->document() && asset->document()->isReadOnly();
}

} // namespace Kr
