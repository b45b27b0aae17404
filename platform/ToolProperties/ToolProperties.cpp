/*
 * Passes on changes of tool properties and keeps a set's lookup by id. An edit method changes its
 * own copy of the value, writeBack hands that copy to the property, and the property stores it and
 * calls its binding if it differs. Enabled state and tooltips go straight to their callbacks and
 * are stored nowhere, so a callback bound later does not learn them.
 */
#include "ToolProperties/ToolProperties.h"

namespace Kr {

IToolProperty::IToolProperty(std::wstring id, std::wstring label)
    : m_id(std::move(id))
    , m_label(std::move(label))
{
}

IToolProperty::~IToolProperty() = default;

void IToolProperty::tab(const std::wstring& key, const std::wstring& label)
{
    m_tabKey = key;
    m_tabLabel = label;
}

void IToolProperty::setEnabled(bool enabled, const std::wstring& tooltip, const std::wstring& description)
{
    if (m_enabledCallback) {
        // The copy keeps the callable alive while it runs, even if it unbinds or replaces itself.
        const EnabledCallback callback = m_enabledCallback;
        callback(enabled, m_id, tooltip, description);
    }
}

void IToolProperty::setTooltip(const std::wstring& tooltip, const std::wstring& description)
{
    if (m_tooltipCallback) {
        const TooltipCallback callback = m_tooltipCallback;
        callback(m_id, tooltip, description);
    }
}

namespace {
// The property still holds the old value here, and comparing the two is how it notices the change.
// With a null property only the caller's copy changes.
template <class T>
void writeBack(const T& copy, ToolProperty<T>* property)
{
    if (property)
        property->value(copy);
}
} // namespace

void ActionProperty::invokeAction(const std::wstring& actionId, ToolProperty<ActionProperty>* property)
{
    // Invoking the same action twice leaves the value equal, so the binding stays silent until a
    // reset has cleared the id.
    invokedActionId = actionId;
    writeBack(*this, property);
}

void ActionProperty::resetInvokedAction(ToolProperty<ActionProperty>* property)
{
    invokedActionId.clear();
    writeBack(*this, property);
}

void OptionsProperty::selectOption(const std::wstring& optionId, ToolProperty<OptionsProperty>* property)
{
    selectedOptionId = optionId;
    writeBack(*this, property);
}

void TabsProperty::selectTab(const std::wstring& tabId, ToolProperty<TabsProperty>* property)
{
    currentTabId = tabId;
    writeBack(*this, property);
}

void StringProperty::setString(const std::wstring& value, ToolProperty<StringProperty>* property)
{
    text = value;
    writeBack(*this, property);
}

ToolPropertySet::ToolPropertySet(std::wstring name, std::string id)
    : m_name(std::move(name))
    , m_id(std::move(id))
{
}

ToolPropertySet::~ToolPropertySet() = default;

bool ToolPropertySet::adopt(std::unique_ptr<IToolProperty> property)
{
    if (!property || m_byId.count(property->id()))
        return false;
    // The raw pointer is taken before the move below empties the unique_ptr. It stays valid when
    // the vector grows, since only the owners move.
    m_byId.emplace(property->id(), property.get());
    m_properties.push_back(std::move(property));
    return true;
}

void ToolPropertySet::setContextRows(std::vector<Row> rows)
{
    // Rows only point to properties. The event fires even when the new rows equal the old ones.
    m_contextRows = std::move(rows);
    fireContentChanged();
}

IToolProperty* ToolPropertySet::getToolProperty(const std::wstring& id) const
{
    const auto found = m_byId.find(id);
    return found == m_byId.end() ? nullptr : found->second;
}

IToolProperty::PropertyType ToolPropertySet::getToolPropertyType(const std::wstring& id) const
{
    const auto* property = getToolProperty(id);
    return property ? property->type() : IToolProperty::eNone;
}

std::wstring ToolPropertySet::groupDisplayName(const std::wstring& groupName) const
{
    const auto found = m_groupNames.find(groupName);
    return found == m_groupNames.end() ? groupName : found->second;
}

void ToolPropertySet::groupDisplayName(const std::wstring& groupName, const std::wstring& displayName)
{
    m_groupNames[groupName] = displayName;
}

void ToolPropertySet::clearBindings(const std::wstring& id) const
{
    if (const auto* property = getToolProperty(id))
        property->clearBindings();
}

void ToolPropertySet::fireContentChanged() const
{
    if (m_changeCallback) {
        const auto callback = m_changeCallback;
        callback();
    }
}

} // namespace Kr
