#pragma once

#include "Common/Export.h"
#include "Common/Notification.h"
#include "Common/StateChangeNotifyUtil.h"

#include <memory>

namespace Kv {

class SelectionCommandInput;

/// The user interface's handle on one selection input: whether the input's selections are shown
/// adorned. The input is not owned and must outlive this object.
class KV_API SelectionMgrUIData : public ScNotifier {
public:
    /// With its companions made.
    static std::unique_ptr<SelectionMgrUIData> make(SelectionCommandInput* input);
    ~SelectionMgrUIData() override;

    SelectionCommandInput* selectionCommandInput() const { return m_input; }
    bool selectionAdornment() const { return m_selectionAdornment.get(); }
    const std::shared_ptr<Notification<bool>>& selectionAdornmentNotification() const
    {
        return m_selectionAdornment.notification();
    }
    /// Stores the value and notifies the subscribers, changed or not.
    void changeSelectionAdornment(bool adorned) { m_selectionAdornment.set(adorned); }

private:
    explicit SelectionMgrUIData(SelectionCommandInput* input);

    SelectionCommandInput* m_input;
    NotifiedValue<bool> m_selectionAdornment;
};

using CompanionClassFactoryForSelectionMgrUIData = CompanionClassFactoryFor<SelectionMgrUIData>;

/// A scope during which selections are being replaced by equivalent ones; scopes nest. Client
/// libraries bracket such replacements so that listeners can tell them from real changes.
class KV_API SelectionsEquivalenceReplacement {
public:
    SelectionsEquivalenceReplacement();
    ~SelectionsEquivalenceReplacement();
    SelectionsEquivalenceReplacement(const SelectionsEquivalenceReplacement&) = delete;
    SelectionsEquivalenceReplacement& operator=(const SelectionsEquivalenceReplacement&) = delete;

    /// True while at least one scope lives.
    static bool equivalentSelectionsReplacement();
};

} // namespace Kv
