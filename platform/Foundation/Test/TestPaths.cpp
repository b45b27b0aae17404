#include "Foundation/Test/TestMgr.h"

#include "Foundation/TextConversion.h"

#include <filesystem>
#include <string_view>
#include <utility>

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

constexpr std::wstring_view dataMark = L"$(DATA)";
constexpr std::wstring_view resultMark = L"$(RESULT)";
constexpr std::wstring_view wipMark = L"$(WIP)";

/// Whether `path` starts with `mark` and a separator; `rest` is what follows.
bool startsWithMark(const std::wstring& path, std::wstring_view mark, std::wstring& rest)
{
    if (path.size() <= mark.size() || path.compare(0, mark.size(), mark) != 0)
        return false;
    const wchar_t separator = path[mark.size()];
    if (separator != L'/' && separator != L'\\')
        return false;
    rest = path.substr(mark.size() + 1);
    return true;
}

} // namespace

bool TestMgr::isRelativePath(const std::wstring& path) const
{
    std::wstring rest;
    return startsWithMark(path, dataMark, rest) || startsWithMark(path, resultMark, rest)
        || startsWithMark(path, wipMark, rest);
}

bool TestMgr::isWIPRelativePath(const std::wstring& path) const
{
    std::wstring rest;
    return startsWithMark(path, wipMark, rest);
}

Status TestMgr::toAbsolutePath(const std::wstring& path, std::wstring& out) const
{
    Status status;
    if (path.empty()) {
        status.addError(L"No path given");
        return status;
    }
    const std::pair<std::wstring_view, const std::wstring*> marks[] = {
        {dataMark, &m_testDataPath}, {resultMark, &m_testResultPath}, {wipMark, &m_wipPath}};
    for (const auto& [mark, folder] : marks) {
        std::wstring rest;
        if (!startsWithMark(path, mark, rest))
            continue;
        if (folder->empty()) {
            status.addError(L"No folder is set for " + path);
            return status;
        }
        out = fromPath((toPath(*folder) / toPath(rest)).lexically_normal());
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
    return markedRelative(path, m_testDataPath, dataMark.data(), marked, out);
}

bool TestMgr::toRelativeResultPath(const std::wstring& path, std::wstring& out, bool marked) const
{
    return markedRelative(path, m_testResultPath, resultMark.data(), marked, out);
}

bool TestMgr::toWIPRelativePath(const std::wstring& path, std::wstring& out) const
{
    return markedRelative(path, m_wipPath, wipMark.data(), true, out);
}

bool TestMgr::getWIPRPByIdentifier(const std::wstring& identifier, std::wstring& out) const
{
    if (identifier.empty() || m_wipPath.empty())
        return false;
    std::string suffix(1, '_');
    suffix += toUtf8(identifier);
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator it(toPath(m_wipPath), error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.size() > suffix.size() && name.ends_with(suffix) && it->is_regular_file(error))
            return toWIPRelativePath(fromPath(it->path()), out);
    }
    return false;
}

} // namespace Kr::Test
