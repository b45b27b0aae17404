// The arguments of a command context: adding and reading them, their text form (the form that
// transcript lines carry) and the reading of arguments from a flat JSON object.

#include "CommandFramework/Commands/CommandArgumentText.h"
#include "CommandFramework/Commands/CommandContext.h"

#include "Foundation/AppLog.h"
#include "Foundation/Data/JSON.h"
#include "Foundation/Data/SerializableObject.h"
#include "Foundation/Status.h"
#include "Foundation/Test/TestMgr.h"
#include "Foundation/Text/Strings.h"
#include "Foundation/TextConversion.h"
#include "Model/Documents/Document.h"
#include "Services/CloudTranscriptObject.h"
#include "Sessions/AssetSession.h"
#include "Units/NumberText.h"

#include <boost/algorithm/string/replace.hpp>

#include <charconv>
#include <cstring>
#include <cwctype>
#include <limits>
#include <sstream>

namespace Kv {

namespace {

// Stands between type name and value, as in "int::5". Argument::deserialize splits at the first
// one, so a value may hold "::" itself, while a type name must not.
constexpr std::wstring_view separator = L"::";
// Joins the object paths of one argument. stringToObjectPaths splits at each "+" and knows no
// escape, so the text of a single path must not contain one.
constexpr wchar_t listSeparator = L'+';
// Replaces each double quote inside a string value, so that the quotes put around the value are
// the only ones in the text: a"b is written as a#QUOb.
constexpr std::wstring_view quoteEscape = L"#QUO";
// Replaces each line feed, which keeps a serialized string on one line.
constexpr std::wstring_view newlineEscape = L"#NLN";

// Ties an argument type to its name in the text form. eObject has no entry, because an object
// writes its own text.
struct TypeName {
    CommandContext::EArgType type;
    const wchar_t* name;
};

// These names are the written format. Argument::deserialize compares against its own copies of the
// same literals, so a new or changed name has to be entered in both places.
constexpr TypeName typeNames[] = {
    {CommandContext::eInt, L"int"},
    {CommandContext::eDouble, L"double"},
    {CommandContext::eString, L"string"},
    {CommandContext::ePath, L"path"},
    {CommandContext::eObjectPaths, L"GP-objpath"},
    {CommandContext::eAlternateSelectionSetBehaviorType, L"GP-altselbehavior"},
    {CommandContext::eExecutionBehaviorType, L"GP-executingBehavior"},
    {CommandContext::ePointer, L"pointer"},
};

// Null for a type without an entry; Argument::serialize then yields an empty text.
const wchar_t* typeNameOf(CommandContext::EArgType type)
{
    for (const auto& entry : typeNames)
        if (entry.type == type)
            return entry.name;
    return nullptr;
}

bool isPathName(const Kr::UniqueString* name)
{
    // Comparing addresses is enough because names are interned. Texts added under these names go
    // through resolvePath; others are stored as given.
    return name == CommandContext::pathArgumentName() || name == CommandContext::path1ArgumentName()
        || name == CommandContext::path2ArgumentName();
}

/// Resolves a path argument's text: relative paths become absolute through the test manager,
/// which knows where recorded scripts keep their files.
/// A cloud item of a transcript becomes its lineage id, any other text an absolute path.
void resolvePath(const std::wstring& text, std::wstring& resolved, Kr::Status* status)
{
    // Gathers the outcome of either branch, so that the caller's status may be null, as it is for
    // arguments from JSON.
    Kr::Status local;
    if (Kr::CloudBrowser::Transcript::Object::isPath(text)) {
        std::string lineage;
        int type = 0;
        local = Kr::CloudBrowser::Transcript::Object::toObject(Kr::ToHString(text), lineage, type, false);
        // Without a lineage the output keeps what it held, which is the empty text for a newly
        // made argument.
        if (!lineage.empty())
            resolved = Kr::ToIString(lineage);
    } else {
        local = Kr::Test::TestMgr::get().toAbsolutePath(text, resolved);
    }
    if (status)
        *status += local;
}

std::wstring pointerAsDecimal(void* pointer)
{
    // Plain decimal digits, the form that readPointer accepts.
    return std::to_wstring(reinterpret_cast<std::uintptr_t>(pointer));
}

std::wstring pointerAsStream(void* pointer)
{
    std::wostringstream stream;
    // The standard library chooses this form, commonly hexadecimal. Within the process the pointer
    // is read from m_pointer and not from this text.
    stream << pointer;
    return stream.str();
}

bool isDigit(wchar_t c)
{
    // Only the ten ASCII digits count, whatever the locale; accumulate relies on that when it
    // subtracts L'0'.
    return c >= L'0' && c <= L'9';
}

/// Splits an optional sign off a text of decimal digits; false for anything else.
bool splitSignedDigits(const std::wstring& text, bool& negative, std::wstring_view& digits)
{
    // The digits handed back are a view into the caller's text, which must outlive them.
    std::wstring_view rest(text);
    negative = false;
    if (!rest.empty() && (rest.front() == L'+' || rest.front() == L'-')) {
        negative = rest.front() == L'-';
        rest.remove_prefix(1);
    }
    // Refuses the empty text and a lone sign.
    if (rest.empty())
        return false;
    for (wchar_t c : rest)
        if (!isDigit(c))
            return false;
    digits = rest;
    return true;
}

/// The digits as a number, false when it exceeds `limit`.
bool accumulate(std::wstring_view digits, std::uint64_t limit, std::uint64_t& out)
{
    std::uint64_t value = 0;
    for (wchar_t c : digits) {
        const std::uint64_t digit = static_cast<std::uint64_t>(c - L'0');
        // Tested before multiplying, so the value cannot wrap. With limit 2147483647 and value
        // 214748364, a next digit 7 passes (2147483640 / 10 = 214748364), while 8 is refused
        // (2147483639 / 10 = 214748363). The limit must be at least 9, or the subtraction would
        // wrap.
        if (value > (limit - digit) / 10)
            return false;
        value = value * 10 + digit;
    }
    // Written only on success, so a refused number leaves the output as it was.
    out = value;
    return true;
}

bool equalsNoCase(std::wstring_view a, std::wstring_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::towlower(a[i]) != std::towlower(b[i]))
            return false;
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Value texts

namespace ArgumentText {

std::wstring writeInt(std::int64_t value)
{
    return std::to_wstring(value);
}

std::wstring writeDouble(double value)
{
    // Seventeen significant digits are enough for any finite double to read back as the same
    // value; 0.1 is written as 0.10000000000000001.
    return Kr::Units::formatGeneral(value, 17);
}

bool readInt(const std::wstring& text, std::int32_t& out)
{
    bool negative = false;
    std::wstring_view digits;
    if (!splitSignedDigits(text, negative, digits))
        return false;
    // The negative range reaches one further: "-2147483648" is accepted and "2147483648" is
    // refused.
    const std::uint64_t limit = negative ? 2147483648ull : 2147483647ull;
    std::uint64_t value = 0;
    if (!accumulate(digits, limit, value))
        return false;
    // Negated in 64 bits, because the magnitude 2147483648 does not fit a positive 32-bit integer.
    out = negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(value)) : static_cast<std::int32_t>(value);
    return true;
}

bool readPointer(const std::wstring& text, std::uint64_t& out)
{
    bool negative = false;
    std::wstring_view digits;
    if (!splitSignedDigits(text, negative, digits))
        return false;
    std::uint64_t value = 0;
    if (!accumulate(digits, std::numeric_limits<std::uint64_t>::max(), value))
        return false;
    // Unsigned subtraction wraps by definition: "-1" gives 18446744073709551615.
    out = negative ? 0 - value : value;
    return true;
}

bool readDouble(const std::wstring& text, double& out)
{
    if (text.empty())
        return false;
    const wchar_t last = text.back();
    if (last == L'e' || last == L'E' || last == L'+' || last == L'-')
        return false;
    // The sign is taken off here and applied at the end, because from_chars accepts no leading
    // "+".
    std::wstring_view rest(text);
    bool negative = false;
    if (rest.front() == L'+' || rest.front() == L'-') {
        negative = rest.front() == L'-';
        rest.remove_prefix(1);
    }
    if (rest.empty())
        return false;
    // Only the characters of a decimal number or of the special words; no blanks, no hexadecimal.
    const bool special =
        rest.size() >= 3 && (equalsNoCase(rest.substr(0, 3), L"inf") || equalsNoCase(rest.substr(0, 3), L"nan"));
    if (!special) {
        // Also refuses a second sign: from_chars takes a "-" itself and would otherwise read "+-5"
        // as a number.
        if (!isDigit(rest.front()) && rest.front() != L'.')
            return false;
        for (wchar_t c : rest)
            if (!isDigit(c) && c != L'.' && c != L'e' && c != L'E' && c != L'+' && c != L'-')
                return false;
    } else if (!equalsNoCase(rest, L"inf") && !equalsNoCase(rest, L"infinity") && !equalsNoCase(rest, L"nan")) {
        // "nan" may carry a parenthesised part of letters, digits and underscores.
        if (!equalsNoCase(rest.substr(0, 3), L"nan") || rest.size() < 5 || rest[3] != L'(' || rest.back() != L')')
            return false;
        // Drops the four characters "nan(" and the closing parenthesis: "nan(ab)" has seven
        // characters, so two are checked. "nan()" leaves none to check and passes.
        for (wchar_t c : rest.substr(4, rest.size() - 5))
            if (!std::iswalnum(c) && c != L'_')
                return false;
    }
    // from_chars has no wide-character form, and unlike the strtod family it ignores the locale's
    // decimal point.
    const std::string narrow = Kr::toUtf8(rest);
    double value = 0;
    const auto result = std::from_chars(narrow.data(), narrow.data() + narrow.size(), value);
    // The whole text must be consumed: "1.2.3" stops at the second point and is refused. A value
    // out of range, such as "1e400", is refused through the error code.
    if (result.ec != std::errc() || result.ptr != narrow.data() + narrow.size())
        return false;
    // Negating the value rather than subtracting it from zero keeps the sign of "-0".
    out = negative ? -value : value;
    return true;
}

} // namespace ArgumentText

// ---------------------------------------------------------------------------------------------
// Object-path lists

std::wstring CommandContext::objectPathsToString(const std::vector<Kr::ObjectPath>& paths)
{
    std::wstring text;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        // The separator goes between paths only, so one path stands alone and an empty list gives
        // an empty text.
        if (i)
            text += listSeparator;
        text += Kr::OnkMgr::get().objectPathToString(paths[i]);
    }
    return text;
}

std::vector<Kr::ObjectPath> CommandContext::stringToObjectPaths(const std::wstring& text, AssetSession* session)
{
    std::vector<Kr::ObjectPath> paths;
    Kr::Asset* asset = session ? session->asset() : nullptr;
    // Paths are read against the session's asset; without a session, an asset or its adapter the
    // result is empty, whatever the text holds.
    if (!asset || !asset->adapter())
        return paths;
    std::size_t start = 0;
    // After the last piece, start becomes text.size() + 1, which ends the loop. An empty text
    // takes one pass and adds nothing.
    while (start <= text.size()) {
        std::size_t end = text.find(listSeparator, start);
        if (end == std::wstring::npos)
            end = text.size();
        // Empty pieces are skipped, so "a++b" has two candidates. Those read as an empty path are
        // dropped too, and the result can be shorter than the written list.
        if (end > start) {
            Kr::ObjectPath path = Kr::OnkMgr::get().stringToObjectPath(text.substr(start, end - start), asset);
            if (!path.empty())
                paths.push_back(std::move(path));
        }
        start = end + 1;
    }
    return paths;
}

// ---------------------------------------------------------------------------------------------
// Adding

CommandContext::Argument& CommandContext::argumentFor(const Kr::UniqueString* name, EArgType type, bool general)
{
    // Finds or creates the argument. The type and the general flag count only on creation: adding
    // again under the same name replaces the value but keeps the first type. The reference holds
    // until the argument is removed.
    auto& slot = m_argumentMap[name];
    if (!slot) {
        slot.reset(new Argument());
        slot->m_type = type;
        slot->m_generalArgument = general;
    }
    return *slot;
}

void CommandContext::addArgument(const Kr::UniqueString* name, const std::wstring& text, Kr::Status* status)
{
    if (isPathName(name)) {
        Argument& argument = argumentFor(name, ePath, false);
        resolvePath(text, argument.m_text, status);
        return;
    }
    argumentFor(name, eString, false).m_text = text;
}

void CommandContext::addArgument(const Kr::UniqueString* name, int value)
{
    argumentFor(name, eInt, false).m_text = ArgumentText::writeInt(value);
}

void CommandContext::addArgument(const Kr::UniqueString* name, double value)
{
    argumentFor(name, eDouble, false).m_text = ArgumentText::writeDouble(value);
}

void CommandContext::addArgument(const Kr::UniqueString* name, Kr::SerializableObject* object)
{
    // The text stays empty for a new object argument: argument(name) hands back the object, and
    // serialize asks the object for its text.
    argumentFor(name, eObject, false).m_object = object;
}

void CommandContext::addArgument(const Kr::UniqueString* name, const std::vector<Kr::ObjectPath>& paths)
{
    // Only the text is kept. argumentAsObjectPaths turns it into paths again on each call, against
    // the session's asset at that time.
    argumentFor(name, eObjectPaths, true).m_text = objectPathsToString(paths);
}

void CommandContext::addArgument(const Kr::UniqueString* name, const EAlternateSelectionSetBehavior& behavior)
{
    // The enumerator is stored as its number. The typed argument reader and argumentAsString give
    // no value for this type or for the execution behaviour.
    argumentFor(name, eAlternateSelectionSetBehaviorType, true).m_text =
        ArgumentText::writeInt(static_cast<std::int64_t>(behavior));
}

void CommandContext::addArgument(const Kr::UniqueString* name, const ECommandExecutionBehavior& behavior)
{
    argumentFor(name, eExecutionBehaviorType, true).m_text =
        ArgumentText::writeInt(static_cast<std::int64_t>(behavior));
}

void CommandContext::addArgument(const Kr::UniqueString* name, void* pointer)
{
    // Unlike the other adds, this one does not replace: for a name already in use it raises the
    // alert and leaves the existing argument untouched.
    if (m_argumentMap.count(name)) {
        Kr::bugAlertInternal("iter == m_argumentMap->end()", "Kv::CommandContext::addArgument", __FILE__, __LINE__);
        return;
    }
    Argument& argument = argumentFor(name, ePointer, false);
    argument.m_text = pointerAsDecimal(pointer);
    argument.m_pointer = pointer;
    // Marks the pointer as a live one, even when it is null, as opposed to an argument rebuilt
    // from text, which has only an address in digits.
    argument.m_hasPointer = true;
}

void CommandContext::addVoidPointerArgument(const Kr::UniqueString* name, void* pointer)
{
    // No check for an existing name here: the text and pointer of the argument already there are
    // replaced.
    Argument& argument = argumentFor(name, ePointer, false);
    argument.m_text = pointerAsStream(pointer);
    argument.m_pointer = pointer;
    argument.m_hasPointer = true;
}

bool CommandContext::insertArgument(const Kr::UniqueString* name, std::unique_ptr<Argument> argument)
{
    // On refusal the passed argument is destroyed with the parameter, and the one already stored
    // stays.
    if (!argument || m_argumentMap.count(name))
        return false;
    m_argumentMap.emplace(name, std::move(argument));
    return true;
}

// ---------------------------------------------------------------------------------------------
// Reading

bool CommandContext::hasArgument(const Kr::UniqueString* name) const
{
    return m_argumentMap.count(name) != 0;
}

const CommandContext::Argument* CommandContext::findArgument(const Kr::UniqueString* name) const
{
    // Names are interned, one object a text: among a context's few arguments the name is found by
    // its address, without comparing texts.
    if (m_argumentMap.size() <= 8) {
        for (const auto& [key, argument] : m_argumentMap)
            if (key == name)
                return argument.get();
        return nullptr;
    }
    // With more than eight arguments the map's own lookup takes over from the scan.
    const auto it = m_argumentMap.find(name);
    return it == m_argumentMap.end() ? nullptr : it->second.get();
}

Kr::SerializableObject* CommandContext::argument(const Kr::UniqueString* name) const
{
    const Argument* found = findArgument(name);
    // Null stands alike for a missing name, another type and a stored null object.
    return found && found->m_type == eObject ? found->m_object : nullptr;
}

bool CommandContext::argument(const Kr::UniqueString* name, EArgType type, void* out) const
{
    // The caller's variable must match the asked type: int for eInt, double for eDouble,
    // std::wstring for eString or ePath, void* for ePointer. On false it is left unchanged.
    const Argument* found = findArgument(name);
    if (!found || !out)
        return false;
    const EArgType stored = found->m_type;
    // Strings and paths are interchangeable for reading, since both are handed out as their stored
    // text.
    const auto isText = [](EArgType t) { return t == eString || t == ePath; };
    // Only a value of the asked type is written: out points at an object of that type.
    if (type == eInt && stored == eInt) {
        std::int32_t value = 0;
        if (!ArgumentText::readInt(found->m_text, value))
            return false;
        *static_cast<int*>(out) = value;
        return true;
    }
    // A whole number also answers a request for a double, as each 32-bit integer is exact in one.
    // The reverse is refused: a stored double never answers eInt.
    if (type == eDouble && (stored == eDouble || stored == eInt)) {
        double value = 0;
        if (stored == eInt) {
            std::int32_t whole = 0;
            if (!ArgumentText::readInt(found->m_text, whole))
                return false;
            value = whole;
        } else if (!ArgumentText::readDouble(found->m_text, value)) {
            return false;
        }
        *static_cast<double*>(out) = value;
        return true;
    }
    if (isText(type) && isText(stored)) {
        *static_cast<std::wstring*>(out) = found->m_text;
        return true;
    }
    if (type == ePointer && stored == ePointer) {
        // Text from a replayed line names no live object.
        if (!found->m_hasPointer)
            return false;
        *static_cast<void**>(out) = found->m_pointer;
        return true;
    }
    return false;
}

std::wstring CommandContext::argumentAsString(const Kr::UniqueString* name) const
{
    const Argument* found = findArgument(name);
    if (!found)
        return {};
    // Pointers, objects and the two behaviour types give an empty text, which a caller cannot tell
    // from a missing argument or an empty string.
    switch (found->m_type) {
    case eInt:
    case eDouble:
    case eString:
    case ePath:
    case eObjectPaths: return found->m_text;
    default: return {};
    }
}

void* CommandContext::argumentAsPointer(const Kr::UniqueString* name) const
{
    const Argument* found = findArgument(name);
    // Null covers a missing name, another type, a replayed address and a pointer that was added as
    // null.
    return found && found->m_type == ePointer && found->m_hasPointer ? found->m_pointer : nullptr;
}

std::vector<Kr::ObjectPath> CommandContext::argumentAsObjectPaths(const Kr::UniqueString* name) const
{
    const Argument* found = findArgument(name);
    if (!found || found->m_type != eObjectPaths)
        return {};
    return stringToObjectPaths(found->m_text, m_assetSession);
}

bool CommandContext::removeArgument(const Kr::UniqueString* name) const
{
    // The argument is destroyed here, so a pointer to it obtained from findArgument must not be
    // used afterwards.
    return m_argumentMap.erase(name) != 0;
}

void CommandContext::argumentTranscriptSupport(const Kr::UniqueString* name, bool value)
{
    // An unknown name is ignored, so the flag has to be set after the argument was added.
    const auto it = m_argumentMap.find(name);
    if (it != m_argumentMap.end())
        it->second->m_transcriptSupport = value;
}

void CommandContext::argumentsFromJSON(const std::string& json)
{
    const Kr::JSONNode node(json);
    for (auto it = node.begin(); it != node.end(); ++it) {
        const Kr::JSONRef member = *it;
        const Kr::UniqueString* name = Kr::UniqueString::find(member.name(), true);
        int whole = 0;
        double real = 0;
        std::wstring text;
        bool flag = false;
        // The first read that succeeds decides the type, and whole numbers are tried before reals.
        // A number stored as eInt can still be read as a double.
        if (member.get(whole))
            addArgument(name, whole);
        else if (member.get(real))
            addArgument(name, real);
        else if (member.get(text))
            addArgument(name, text, nullptr);
        else if (member.get(flag))
            addArgument(name, std::wstring(flag ? L"true" : L"false"), nullptr);
        else if (member.isArray() || member.isObject())
            addArgument(name, Kr::ToIString(member.stringify(false)), nullptr);
    }
}

// ---------------------------------------------------------------------------------------------
// Argument record and text form

CommandContext::Argument::~Argument() = default;

const Kr::UniqueString* CommandContext::Argument::generalArgumentTypeName() const
{
    // Names exist for just the three types that are added with the general flag set; the others
    // give null.
    switch (m_type) {
    case eObjectPaths: return objectPathArgumentName();
    case eAlternateSelectionSetBehaviorType: return alternateSelectionSetBehaviorArgumentName();
    case eExecutionBehaviorType: return executionBehaviorArgumentName();
    default: return nullptr;
    }
}

std::wstring CommandContext::Argument::serialize(bool withTypeName, Kr::Status&) const
{
    // Handled before the name lookup, which has no entry for objects. A null object gives an empty
    // text.
    if (m_type == eObject)
        return m_object ? m_object->serialize(withTypeName) : std::wstring();
    const wchar_t* typeName = typeNameOf(m_type);
    if (!typeName)
        return {};
    std::wstring value;
    switch (m_type) {
    case eString: {
        // Works on a copy, so the stored text keeps its real quotes and line feeds. Escaping comes
        // before quoting; otherwise the enclosing quotes would be escaped as well.
        std::wstring escaped = m_text;
        boost::algorithm::replace_all(escaped, L"\"", quoteEscape);
        boost::algorithm::replace_all(escaped, L"\n", newlineEscape);
        value = Kr::Strings::quoteForSpace(escaped);
        break;
    }
    case ePath:
    case eObjectPaths: value = Kr::Strings::quote(m_text); break;
    default: value = m_text; break;
    }
    if (!withTypeName)
        return value;
    return typeName + std::wstring(separator) + value;
}

CommandContext::Argument* CommandContext::Argument::deserialize(const std::wstring& text, Kr::Status& status,
                                                                bool decoded)
{
    // For "string::a::b" the type is "string" and the value "a::b". A text without a separator
    // gives null and adds no error.
    const std::size_t split = text.find(separator);
    if (split == std::wstring::npos)
        return nullptr;
    // Read in place: only the text that an argument keeps is copied.
    const std::wstring_view typeName = std::wstring_view(text).substr(0, split);
    const std::wstring_view valueText = std::wstring_view(text).substr(split + separator.size());
    // With decoded set, the caller has already removed the quoting, and the value is taken as it
    // stands.
    const auto unquoted = [&] { return decoded ? std::wstring(valueText) : Kr::Strings::unquote(valueText); };
    const auto refuse = [&](const wchar_t* expected) -> Argument* {
        status.addError(L"The argument " + text + L" is not " + expected);
        return nullptr;
    };

    // Owned here until make or the object branch releases it, so each refusal frees it. A non-null
    // result belongs to the caller.
    std::unique_ptr<Argument> argument(new Argument());
    const auto make = [&](EArgType type, bool general, std::wstring stored) {
        argument->m_type = type;
        argument->m_generalArgument = general;
        argument->m_text = std::move(stored);
        return argument.release();
    };

    if (typeName == L"int") {
        std::wstring value(valueText);
        // Parsed only as a check. The text is kept as written, so "+5" stays "+5" when serialized
        // again.
        std::int32_t checked = 0;
        return ArgumentText::readInt(value, checked) ? make(eInt, false, std::move(value)) : refuse(L"a whole number");
    }
    if (typeName == L"double") {
        std::wstring value(valueText);
        double checked = 0;
        return ArgumentText::readDouble(value, checked) ? make(eDouble, false, std::move(value)) : refuse(L"a number");
    }
    if (typeName == L"pointer") {
        // A replayed address is only text: both pointer readers answer null for it.
        std::wstring value(valueText);
        // A malformed address gives null without an error in the status, unlike a malformed int or
        // double.
        std::uint64_t checked = 0;
        return ArgumentText::readPointer(value, checked) ? make(ePointer, false, std::move(value)) : nullptr;
    }
    if (typeName == L"string") {
        // Undoes serialize in reverse order: the quoting comes off first, then the escapes are
        // turned back, so restored quotes are not mistaken for enclosing ones.
        std::wstring unescaped = unquoted();
        boost::algorithm::replace_all(unescaped, newlineEscape, L"\n");
        boost::algorithm::replace_all(unescaped, quoteEscape, L"\"");
        return make(eString, false, std::move(unescaped));
    }
    if (typeName == L"path") {
        std::wstring resolved;
        // A failed resolution is reported through the status, yet the argument is still made with
        // whatever text was resolved.
        resolvePath(unquoted(), resolved, &status);
        return make(ePath, false, std::move(resolved));
    }
    if (typeName == L"GP-objpath") {
        // Written quoted; an unquoted text reads unchanged.
        return make(eObjectPaths, true, unquoted());
    }
    // Both behaviour values are written without quotes, so they are read without unquoting.
    if (typeName == L"GP-altselbehavior")
        return make(eAlternateSelectionSetBehaviorType, true, std::wstring(valueText));
    if (typeName == L"GP-executingBehavior")
        return make(eExecutionBehaviorType, true, std::wstring(valueText));

    // Any other type name is taken for a serialized object. The factory is found by, and reads,
    // the whole text including its type name; without a factory or an object the result is null.
    Kr::SerializableObjectFactory* factory = Kr::SerializableObjectFactory::findFactory(text);
    Kr::SerializableObject* object = factory ? factory->deserialize(text) : nullptr;
    if (!object)
        return nullptr;
    argument->m_type = eObject;
    argument->m_object = object;
    return argument.release();
}

} // namespace Kv
