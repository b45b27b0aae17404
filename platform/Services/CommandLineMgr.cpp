#include "Services/CommandLineMgr.h"

#include <algorithm>
#include <cwctype>

namespace Kr {

namespace {

bool sameIgnoringCase(std::wstring_view a, std::wstring_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) {
               return std::towlower(static_cast<wint_t>(x)) == std::towlower(static_cast<wint_t>(y));
           });
}

std::wstring_view withoutOptionPrefix(std::wstring_view argument)
{
    if (argument.starts_with(L"--"))
        return argument.substr(2);
    if (argument.starts_with(L"-") || argument.starts_with(L"/"))
        return argument.substr(1);
    return {};
}

} // namespace

CommandLineMgr& CommandLineMgr::get()
{
    static CommandLineMgr mgr;
    return mgr;
}

void CommandLineMgr::setArguments(std::vector<std::wstring> arguments)
{
    std::lock_guard lock(m_mutex);
    m_arguments = std::move(arguments);
}

std::vector<std::wstring> CommandLineMgr::arguments() const
{
    std::lock_guard lock(m_mutex);
    return m_arguments;
}

bool CommandLineMgr::optionInCommandLine(std::wstring_view option)
{
    if (option.empty())
        return false;
    const auto arguments = get().arguments();
    return std::any_of(arguments.begin(), arguments.end(), [option](const std::wstring& argument) {
        const auto name = withoutOptionPrefix(argument);
        return !name.empty() && sameIgnoringCase(name, option);
    });
}

} // namespace Kr
