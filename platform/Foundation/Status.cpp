/*
 * Builds, merges and prints trees of status codes. A status holds top-level codes, each with its
 * nested children, and the severity tests, the flattening and the text walk that tree recursively,
 * so a nested error counts as much as a top-level one. Severity is worked out at each call and not
 * stored, so it follows whatever has been added.
 */
#include "Foundation/Status.h"

#include <algorithm>

namespace Kr {

StatusCode::StatusCode(Type type, std::wstring message, std::string code)
    : m_type(type)
    , m_message(std::move(message))
    , m_code(std::move(code))
{
}

StatusCode StatusCode::makeError(std::wstring message, std::string code)
{
    return {Type::Error, std::move(message), std::move(code)};
}

StatusCode StatusCode::makeWarning(std::wstring message, std::string code)
{
    return {Type::Warning, std::move(message), std::move(code)};
}

StatusCode StatusCode::makeNote(std::wstring message, std::string code)
{
    return {Type::Note, std::move(message), std::move(code)};
}

namespace {
void appendText(const StatusCode& code, int depth, std::wstring& out)
{
    // A code without a message writes no line, yet its children are still visited and stay
    // indented one level below it.
    if (!code.message().empty()) {
        if (!out.empty())
            out += L'\n';
        // Two spaces a level: a code at depth 2 starts after four spaces.
        out.append(static_cast<size_t>(depth) * 2, L' ');
        out += code.message();
    }
    for (const auto& child : code.children())
        appendText(child, depth + 1, out);
}

void flatten(const StatusCode& code, std::vector<StatusCode>& out)
{
    // The copy brings its own children along, so a nested code shows up both inside its parent's
    // entry and as an entry of its own.
    out.push_back(code);
    for (const auto& child : code.children())
        flatten(child, out);
}

// Tests a code before its children and stops at the first match. An empty list answers false,
// which makes an empty status ok.
bool anyOf(const std::vector<StatusCode>& codes, bool (StatusCode::*test)() const)
{
    return std::any_of(codes.begin(), codes.end(),
                       [&](const StatusCode& code) { return (code.*test)() || anyOf(code.children(), test); });
}
} // namespace

std::wstring StatusCode::toString() const
{
    std::wstring text;
    appendText(*this, 0, text);
    return text;
}

bool Status::isOk() const
{
    return !isError() && !isWarning();
}

bool Status::isError() const
{
    return anyOf(m_codes, &StatusCode::isError);
}

bool Status::isWarning() const
{
    return anyOf(m_codes, &StatusCode::isWarning);
}

void Status::add(StatusCode code)
{
    m_codes.push_back(std::move(code));
}

void Status::addError(std::wstring message, std::string code)
{
    add(StatusCode::makeError(std::move(message), std::move(code)));
}

void Status::addWarning(std::wstring message, std::string code)
{
    add(StatusCode::makeWarning(std::move(message), std::move(code)));
}

void Status::addNote(std::wstring message, std::string code)
{
    add(StatusCode::makeNote(std::move(message), std::move(code)));
}

Status& Status::operator+=(const Status& other)
{
    // A vector cannot insert a range of its own elements, as growing may move them during the
    // insert, so adding a status to itself goes through a copy.
    if (this == &other) {
        auto copy = other.m_codes;
        m_codes.insert(m_codes.end(), copy.begin(), copy.end());
        return *this;
    }
    m_codes.insert(m_codes.end(), other.m_codes.begin(), other.m_codes.end());
    m_reported = m_reported || other.m_reported;
    // The first non-zero exit code stays: 0 merged with 3 gives 3, and merging 5 after that leaves
    // 3.
    if (!m_exitCode)
        m_exitCode = other.m_exitCode;
    return *this;
}

std::vector<StatusCode> Status::getFlattenedStatusCodes() const
{
    std::vector<StatusCode> codes;
    for (const auto& code : m_codes)
        flatten(code, codes);
    return codes;
}

int Status::exitCode() const
{
    if (m_exitCode)
        return m_exitCode;
    return isError() ? 1 : 0;
}

std::wstring Status::toString() const
{
    std::wstring text;
    for (const auto& code : m_codes)
        appendText(code, 0, text);
    return text;
}

void Status::clear()
{
    m_codes.clear();
    m_interfaceHost.clear();
    m_reported = false;
    m_exitCode = 0;
}

} // namespace Kr
