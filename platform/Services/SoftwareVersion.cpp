#include "Services/SoftwareVersion.h"

#include <charconv>
#include <mutex>

namespace Kr {

namespace {

std::mutex s_mutex;

std::string& storedVersion()
{
    static std::string version = "10.0.0";
    return version;
}

bool readNumber(std::string_view& text, unsigned& value, bool last)
{
    const char* end = text.data() + text.size();
    const auto [next, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || next == text.data())
        return false;
    text.remove_prefix(static_cast<std::size_t>(next - text.data()));
    if (last)
        return text.empty();
    if (text.empty() || text.front() != '.')
        return false;
    text.remove_prefix(1);
    return true;
}

} // namespace

std::string SoftwareVersion::currentSoftwareVersion()
{
    std::lock_guard lock(s_mutex);
    return storedVersion();
}

void SoftwareVersion::setCurrentSoftwareVersion(std::string version)
{
    std::lock_guard lock(s_mutex);
    storedVersion() = std::move(version);
}

bool SoftwareVersion::parseVersionString(std::string_view text, unsigned& major, unsigned& minor, unsigned& build)
{
    if (readNumber(text, major, false) && readNumber(text, minor, false) && readNumber(text, build, true))
        return true;
    major = minor = build = 0;
    return false;
}

} // namespace Kr
