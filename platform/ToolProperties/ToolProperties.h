#pragma once

// Tool properties: typed values that a tool shows in a panel, arranged in rows of a set. A
// property calls the one callback bound to it when its value really changes; its enabled state
// and tooltip are announced to callbacks of their own.

#include "Foundation/Export.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Kr {

class ImageSetResource;
template <class T>
class ToolProperty;

/// One property. The set that holds it owns it.
class KR_PLATFORM_API IToolProperty {
public:
    enum PropertyType : int {
        eNone = -1,
        eAction = 0,
        eBool = 1,
        eDouble = 2,
        eFloat = 3,
        eInt = 4,
        eOptions = 5,
        eTabs = 6,
        eTable = 7,
        eString = 8,
    };
    static constexpr std::uint16_t noSection = 0xFFFF;

    using EnabledCallback = std::function<void(bool enabled, const std::wstring& id, const std::wstring& tooltip,
                                               const std::wstring& description)>;
    using TooltipCallback =
        std::function<void(const std::wstring& id, const std::wstring& tooltip, const std::wstring& description)>;

    IToolProperty(const IToolProperty&) = delete;
    IToolProperty& operator=(const IToolProperty&) = delete;
    virtual ~IToolProperty();

    virtual PropertyType type() const = 0;

    const std::wstring& id() const { return m_id; }
    const std::wstring& label() const { return m_label; }
    const std::wstring& groupName() const { return m_groupName; }
    void groupName(const std::wstring& value) { m_groupName = value; }
    std::uint16_t sectionNumber() const { return m_section; }
    void sectionNumber(std::uint16_t value) { m_section = value; }
    const std::wstring& tabKey() const { return m_tabKey; }
    const std::wstring& tabLabel() const { return m_tabLabel; }
    void tab(const std::wstring& key, const std::wstring& label);
    /// Meaningful for bool properties: their check box starts disabled.
    bool disabled() const { return m_disabled; }
    void disabled(bool value) { m_disabled = value; }
    bool readOnly() const { return m_readOnly; }
    void readOnly(bool value) { m_readOnly = value; }

    /// Binding again replaces; an empty callback unbinds.
    void bindPropertyEnabledEvent(EnabledCallback callback) const { m_enabledCallback = std::move(callback); }
    void unbindPropertyEnabledEvent() const { m_enabledCallback = nullptr; }
    void bindTooltipChangedEvent(TooltipCallback callback) const { m_tooltipCallback = std::move(callback); }
    void unbindTooltipChangedEvent() const { m_tooltipCallback = nullptr; }
    bool hasEnabledBinding() const { return static_cast<bool>(m_enabledCallback); }
    bool hasTooltipBinding() const { return static_cast<bool>(m_tooltipCallback); }

    /// Tells the bound callback, if any.
    void setEnabled(bool enabled, const std::wstring& tooltip, const std::wstring& description);
    void setTooltip(const std::wstring& tooltip, const std::wstring& description);

    /// Drops the value binding.
    virtual void clearBindings() const = 0;
    virtual bool hasValueBinding() const = 0;

protected:
    IToolProperty(std::wstring id, std::wstring label);

private:
    std::wstring m_id;
    std::wstring m_label;
    std::wstring m_groupName;
    std::uint16_t m_section = noSection;
    std::wstring m_tabKey;
    std::wstring m_tabLabel;
    bool m_disabled = false;
    bool m_readOnly = false;
    mutable EnabledCallback m_enabledCallback;
    mutable TooltipCallback m_tooltipCallback;
};

/// The actions of an action property, each starting with its id, and the one last invoked.
struct KR_PLATFORM_API ActionProperty {
    struct Item {
        std::wstring id;
        std::wstring label;
        bool operator==(const Item&) const = default;
    };
    std::vector<Item> items;
    std::wstring invokedActionId;
    std::vector<std::wstring> disabledActionIds;
    /// Whether deselecting the invoked action resets it.
    bool allowReset = false;

    bool operator==(const ActionProperty&) const = default;
    /// Records the action in this copy and writes the copy into the property.
    void invokeAction(const std::wstring& actionId, ToolProperty<ActionProperty>* property);
    void resetInvokedAction(ToolProperty<ActionProperty>* property);
};

struct KR_PLATFORM_API OptionsProperty {
    struct Option {
        std::wstring id;
        std::wstring name;
        ImageSetResource* icon = nullptr;
        bool operator==(const Option&) const = default;
    };
    std::vector<Option> options;
    std::wstring selectedOptionId;

    bool operator==(const OptionsProperty&) const = default;
    void selectOption(const std::wstring& optionId, ToolProperty<OptionsProperty>* property);
};

struct KR_PLATFORM_API TabsProperty {
    struct Tab {
        std::wstring id;
        std::wstring name;
        bool operator==(const Tab&) const = default;
    };
    std::vector<Tab> tabs;
    std::wstring currentTabId;

    bool operator==(const TabsProperty&) const = default;
    void selectTab(const std::wstring& tabId, ToolProperty<TabsProperty>* property);
};

struct KR_PLATFORM_API StringProperty {
    std::wstring text;

    bool operator==(const StringProperty&) const = default;
    void setString(const std::wstring& value, ToolProperty<StringProperty>* property);
};

/// Cells of a table property, row by row; only the table's own wrapper reads them.
struct KR_PLATFORM_API TableProperty {
    std::vector<std::vector<std::wstring>> cells;
    bool operator==(const TableProperty&) const = default;
};

/// The kind of the property that holds a value of type T; no kind holds any other type.
template <class T>
inline constexpr IToolProperty::PropertyType toolPropertyType = IToolProperty::eNone;
template <>
inline constexpr IToolProperty::PropertyType toolPropertyType<ActionProperty> = IToolProperty::eAction;
template <>
inline constexpr IToolProperty::PropertyType toolPropertyType<bool> = IToolProperty::eBool;
template <>
inline constexpr IToolProperty::PropertyType toolPropertyType<double> = IToolProperty::eDouble;
template <>
inline constexpr IToolProperty::PropertyType toolPropertyType<float> = IToolProperty::eFloat;
template <>
inline constexpr IToolProperty::PropertyType toolPropertyType<int> = IToolProperty::eInt;
template <>
inline constexpr IToolProperty::PropertyType toolPropertyType<OptionsProperty> = IToolProperty::eOptions;
template <>
inline constexpr IToolProperty::PropertyType toolPropertyType<TabsProperty> = IToolProperty::eTabs;
template <>
inline constexpr IToolProperty::PropertyType toolPropertyType<TableProperty> = IToolProperty::eTable;
template <>
inline constexpr IToolProperty::PropertyType toolPropertyType<StringProperty> = IToolProperty::eString;

/// The limits of a float property's slider; other kinds have none.
template <class T>
struct ToolPropertyRange {
};
template <>
struct ToolPropertyRange<float> {
    bool ranged() const { return m_ranged; }
    float minValue() const { return m_min; }
    float maxValue() const { return m_max; }
    void range(float min, float max)
    {
        m_ranged = true;
        m_min = min;
        m_max = max;
    }

private:
    bool m_ranged = false;
    float m_min = 0.0f;
    float m_max = 0.0f;
};

/// A property holding a value of type T.
template <class T>
class ToolProperty final : public IToolProperty, public ToolPropertyRange<T> {
    static_assert(toolPropertyType<T> != eNone, "no kind of tool property holds this type");

public:
    using Callback = std::function<void(const T& value, const std::wstring& id)>;

    ToolProperty(std::wstring id, std::wstring label, T value = T())
        : IToolProperty(std::move(id), std::move(label))
        , m_value(std::move(value))
    {
    }

    PropertyType type() const override { return toolPropertyType<T>; }

    const T& value() const { return m_value; }
    /// Stores the value and calls the binding, only when it differs from the stored one.
    void value(const T& v)
    {
        if (m_value == v)
            return;
        m_value = v;
        if (m_callback) {
            const Callback callback = m_callback; // the callback may rebind
            callback(m_value, id());
        }
    }

    /// Binding again replaces the callback; an empty one unbinds.
    void bindT(Callback callback) const { m_callback = std::move(callback); }
    void clearBindings() const override { m_callback = nullptr; }
    bool hasValueBinding() const override { return static_cast<bool>(m_callback); }

private:
    T m_value;
    mutable Callback m_callback;
};

/// A named set of properties in rows, plus rows of context properties that the tool replaces as
/// its context changes. Owns its properties.
class KR_PLATFORM_API ToolPropertySet {
public:
    using Row = std::vector<const IToolProperty*>;

    ToolPropertySet(std::wstring name, std::string id);
    ToolPropertySet(const ToolPropertySet&) = delete;
    ToolPropertySet& operator=(const ToolPropertySet&) = delete;
    virtual ~ToolPropertySet();

    const std::wstring& name() const { return m_name; }
    virtual std::string toolPropertySetId() const { return m_id; }

    /// Takes the property; a property whose id is already held replaces nothing and is dropped
    /// (null comes back).
    template <class T, class... Args>
    ToolProperty<T>* add(Args&&... args)
    {
        auto property = std::make_unique<ToolProperty<T>>(std::forward<Args>(args)...);
        auto* raw = property.get();
        return adopt(std::move(property)) ? raw : nullptr;
    }
    bool adopt(std::unique_ptr<IToolProperty> property);

    const std::vector<Row>& rows() const { return m_rows; }
    void addRow(Row row) { m_rows.push_back(std::move(row)); }
    const std::vector<Row>& contextRows() const { return m_contextRows; }
    /// Replaces the context rows and fires the change event.
    void setContextRows(std::vector<Row> rows);

    /// Null when no property has that id.
    IToolProperty* getToolProperty(const std::wstring& id) const;
    template <class T>
    ToolProperty<T>* getTypedProperty(const std::wstring& id) const
    {
        return dynamic_cast<ToolProperty<T>*>(getToolProperty(id));
    }
    /// `IToolProperty::eNone` when no property has that id.
    IToolProperty::PropertyType getToolPropertyType(const std::wstring& id) const;
    /// The display name given for the group, else the group name itself.
    std::wstring groupDisplayName(const std::wstring& groupName) const;
    void groupDisplayName(const std::wstring& groupName, const std::wstring& displayName);
    /// Drops the value binding of the property with that id.
    void clearBindings(const std::wstring& id) const;

    /// Binding again replaces; an empty callback unbinds.
    void bindForPropSetChangeEvent(std::function<void()> callback) const { m_changeCallback = std::move(callback); }
    bool hasChangeBinding() const { return static_cast<bool>(m_changeCallback); }
    /// Calls the change binding, if any.
    void fireContentChanged() const;

private:
    std::wstring m_name;
    std::string m_id;
    std::vector<std::unique_ptr<IToolProperty>> m_properties;
    std::map<std::wstring, IToolProperty*> m_byId;
    std::map<std::wstring, std::wstring> m_groupNames;
    std::vector<Row> m_rows;
    std::vector<Row> m_contextRows;
    mutable std::function<void()> m_changeCallback;
};

} // namespace Kr
