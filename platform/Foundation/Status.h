#pragma once

#include "Foundation/Export.h"
#include "Foundation/InterfaceHost.h"
#include "Foundation/UniqueString.h"

#include <memory>
#include <string>
#include <vector>

namespace Kr {

/// The interfaces that ride on a status or on one of its codes (see `InterfaceHost`).
class KR_PLATFORM_API InterfaceCarrier {
public:
    /// Never null.
    InterfaceHost* interfaceHost() { return &m_interfaceHost; }
    const InterfaceHost* interfaceHost() const { return &m_interfaceHost; }
    /// A hosted interface that answers the id, or null.
    void* queryInterface(const UniqueString* id) const { return m_interfaceHost.queryInterface(id); }
    template <class T>
    T* query() const
    {
        return m_interfaceHost.query<T>();
    }

protected:
    InterfaceHost m_interfaceHost;
};

/// One entry of a status: a severity, a user-facing message, an optional machine code, and
/// nested entries that explain it.
class KR_PLATFORM_API StatusCode : public InterfaceCarrier {
public:
    enum class Type { Ok = 0, Note = 1, Warning = 2, Error = 3 };

    StatusCode() = default;
    StatusCode(Type type, std::wstring message, std::string code = {});

    static StatusCode makeError(std::wstring message, std::string code = {});
    static StatusCode makeWarning(std::wstring message, std::string code = {});
    static StatusCode makeNote(std::wstring message, std::string code = {});

    Type statusCodeType() const { return m_type; }
    bool isOk() const { return m_type == Type::Ok || m_type == Type::Note; }
    bool isError() const { return m_type == Type::Error; }
    bool isWarning() const { return m_type == Type::Warning; }
    const std::string& code() const { return m_code; }
    bool hasCode() const { return !m_code.empty(); }
    const std::wstring& message() const { return m_message; }
    /// Rewords the code; its type, machine code, nested entries and hosted interfaces stay.
    void setMessage(std::wstring message) { m_message = std::move(message); }

    const std::vector<StatusCode>& children() const { return m_children; }
    void addChild(StatusCode child) { m_children.push_back(std::move(child)); }

    /// The message, then the nested messages indented below it.
    std::wstring toString() const;

    /// Codes are equal by what they say; the interfaces riding on them do not count.
    friend bool operator==(const StatusCode& a, const StatusCode& b)
    {
        return a.m_type == b.m_type && a.m_message == b.m_message && a.m_code == b.m_code
            && a.m_children == b.m_children;
    }

private:
    Type m_type = Type::Ok;
    std::wstring m_message;
    std::string m_code;
    std::vector<StatusCode> m_children;
};

/// The result record that operations fill: their status codes in order, a reported mark and an
/// exit code. Ok means no warning and no error; an error makes the exit code non-zero.
/// The interfaces it carries ride on the status as a whole, apart from those of its codes.
class KR_PLATFORM_API Status : public InterfaceCarrier {
public:
    Status() = default;

    /// True while the status holds no warning and no error.
    bool isOk() const;
    /// True only when it holds an error.
    bool isError() const;
    bool isWarning() const;

    void add(StatusCode code);
    void addError(std::wstring message, std::string code = {});
    void addWarning(std::wstring message, std::string code = {});
    void addNote(std::wstring message, std::string code = {});
    Status& operator+=(const Status& other);

    const std::vector<StatusCode>& getTopLevelStatusCodes() const { return m_codes; }
    /// Every code, each followed by its nested ones, depth first.
    std::vector<StatusCode> getFlattenedStatusCodes() const;

    bool reported() const { return m_reported; }
    void reported(bool value) { m_reported = value; }

    /// 0 when there is no error, else the explicitly set code or 1.
    int exitCode() const;
    void exitCode(int value) { m_exitCode = value; }

    /// The messages of all codes, one a line.
    std::wstring toString() const;
    /// Empties the status, its hosted interfaces included.
    void clear();

private:
    std::vector<StatusCode> m_codes;
    bool m_reported = false;
    int m_exitCode = 0;
};

} // namespace Kr
