/*
 * Listens for message events while an object lives and hands the text of each accepted message to
 * the writer as a single line. A new message is first filtered, then checked against the ids
 * already shown, and only then turned into text: tags and entities are read first, blanks are
 * folded last. Dismissing a message forgets its id, so the same message can be written again if it
 * is posted later.
 */
#include "MessageLines.h"

#include "Notifications/AlertMessage.h"
#include "Notifications/Message.h"

#include <cwctype>
#include <set>
#include <utility>

namespace KvHost {

namespace {

std::wstring_view kindOf(Kv::Message::Severity severity)
{
    switch (severity) {
    case Kv::Message::Severity::Error: return L"Error";
    case Kv::Message::Severity::Warning: return L"Warning";
    case Kv::Message::Severity::Information: return L"Information";
    default: return L"Message";
    }
}

bool isTagStart(std::wstring_view text, std::size_t at)
{
    // A letter, slash or exclamation mark must follow directly, so the sign in "a < b" stays text
    // while "<b" starts a tag.
    if (at + 1 >= text.size() || text[at] != L'<')
        return false;
    const wchar_t next = text[at + 1];
    return std::iswalpha(next) || next == L'/' || next == L'!';
}

bool hasTags(std::wstring_view text)
{
    for (std::size_t at = text.find(L'<'); at != std::wstring_view::npos; at = text.find(L'<', at + 1))
        if (isTagStart(text, at) && text.find(L'>', at) != std::wstring_view::npos)
            return true;
    return false;
}

/// The lower-case name of the tag that starts at `<`, without its slash.
std::wstring tagName(std::wstring_view tag)
{
    // The name ends at the first character that is not alphanumeric, so "</DIV" and "<div
    // class=..." both give "div".
    std::wstring name;
    std::size_t at = 1;
    if (at < tag.size() && tag[at] == L'/')
        ++at;
    for (; at < tag.size() && std::iswalnum(tag[at]); ++at)
        name += static_cast<wchar_t>(std::towlower(tag[at]));
    return name;
}

bool readsAsBlank(const std::wstring& name)
{
    static const std::set<std::wstring> blanks = {L"br", L"p",  L"div", L"li", L"ul", L"ol", L"tr", L"td",
                                                  L"th", L"h1", L"h2",  L"h3", L"h4", L"h5", L"h6", L"table"};
    return blanks.count(name) != 0;
}

/// The character an entity at `&` stands for, and its length; nothing for text that is no entity.
std::pair<wchar_t, std::size_t> entityAt(std::wstring_view text, std::size_t at)
{
    const std::size_t end = text.find(L';', at);
    // The distance limit keeps a plain ampersand from being paired with a semicolon far along in
    // the text.
    if (end == std::wstring_view::npos || end - at > 10)
        return {0, 0};
    const std::wstring_view name = text.substr(at + 1, end - at - 1);
    static const std::pair<std::wstring_view, wchar_t> named[] = {{L"amp", L'&'},  {L"lt", L'<'},    {L"gt", L'>'},
                                                                  {L"quot", L'"'}, {L"apos", L'\''}, {L"nbsp", L' '}};
    for (const auto& [entity, character] : named)
        if (name == entity)
            return {character, end - at + 1};
    if (name.size() > 1 && name[0] == L'#') {
        const bool hex = name[1] == L'x' || name[1] == L'X';
        const std::wstring digits(name.substr(hex ? 2 : 1));
        // Six digits at most keep the number well within what stoul can hold, and an empty string
        // would make it throw.
        if (digits.empty() || digits.size() > 6)
            return {0, 0};
        // Each digit is checked because stoul stops quietly at the first bad one: "12z" would read
        // as 12.
        for (wchar_t digit : digits)
            if (hex ? !std::iswxdigit(digit) : !std::iswdigit(digit))
                return {0, 0};
        const unsigned long code = std::stoul(digits, nullptr, hex ? 16 : 10);
        // Zero, surrogate halves and codes past the end of Unicode name no character, so the
        // entity stays in the text as typed.
        if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return {0, 0};
        return {static_cast<wchar_t>(code), end - at + 1};
    }
    return {0, 0};
}

/// One blank for every run of blanks, line breaks and control characters, none at the ends: a
/// message is one line, and its text cannot move the cursor or colour the terminal.
std::wstring oneLine(std::wstring_view text)
{
    std::wstring line;
    bool blank = false;
    for (wchar_t c : text) {
        if (std::iswspace(c) || std::iswcntrl(c)) {
            // The blank is only noted here and written before the next visible character. Leading
            // blanks are never noted and trailing ones never written: "  a \n b " becomes "a b".
            blank = !line.empty();
            continue;
        }
        if (blank)
            line += L' ';
        blank = false;
        line += c;
    }
    return line;
}

} // namespace

MessageLines::MessageLines(Writer writer)
    : m_writer(std::move(writer))
{
    Kv::MessageEventSource::get().subscribe(this);
}

MessageLines::~MessageLines()
{
    // The source was given this object's own pointer, so it must be withdrawn before the object
    // goes.
    Kv::MessageEventSource::get().unsubscribe(this);
}

std::wstring MessageLines::plainText(std::wstring_view text)
{
    // Without a complete tag the text is not treated as HTML, and even its entities stay as typed:
    // "&lt;" alone is kept, while "<b>&lt;</b>" gives "<".
    if (!hasTags(text))
        return std::wstring(text);
    std::wstring plain;
    for (std::size_t at = 0; at < text.size();) {
        if (isTagStart(text, at)) {
            const std::size_t end = text.find(L'>', at);
            // A tag start with no closing bracket falls through and is copied as ordinary text.
            if (end != std::wstring_view::npos) {
                if (readsAsBlank(tagName(text.substr(at, end - at))))
                    plain += L' ';
                at = end + 1;
                continue;
            }
        }
        if (text[at] == L'&') {
            if (const auto [character, length] = entityAt(text, at); length != 0) {
                plain += character;
                // Skipping the whole entity means its result is not read again: "&amp;lt;" gives
                // "&lt;", not "<".
                at += length;
                continue;
            }
        }
        plain += text[at++];
    }
    return plain;
}

std::wstring MessageLines::lineOf(const Kv::Message& message)
{
    // Folding has to come after the entities are read, since one such as "&#10;" can itself
    // produce a line break or control character.
    return std::wstring(kindOf(message.severity())) + L": " + oneLine(plainText(message.text()));
}

void MessageLines::messageCreated(Kv::MessageEvent* event)
{
    const Kv::Message* message = event ? event->message() : nullptr;
    // This test comes before the id is stored, so a message posted while hidden can still be
    // written if it is posted again once visible.
    if (!message || !message->visible() || dynamic_cast<const Kv::AlertMessage*>(message))
        return;
    // A message posted twice is still one message to the user.
    if (!m_shown.insert(message->uniqueId()).second)
        return;
    // The id is already stored by now, so the same message posted again from within the writer is
    // not written twice.
    m_writer(lineOf(*message));
}

void MessageLines::messageDismissed(Kv::MessageEvent* event)
{
    if (const Kv::Message* message = event ? event->message() : nullptr)
        m_shown.erase(message->uniqueId());
}

} // namespace KvHost
