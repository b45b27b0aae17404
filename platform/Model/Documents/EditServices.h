#pragma once

#include "Foundation/Export.h"

#include <functional>
#include <string>

namespace Kr {

class Asset;
class Document;
class ObjectPath;
class Status;

/// The configuration rules that a design must keep after a real change.
class KR_PLATFORM_API IConfigRulesUtil {
public:
    static IConfigRulesUtil& get();
    /// The status code of a violation.
    const std::string& configurationRulesViolationCode() const;
    /// Whether rules apply now; they apply once a checker is set.
    bool configRulesApply() const { return static_cast<bool>(m_checker); }
    /// Adds an error with the violation code for each rule the asset's design breaks.
    void checkConfigRules(const Asset* asset, Status& status) const;
    /// The rules, as a function that answers the broken rule's text, or empty when all hold.
    void checker(std::function<std::wstring(const Asset*)> checker) { m_checker = std::move(checker); }

private:
    std::function<std::wstring(const Asset*)> m_checker;
};

class KR_PLATFORM_API ComponentUtil {
public:
    /// A path into a read-only document cannot be changed through the asset.
    static bool isObjectPathReadonly(const Asset* asset, const ObjectPath& path);
};

} // namespace Kr
