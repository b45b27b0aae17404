/*
 * Keeps one process-wide table of texts by error code, seeded on first use and extended through
 * define.
 */
#include "Foundation/ErrorCodeDefs.h"

namespace Kr {

ErrorCodeDefMgr& ErrorCodeDefMgr::get()
{
    static ErrorCodeDefMgr instance;
    return instance;
}

ErrorCodeDefMgr::ErrorCodeDefMgr()
{
    m_definitions[DATA_MODEL_CORRUPTED_FILE] = {
        L"Corrupt file", L"The file could not be opened because its data is damaged. Restore it from a saved version."};
}

const ErrorCodeDefMgr::Definition& ErrorCodeDefMgr::definition(const std::string& code) const
{
    // Static, because the caller receives a reference that must outlive this call.
    static const Definition none;
    const auto found = m_definitions.find(code);
    return found == m_definitions.end() ? none : found->second;
}

void ErrorCodeDefMgr::define(const std::string& code, Definition definition)
{
    // Defining a code again overwrites its texts in place, so references handed out earlier show
    // the new ones.
    m_definitions[code] = std::move(definition);
}

} // namespace Kr
