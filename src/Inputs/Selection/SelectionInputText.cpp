/*
 * Builds and publishes the line of text an input shows for its selections. build chooses the
 * wording from the stored style and the given value and changes nothing; show passes a finished
 * text through the optional handler and on to the notifying value. Neither looks at the frozen
 * state, so honouring it is up to the caller.
 */
#include "Inputs/Selection/SelectionInputText.h"

#include "Common/Info/LocalizedString.h"
#include "Model/Selections/Selection.h"

#include <map>

namespace Kv {

const std::wstring& defaultSelectionInputText()
{
    static const std::wstring text = localizedString("DefaultSelectionInputText", "Select");
    return text;
}

SelectionInputText::SelectionInputText(ScNotifier* owner)
    : m_configured(defaultSelectionInputText())
    , m_shown(defaultSelectionInputText(), owner)
    , m_contextEnabled(false, owner)
{
}

void SelectionInputText::enable(ESelectionContextStyle style, IChangeSelectionInputTextHandler* handler)
{
    // Style and handler are stored before the flag is set, so a listener told of the switch
    // already finds the new ones.
    m_style = style;
    m_handler = handler;
    m_contextEnabled.set(true);
}

void SelectionInputText::disable()
{
    m_style = NoSelectionContext;
    m_handler = nullptr;
    m_contextEnabled.set(false);
}

std::wstring SelectionInputText::build(const Kr::SelectionSet& value) const
{
    if (value.empty())
        return m_configured;
    switch (m_style) {
    case SelectionContextCount:
        return std::to_wstring(value.size()) + L" " + localizedString("SelectionInputSimpleStyleTail", "selected");
    case SelectionContextByType: return textByType(value);
    // Reached for a non-empty value under NoSelectionContext or an unknown style; the configured
    // text plays no part here.
    default: return defaultSelectionInputText();
    }
}

std::wstring SelectionInputText::textByType(const Kr::SelectionSet& value) const
{
    // A name seen once counts under its singular form; the second sighting moves it to the plural.
    std::map<std::wstring, std::size_t> counts;
    for (const auto& selection : value.selections()) {
        const auto* logical = dynamic_cast<const Kr::LogicalSelection*>(selection.get());
        if (!logical)
            continue;
        const std::wstring singular = logical->typeName();
        const std::wstring plural = logical->userNamePlural();
        // The plural is looked up first because the singular entry is gone after the second
        // sighting. Three faces run "Face" 1, "Faces" 2, "Faces" 3. A type whose two forms are the
        // same text also counts correctly, since this lookup finds its first entry.
        if (auto found = counts.find(plural); found != counts.end())
            ++found->second;
        else if (counts.erase(singular))
            counts[plural] = 2;
        else
            counts[singular] = 1;
    }
    std::wstring text;
    // The map yields the entries sorted by name, not in picking order; a value without logical
    // selections gives an empty text.
    for (const auto& [name, count] : counts) {
        if (!text.empty())
            text += L", ";
        text += std::to_wstring(count) + L" " + name;
    }
    return text;
}

void SelectionInputText::show(std::wstring text, const SelectionCommandInput* input)
{
    if (m_handler)
        m_handler->onUpdateSelectionCommandInputText(text, input);
    shown(text);
}

} // namespace Kv
