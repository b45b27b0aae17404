#pragma once

#include "Common/Export.h"

#include "Foundation/Options/Option.h"
#include "Foundation/Options/OptionGroup.h"

#include <string>
#include <vector>

namespace Kv {

/// The device-independent preferences of the base user interface: whether command inputs remember
/// the values last used, and whether the hidden debug environment is shown. The second option is
/// stored with the bootstrap options and only shown among this group's. Built and loaded on the
/// first `get`; the only instance.
class KV_API UIBaseOptionGroupDI : public Kr::OptionGroup {
public:
    static UIBaseOptionGroupDI* get();

    bool rememberLastSettings() const;
    void rememberLastSettings(bool value);

    /// True when the environment variable QUORVEL_BUILD is "DEBUG" in any case, whatever the
    /// stored option says; otherwise the option.
    bool displayDebugEnvironment() const;
    /// Switching it on is reported to analytics.
    void displayDebugEnvironment(bool value);

    /// The stored option behind `displayDebugEnvironment`.
    Kr::Option<bool>* showDebugEnvironmentOption() const { return m_showDebugEnvironment; }

protected:
    /// The global option file in the options folder; older places to read from are the UI option
    /// file in the options folder and the global option file in the old options folder.
    std::wstring onPersistFile(std::vector<std::wstring>& alternatives) override;

private:
    UIBaseOptionGroupDI();
    ~UIBaseOptionGroupDI() override;
    void createOptions();

    Kr::Option<bool>* m_rememberLastSetting = nullptr;
    Kr::Option<bool>* m_showDebugEnvironment = nullptr;
};

} // namespace Kv
