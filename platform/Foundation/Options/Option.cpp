/*
 * Carries an option from joining its group, through each change of value, to its deletion, and
 * turns values into stored text and back. A change enters `changed`, which tells the group first
 * and the option listeners second. While that runs, a `Telling` on the stack ties the event to the
 * option, so the destructor can reach events still being told. The text conversions further down
 * keep no state and answer false for text they refuse.
 */
#include "Foundation/Options/Option.h"

#include "Foundation/Options/OptionEvents.h"
#include "Foundation/Options/OptionGroup.h"
#include "Foundation/TextConversion.h"

#include <algorithm>
#include <charconv>

namespace Kr {

OptionBase::OptionBase(std::string_view id, std::wstring name, std::wstring tooltip, OptionGroup* group)
    : m_id(UniqueString::find(id))
    , m_name(std::move(name))
    , m_tooltip(std::move(tooltip))
    , m_group(group)
{
    // The derived part is not built yet, so `adopt` may only list the pointer; a virtual call on
    // the option from there would not reach the derived class.
    if (m_group)
        m_group->adopt(this);
}

/// One change of the option being told, kept on the stack of `changed` for as long as it is told.
class OptionBase::Telling {
public:
    Telling(OptionBase& option, OptionEvent& event)
        : m_option(option)
        , m_event(event)
        , m_outer(option.m_telling)
    {
        option.m_telling = this;
    }
    ~Telling()
    {
        // Once the option is deleted `m_option` refers to freed memory, so the link is put back
        // only while the event still names it.
        if (lives())
            m_option.m_telling = m_outer;
    }
    Telling(const Telling&) = delete;
    Telling& operator=(const Telling&) = delete;

    bool lives() const { return m_event.option(); }
    /// The option went: this telling and those further out, whose events no longer name it.
    void optionDeleted()
    {
        // Changes nest when a listener sets the value again: with two under way, both events are
        // emptied, the inner one first.
        for (Telling* telling = this; telling; telling = telling->m_outer)
            telling->m_event.optionDeleted();
    }

private:
    OptionBase& m_option;
    OptionEvent& m_event;
    Telling* m_outer;
};

OptionBase::~OptionBase()
{
    // A group that is being destroyed clears `m_group` before it deletes the option, so `release`
    // runs only for an option deleted on its own. Groups in `m_renderedIn` list the option too and
    // would keep a dangling pointer.
    if (m_telling)
        m_telling->optionDeleted();
    if (m_group)
        m_group->release(this);
    for (auto* showing : m_renderedIn)
        std::erase(showing->m_rendered, this);
}

void OptionBase::persist(bool value)
{
    if (value == m_persist)
        return;
    m_persist = value;
    // Whether the option reaches the file changed, so the file must be written again.
    if (m_group)
        m_group->markDirty();
}

void OptionBase::changed()
{
    // The group's hook and each listener may delete the option, and its group with it.
    OptionEvent event(this);
    // Declared after `event` so that it is destroyed first, as its destructor still asks the
    // event. Past the group's hook no member may be touched, since `this` may be gone.
    const Telling telling(*this, event);
    if (m_group)
        m_group->optionChanged(this);
    OptionEventSource::get().fireOptionValueChanged(&event);
}

// Stored text of the value kinds -----------------------------------------------------------------

namespace {

template <class Number>
std::wstring numberText(Number value)
{
    // The shortest exact form of a double takes at most 24 characters, so the conversion cannot
    // run out of room.
    char buffer[64];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return fromUtf8(std::string_view(buffer, size_t(end - buffer)));
}

template <class Number>
bool parseNumber(std::wstring_view text, Number& value)
{
    const auto narrow = toUtf8(text);
    const auto [end, error] = std::from_chars(narrow.data(), narrow.data() + narrow.size(), value);
    // `from_chars` stops at the first character that does not fit: "12px" yields 12 with no error,
    // and only the check of `end` refuses it.
    return !narrow.empty() && error == std::errc() && end == narrow.data() + narrow.size();
}

constexpr wchar_t listEnd = L';';
constexpr wchar_t listEscape = L'\\';

} // namespace

std::wstring OptionTraits<bool>::toString(const bool& value)
{
    return value ? L"1" : L"0";
}
bool OptionTraits<bool>::fromString(std::wstring_view text, bool& value)
{
    if (text == L"1" || text == L"true") {
        value = true;
        return true;
    }
    if (text == L"0" || text == L"false") {
        value = false;
        return true;
    }
    return false;
}

std::wstring OptionTraits<int>::toString(const int& value)
{
    return numberText(value);
}
bool OptionTraits<int>::fromString(std::wstring_view text, int& value)
{
    return parseNumber(text, value);
}

std::wstring OptionTraits<unsigned>::toString(const unsigned& value)
{
    return numberText(value);
}
bool OptionTraits<unsigned>::fromString(std::wstring_view text, unsigned& value)
{
    return parseNumber(text, value);
}

std::wstring OptionTraits<double>::toString(const double& value)
{
    return numberText(value);
}
bool OptionTraits<double>::fromString(std::wstring_view text, double& value)
{
    return parseNumber(text, value);
}

std::wstring OptionTraits<std::string>::toString(const std::string& value)
{
    return fromUtf8(value);
}
bool OptionTraits<std::string>::fromString(std::wstring_view text, std::string& value)
{
    value = toUtf8(text);
    return true;
}

std::wstring OptionTraits<std::wstring>::toString(const std::wstring& value)
{
    return value;
}
bool OptionTraits<std::wstring>::fromString(std::wstring_view text, std::wstring& value)
{
    value = text;
    return true;
}

// Each item ends with ';', with ';' and '\' escaped, so that an empty list and a list of one
// empty text stay apart.
std::wstring OptionTraits<std::vector<std::wstring>>::toString(const std::vector<std::wstring>& value)
{
    std::wstring text;
    for (const auto& item : value) {
        for (wchar_t c : item) {
            // The items "a;b" and "" become a\;b;; while an empty list becomes an empty text.
            if (c == listEnd || c == listEscape)
                text += listEscape;
            text += c;
        }
        text += listEnd;
    }
    return text;
}
bool OptionTraits<std::vector<std::wstring>>::fromString(std::wstring_view text, std::vector<std::wstring>& value)
{
    std::vector<std::wstring> items;
    std::wstring item;
    bool open = false;
    for (size_t i = 0; i < text.size(); ++i) {
        open = true;
        if (text[i] == listEscape) {
            if (++i == text.size())
                return false;
            item += text[i];
        } else if (text[i] == listEnd) {
            items.push_back(std::move(item));
            // A moved-from string has no specified content, so it is emptied before the next item.
            item.clear();
            open = false;
        } else {
            item += text[i];
        }
    }
    // The last item lacks its ';', as in "a;b", so the text is refused and `value` stays
    // untouched.
    if (open)
        return false;
    value = std::move(items);
    return true;
}

} // namespace Kr
