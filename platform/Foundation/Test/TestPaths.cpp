#include "Foundation/Test/TestMgr.h"

#include "Foundation/TextConversion.h"

#include <filesystem>

namespace Kr::Test {

namespace {

std::filesystem::path toPath(const std::wstring& text)
{
    return std::filesystem::path(toUtf8(text));
}

std::wstring fromPath(const std::filesystem::path& path)
{
    return fromUtf8(path.generic_string());
}

/// The part of `path` below `folder`, or nothing when it is not inside it.
bool relativeTo(const std::wstring& path, const std::wstring& folder, std::wstring& out)
{
    if (path.empty() || folder.empty())
        return false;
    const auto base = toPath(folder).lexically_normal();
    const auto full = toPath(path).lexically_normal();
    const auto relative = full.lexically_relative(base);
    if (relative.empty() || *relative.begin() == "..")
        return false;
    out = fromPath(relative);
    return true;
}

bool markedRelative(const std::wstring& path, const std::wstring& folder, const wchar_t* mark, bool marked,
                    std::wstring& out)
{
    std::wstring relative;
    if (!relativeTo(path, folder, relative))
        return false;
    out = marked ? std::wstring(mark) + L"/" + relative : relative;
    return true;
}

} // namespace

Status TestMgr::toAbsolutePath(const std::wstring& path, std::wstring& out) const
{
    Status status;
    if (path.empty()) {
        status.addError(L"No path given");
        return status;
    }
    auto full = toPath(path);
    if (full.is_relative()) {
        std::error_code error;
        const auto base = m_testDataPath.empty() ? std::filesystem::current_path(error) : toPath(m_testDataPath);
        if (error) {
            status.addError(L"Cannot make an absolute path of " + path);
            return status;
        }
        full = base / full;
    }
    out = fromPath(full.lexically_normal());
    return status;
}

bool TestMgr::isWithinTestDataPath(const std::wstring& path) const
{
    std::wstring relative;
    return relativeTo(path, m_testDataPath, relative);
}

bool TestMgr::isWithinTestResultPath(const std::wstring& path) const
{
    std::wstring relative;
    return relativeTo(path, m_testResultPath, relative);
}

bool TestMgr::toRelativeDataPath(const std::wstring& path, std::wstring& out, bool marked) const
{
    return markedRelative(path, m_testDataPath, L"$(DATA)", marked, out);
}

bool TestMgr::toRelativeResultPath(const std::wstring& path, std::wstring& out, bool marked) const
{
    return markedRelative(path, m_testResultPath, L"$(RESULT)", marked, out);
}

bool TestMgr::toWIPRelativePath(const std::wstring& path, std::wstring& out) const
{
    return markedRelative(path, m_wipPath, L"$(WIP)", true, out);
}

} // namespace Kr::Test
