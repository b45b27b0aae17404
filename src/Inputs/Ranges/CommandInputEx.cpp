/*
 * Implements inputs that hold a list of int or float values and remember their last setting as
 * text. Writes to existing values, single or in bulk, end in store, which puts the change notices
 * around the assignment. When a notice answers false, store and its callers return without
 * touching a member again, and code added after such a call must do the same.
 */
#include "Inputs/Ranges/CommandInputEx.h"

#include "Foundation/Text/Strings.h"
#include "Foundation/TextConversion.h"
#include "Inputs/Choices/StoredInputValues.h"
#include "Units/NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cwctype>

namespace Kv {

namespace {

std::wstring rememberedText(int value)
{
    return std::to_wstring(value);
}

/// Nine significant digits read back as the same float.
std::wstring rememberedText(float value)
{
    return Kr::Units::formatGeneral(value, 9);
}

/// The text as plain ASCII, or empty when it holds anything else.
std::string asciiText(const std::wstring& text)
{
    std::string out;
    for (wchar_t c : text) {
        // The parsers below work on char, so one foreign character empties the result, which they
        // then refuse as they do an empty text.
        if (c <= 0 || c > 0x7f)
            return {};
        out.push_back(static_cast<char>(c));
    }
    return out;
}

/// An optional sign and the whole text a number.
bool parseRemembered(const std::wstring& text, int& value)
{
    std::string digits = asciiText(text);
    // std::from_chars takes a leading minus but no plus, so the plus is removed by hand. "+5"
    // gives 5, while "+-5" and "++5" are refused.
    if (!digits.empty() && digits.front() == '+') {
        digits.erase(0, 1);
        if (!digits.empty() && digits.front() == '-')
            return false;
    }
    if (digits.empty() || digits.front() == '+')
        return false;
    const char* end = digits.data() + digits.size();
    const auto [last, error] = std::from_chars(digits.data(), end, value);
    // The number must fit and use up the text: "12a" stops at the "a" and fails, and a value too
    // large for int gives an error.
    return error == std::errc() && last == end;
}

bool parseRemembered(const std::wstring& text, float& value)
{
    std::string number = asciiText(text);
    bool negative = false;
    if (!number.empty() && (number.front() == '+' || number.front() == '-')) {
        negative = number.front() == '-';
        number.erase(0, 1);
    }
    // The sign is already gone, so a second one is an error; without this test from_chars would
    // accept "--1".
    if (number.empty() || number.front() == '+' || number.front() == '-')
        return false;
    std::string lower = number;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return static_cast<char>(std::tolower(c)); });
    if (lower == "nan" || lower == "inf" || lower == "infinity") {
        const float magnitude = lower == "nan" ? std::nanf("") : INFINITY;
        value = negative ? -magnitude : magnitude;
        return true;
    }
    const char* end = number.data() + number.size();
    float parsed = 0.0f;
    const auto [last, error] = std::from_chars(number.data(), end, parsed);
    // Returning before the assignment leaves the caller's value as it was. "-2.5" is read as 2.5
    // and negated below.
    if (error != std::errc() || last != end)
        return false;
    value = negative ? -parsed : parsed;
    return true;
}

} // namespace

template <class T>
CommandInputEx<T>::CommandInputEx(CommandInputSet* set, std::uint8_t id, Info* info)
    : CommandInputBase(set, id, info)
{
}

template <class T>
int CommandInputEx<T>::addValue(const T& v)
{
    // Appends with no validity check and no change notice; the first value added gets index 0.
    m_values.push_back(v);
    return numberOfValues() - 1;
}

template <class T>
void CommandInputEx<T>::value(int index, const T& v)
{
    assign(index, v);
}

template <class T>
bool CommandInputEx<T>::assign(int index, const T& v)
{
    // True also covers the cases where nothing is written: a bad index, an equal value or a
    // refused one. The index test comes first because value(index) relies on it.
    if (!isIndexValid(index) || v == value(index) || !isValueValid(index, v))
        return true;
    return store(index, v);
}

template <class T>
bool CommandInputEx<T>::store(int index, const T& v)
{
    // Set before the first notice, so code that runs during the change can tell which value it
    // concerns. It goes back to -1 only once all three notices have succeeded.
    m_indexOfChangingValue = index;
    if (!beginChange())
        return false;
    m_values[static_cast<std::size_t>(index)] = v;
    if (!changed() || !endChange())
        return false;
    m_indexOfChangingValue = -1;
    return true;
}

template <class T>
bool CommandInputEx<T>::applyValues(const std::vector<T>& given)
{
    // Surplus given values are ignored and missing ones keep the current value: with 3 held, 5
    // given change at most 3, and 2 given leave the third alone.
    const int count = std::min(numberOfValues(), static_cast<int>(given.size()));
    std::vector<T> wanted = m_values;
    std::copy_n(given.begin(), count, wanted.begin());
    bool together = true;
    for (int i = 0; i < numberOfValues() && together; ++i)
        together = isValueValidAmong(i, wanted[static_cast<std::size_t>(i)], wanted);

    if (!together) {
        // The list does not hold together as a whole, so each value is tried once in order; assign
        // skips those refused and the rest still apply.
        for (int i = 0; i < count; ++i)
            if (!assign(i, given[static_cast<std::size_t>(i)]))
                return false;
        return true;
    }
    // Each pass lets through the values whose neighbours already make room for them; a list that is
    // valid as a whole needs at most one pass per value.
    for (int pass = 0; pass < count; ++pass) {
        bool progress = false;
        // If values had to ascend, going from 1, 2 to 5, 6 would refuse 5 in the first pass but
        // store 6; the second pass would then store 5.
        for (int i = 0; i < count; ++i) {
            const T& v = given[static_cast<std::size_t>(i)];
            if (v != value(i) && isValueValid(i, v)) {
                if (!store(i, v))
                    return false;
                progress = true;
            }
        }
        // A pass that stored nothing leaves the next one the same situation, so repeating it is
        // pointless.
        if (!progress)
            break;
    }
    return true;
}

template <class T>
bool CommandInputEx<T>::restoreLastSetting()
{
    // False means only that nothing is remembered; a missing option, unreadable text or
    // interrupted change still gives true.
    if (!hasRememberedValue())
        return false;
    auto* option = StoredInputValues::rememberedValueOption<std::wstring>(rememberLastSettingKey());
    if (!option)
        return true;
    std::vector<std::wstring> texts;
    Kr::Strings::ungroupStrings(option->value(), texts);
    std::vector<T> parsed;
    for (const std::wstring& text : texts) {
        T v{};
        // Stops at the first unreadable text, because values are matched by position: from "4",
        // "x", "7" only 4 is kept, as skipping "x" would move 7 to index 1.
        if (!parseRemembered(text, v))
            break;
        parsed.push_back(v);
    }
    applyValues(parsed);
    return true;
}

template <class T>
void CommandInputEx<T>::updateLastSetting()
{
    std::vector<std::wstring> texts;
    for (const T& v : m_values)
        texts.push_back(rememberedText(v));
    if (auto* option = StoredInputValues::rememberedValueOption<std::wstring>(rememberLastSettingKey())) {
        // All values go into one string in index order, the form restoreLastSetting splits again.
        option->value(Kr::Strings::groupStrings(texts));
        option->persist(persistLastSetting());
    }
}

// The member templates are defined here, so another value type needs its own line and its own
// rememberedText and parseRemembered overloads.
template class CommandInputEx<int>;
template class CommandInputEx<float>;

} // namespace Kv
