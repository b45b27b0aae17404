#pragma once

#include "Foundation/Export.h"

#include <mutex>
#include <string>

namespace Kr {

/// What the command line pre-fills into the sign-in and registration forms. Held in memory only,
/// for the life of the process: nothing here writes these texts to a log, a console or a file.
/// Safe from any thread.
class KR_PLATFORM_API AutologinData {
public:
    static AutologinData& get();

    void setPrefilledUsername(const std::wstring& value);
    void setPrefilledPassword(const std::wstring& value);
    void setPrefilledFirstame(const std::wstring& value);
    void setPrefilledLastname(const std::wstring& value);
    void setPrefilledEmail(const std::wstring& value);

    /// Empty until set.
    std::wstring prefilledUsername() const;
    std::wstring prefilledPassword() const;
    std::wstring prefilledFirstname() const;
    std::wstring prefilledLastname() const;
    std::wstring prefilledEmail() const;

    /// Forgets every pre-filled text, overwriting the memory that held it.
    void clear();

    AutologinData(const AutologinData&) = delete;
    AutologinData& operator=(const AutologinData&) = delete;

private:
    AutologinData() = default;
    ~AutologinData();

    void set(std::wstring& field, const std::wstring& value);
    std::wstring read(const std::wstring& field) const;

    mutable std::mutex m_mutex;
    std::wstring m_username;
    std::wstring m_password;
    std::wstring m_firstname;
    std::wstring m_lastname;
    std::wstring m_email;
};

} // namespace Kr
