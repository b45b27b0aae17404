#pragma once

#include "Foundation/Export.h"
#include "Foundation/MadeCount.h"
#include "Foundation/UniqueString.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Kr {

class OptionGroup;

/// Codes of the value kinds an option reports through `valueType`.
enum OptionValueType {
    eString = 1,
    eWideString = 2,
    eBool = 3,
    eInt = 4,
    eUnsigned = 5,
    eWideStringList = 6,
    eDouble = 9
};

/// One persisted setting of an option group. The group that an option is made with owns it and
/// deletes it with itself; an option may also be deleted earlier, and then leaves every group.
/// A change of value marks the group dirty, calls its `onOptionChanged` and is announced through
/// `OptionEventSource`. An option made while its group resets or loads, also at the address of
/// one deleted meanwhile, is left as it was made. An option deleted while its change is told, by
/// the group's hook or a listener, alone or with its group, is told no further: the listeners
/// after hear nothing of that change, and its event's `option()` answers null from then.
class KR_PLATFORM_API OptionBase {
public:
    virtual ~OptionBase();
    OptionBase(const OptionBase&) = delete;
    OptionBase& operator=(const OptionBase&) = delete;

    UniqueString* id() const { return m_id; }
    const std::wstring& name() const { return m_name; }
    const std::wstring& tooltip() const { return m_tooltip; }
    /// The owning group; null once that group is gone.
    OptionGroup* group() const { return m_group; }

    bool advanced() const { return m_advanced; }
    void advanced(bool value) { m_advanced = value; }
    bool developer() const { return m_developer; }
    void developer(bool value) { m_developer = value; }
    bool hidden() const { return m_hidden; }
    void hide(bool value) { m_hidden = value; }
    /// Whether saving writes the option; true unless switched off.
    bool persist() const { return m_persist; }
    void persist(bool value);
    /// An option made on demand after its group loaded; it takes its value from the stored stub.
    bool dynamicSetting() const { return m_dynamic; }
    void dynamicSetting(bool value) { m_dynamic = value; }

    /// The value as stored text, written and read without the process locale.
    virtual std::wstring toString() const = 0;
    /// Sets the value from stored text; false, and no change, when the text is not a value.
    virtual bool fromString(std::wstring_view text) = 0;
    /// Whether the text reads as the current value.
    virtual bool doesStringMatchValue(std::wstring_view text) const = 0;
    virtual void resetToDefault() = 0;
    virtual int valueType() const = 0;

protected:
    OptionBase(std::string_view id, std::wstring name, std::wstring tooltip, OptionGroup* group);
    /// Marks the group dirty and tells it.
    void changed();

private:
    friend class OptionGroup;
    class Telling;
    /// How many options were made so far.
    static std::uint64_t optionsMade() { return MadeCount<OptionBase>::now(); }

    UniqueString* m_id;
    std::wstring m_name;
    std::wstring m_tooltip;
    OptionGroup* m_group;
    std::vector<OptionGroup*> m_renderedIn;
    bool m_advanced = false;
    bool m_developer = false;
    bool m_hidden = false;
    bool m_persist = true;
    bool m_dynamic = false;
    /// A walk of a group's options that began once fewer were made began before it came.
    MadeCount<OptionBase> m_made;
    /// The innermost telling of a change under way, which links those further out.
    Telling* m_telling = nullptr;
};

/// The stored text of each value kind. Defined for bool, int, unsigned, double, narrow and wide
/// strings and lists of wide strings.
template <class T>
struct OptionTraits;

#define KR_OPTION_TRAITS(TYPE, CODE)                                                                                   \
    template <>                                                                                                        \
    struct KR_PLATFORM_API OptionTraits<TYPE> {                                                                        \
        static constexpr int valueType = CODE;                                                                         \
        static std::wstring toString(const TYPE& value);                                                               \
        static bool fromString(std::wstring_view text, TYPE& value);                                                   \
    };
KR_OPTION_TRAITS(bool, eBool)
KR_OPTION_TRAITS(int, eInt)
KR_OPTION_TRAITS(unsigned, eUnsigned)
KR_OPTION_TRAITS(double, eDouble)
KR_OPTION_TRAITS(std::string, eString)
KR_OPTION_TRAITS(std::wstring, eWideString)
KR_OPTION_TRAITS(std::vector<std::wstring>, eWideStringList)
#undef KR_OPTION_TRAITS

/// An option holding a `T`, with a default that `resetToDefault` restores.
template <class T>
class Option : public OptionBase {
public:
    Option(std::string_view id, std::wstring name, std::wstring tooltip, T defaultValue, OptionGroup* group)
        : OptionBase(id, std::move(name), std::move(tooltip), group)
        , m_value(defaultValue)
        , m_default(std::move(defaultValue))
    {
    }
    /// A dynamic option of that name, holding a default `T`.
    Option(std::string_view id, OptionGroup* group)
        : Option(id, {}, {}, T{}, group)
    {
    }

    const T& value() const { return m_value; }
    /// Notifies the group only when the value changes.
    void value(const T& value)
    {
        if (value == m_value)
            return;
        m_value = value;
        changed();
    }
    const T& defaultValue() const { return m_default; }
    void defaultValue(const T& value) { m_default = value; }

    std::wstring toString() const override { return OptionTraits<T>::toString(m_value); }
    bool fromString(std::wstring_view text) override
    {
        T parsed{};
        if (!OptionTraits<T>::fromString(text, parsed))
            return false;
        value(parsed);
        return true;
    }
    bool doesStringMatchValue(std::wstring_view text) const override
    {
        T parsed{};
        return OptionTraits<T>::fromString(text, parsed) && parsed == m_value;
    }
    void resetToDefault() override { value(m_default); }
    int valueType() const override { return OptionTraits<T>::valueType; }

private:
    T m_value;
    T m_default;
};

} // namespace Kr
