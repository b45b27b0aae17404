#include "Foundation/Text/PythonTextCommandInfo.h"

#include "Foundation/Text/TextCommand.h"

#include <algorithm>

namespace Kr {

PythonTextCommandInfo::PythonTextCommandInfo(std::string argumentFormat, std::string format, std::string optionalFormat,
                                             std::vector<std::string> optionalArgumentNames,
                                             std::vector<std::string> argumentNames)
    : m_argumentFormat(std::move(argumentFormat))
    , m_format(std::move(format))
    , m_optionalFormat(std::move(optionalFormat))
    , m_optionalArgumentNames(std::move(optionalArgumentNames))
    , m_argumentNames(std::move(argumentNames))
{
}

PythonTextCommandInfo::~PythonTextCommandInfo()
{
    if (m_command && m_command->pythonInfo() == this)
        m_command->install(nullptr);
}

std::size_t PythonTextCommandInfo::requiredArguments() const
{
    const auto bar = m_argumentFormat.find('|');
    return bar == std::string::npos ? maximumArguments() : bar;
}

std::size_t PythonTextCommandInfo::maximumArguments() const
{
    return static_cast<std::size_t>(
        std::count_if(m_argumentFormat.begin(), m_argumentFormat.end(), [](char code) { return code != '|'; }));
}

} // namespace Kr
