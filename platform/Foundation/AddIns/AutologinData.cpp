/*
 * Holds five texts behind one mutex. Setters and getters pass through `set` and `read`, which lock
 * for one field at a time, so reading two fields is not one step: another thread may change the
 * second in between.
 */
#include "Foundation/AddIns/AutologinData.h"

#include <algorithm>

namespace Kr {

namespace {

// Overwrites the characters before the text lets go of them, so that a secret does not linger
// in freed memory.
void wipe(std::wstring& text)
{
    // Has to come before the clear, after which the range is empty and nothing would be
    // overwritten.
    std::fill(text.begin(), text.end(), L'\0');
    text.clear();
}

} // namespace

AutologinData& AutologinData::get()
{
    static AutologinData instance;
    return instance;
}

AutologinData::~AutologinData()
{
    clear();
}

void AutologinData::set(std::wstring& field, const std::wstring& value)
{
    std::lock_guard lock(m_mutex);
    // Assigning a longer text may free the old buffer, so it is overwritten first. The value must
    // not be the field itself; the getters return copies, so callers cannot pass it.
    wipe(field);
    field = value;
}

std::wstring AutologinData::read(const std::wstring& field) const
{
    std::lock_guard lock(m_mutex);
    return field;
}

void AutologinData::setPrefilledUsername(const std::wstring& value)
{
    set(m_username, value);
}

void AutologinData::setPrefilledPassword(const std::wstring& value)
{
    set(m_password, value);
}

void AutologinData::setPrefilledFirstame(const std::wstring& value)
{
    set(m_firstname, value);
}

void AutologinData::setPrefilledLastname(const std::wstring& value)
{
    set(m_lastname, value);
}

void AutologinData::setPrefilledEmail(const std::wstring& value)
{
    set(m_email, value);
}

std::wstring AutologinData::prefilledUsername() const
{
    return read(m_username);
}

std::wstring AutologinData::prefilledPassword() const
{
    return read(m_password);
}

std::wstring AutologinData::prefilledFirstname() const
{
    return read(m_firstname);
}

std::wstring AutologinData::prefilledLastname() const
{
    return read(m_lastname);
}

std::wstring AutologinData::prefilledEmail() const
{
    return read(m_email);
}

// Locks once and wipes directly: going through `set` would lock the same non-recursive mutex
// twice.
void AutologinData::clear()
{
    std::lock_guard lock(m_mutex);
    for (auto* field : {&m_username, &m_password, &m_firstname, &m_lastname, &m_email})
        wipe(*field);
}

} // namespace Kr
