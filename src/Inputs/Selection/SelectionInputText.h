#pragma once

// The text that a selection input shows in its dialog field, and the hook that may rewrite it.

#include "Common/Export.h"
#include "Common/Notification.h"
#include "Foundation/Object.h"
#include "Model/Selections/SelectionSet.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Kv {

class ScNotifier;
class SelectionCommandInput;

/// How the selection text is built while the input holds selections.
enum ESelectionContextStyle : std::uint32_t {
    /// The count and the word "selected".
    SelectionContextCount = 1,
    /// One entry per kind of object: "1 Edge, 2 Faces".
    SelectionContextByType = 2,
    /// No selection context: the shown text is frozen.
    NoSelectionContext = 3,
};

/// A hook that may rewrite the selection text of an input. Neither owned nor deleted by the input.
class KV_API IChangeSelectionInputTextHandler {
    KR_INTERFACE_ROOT(Kv::IChangeSelectionInputTextHandler)

public:
    virtual ~IChangeSelectionInputTextHandler() = default;
    virtual void onUpdateSelectionCommandInputText(std::wstring& /*text*/, const SelectionCommandInput* /*input*/) {}
};

/// The text a selection input shows until it is configured otherwise: "Select", looked up once.
KV_API const std::wstring& defaultSelectionInputText();

/// The selection context of one input: its style, its optional rewriting hook, the text configured
/// for an empty input and the text shown, whose notification the dialog follows. Owned by the
/// input, which decides when the text is refreshed; the handler is not owned and may be null.
class KV_API SelectionInputText {
public:
    /// OWNER is the input the notifications speak for.
    explicit SelectionInputText(ScNotifier* owner);

    /// Stores the style and the handler and switches the context on, notifying.
    void enable(ESelectionContextStyle style, IChangeSelectionInputTextHandler* handler);
    /// Freezes the shown text and drops the handler, notifying that the context is off.
    void disable();
    ESelectionContextStyle style() const { return m_style; }
    bool frozen() const { return m_style == NoSelectionContext; }
    bool contextEnabled() const { return m_contextEnabled; }
    void contextEnabled(bool value) { m_contextEnabled.set(value); }

    void configured(const std::wstring& text) { m_configured = text; }

    /// The text for VALUE under the current style: the configured text while VALUE is empty.
    std::wstring build(const Kr::SelectionSet& value) const;
    /// Lets the handler rewrite TEXT, then shows it.
    void show(std::wstring text, const SelectionCommandInput* input);

    const std::wstring& shown() const { return m_shown; }
    /// Notifies only a text that differs from the shown one.
    void shown(const std::wstring& text) { m_shown.change(text); }

    const std::shared_ptr<Notification<std::wstring>>& shownNotification() const { return m_shown.notification(); }
    const std::shared_ptr<Notification<bool>>& contextEnabledNotification() const
    {
        return m_contextEnabled.notification();
    }

private:
    std::wstring textByType(const Kr::SelectionSet& value) const;

    ESelectionContextStyle m_style = SelectionContextCount;
    IChangeSelectionInputTextHandler* m_handler = nullptr;
    std::wstring m_configured;
    NotifiedValue<std::wstring> m_shown;
    NotifiedValue<bool> m_contextEnabled;
};

} // namespace Kv
