/*
 * Carries the outcome of the last reading into the next write: a refused reading blocks it, and
 * damaged bytes are kept aside before the file is replaced.
 */
#include "Foundation/Files/SettingsFile.h"

namespace Kr {

FileUtil::ReadResult SettingsFile::read(std::string& text)
{
    m_damaged.clear();
    const FileUtil::ReadResult result = FileUtil::readFile(m_path, text, &m_reason);
    m_refused = result == FileUtil::ReadResult::Unreadable;
    return result;
}

void SettingsFile::damaged(std::string text)
{
    m_damaged = std::move(text);
}

bool SettingsFile::write(std::string_view text)
{
    if (m_refused) {
        FileUtil::reportNotSaved(m_path, L"it could not be read (" + m_reason + L"), so it is not written over");
        return false;
    }
    if (!m_damaged.empty()) {
        if (FileUtil::keepDamaged(m_path, m_damaged).empty()) {
            FileUtil::reportNotSaved(m_path, keepingFailed);
            return false;
        }
        // Forgotten only once a copy is kept, so a failed keeping is tried again at the next write
        // and a successful one is not repeated.
        m_damaged.clear();
    }
    std::wstring reason;
    if (FileUtil::writeTextFile(m_path, text, &reason))
        return true;
    FileUtil::reportNotSaved(m_path, reason);
    return false;
}

} // namespace Kr
