#pragma once

#include "Common/Export.h"

#include "Foundation/Options/Option.h"
#include "Foundation/Options/OptionGroup.h"

namespace Kr {

/// The data model's settings: whether selections follow their entities through model changes
/// ("Resilient Selections", on by default). Machine-specific, kept in the machine-specific option
/// file of the bootstrap options folder, where the option's "Value" reads "1" or "0". Made and
/// loaded on the first `get`; saving is the option framework's business. The names and tooltips
/// shown for the group and its option are texts of the library's string table.
class KV_API DMOptionGroup : public OptionGroup {
public:
    static DMOptionGroup* get();

    bool resilientSelection() const { return m_resilientSelection.value(); }
    void resilientSelection(bool value) { m_resilientSelection.value(value); }
    Option<bool>& resilientSelectionOption() { return m_resilientSelection; }

protected:
    std::wstring onPersistFile(std::vector<std::wstring>& alternatives) override;

private:
    DMOptionGroup(std::string_view id, std::wstring name, std::wstring tooltip);
    ~DMOptionGroup() override;

    Option<bool> m_resilientSelection;
};

} // namespace Kr
