#include "Foundation/Text/TextCommand.h"

#include "Foundation/Text/PythonTextCommandInfo.h"
#include "Foundation/Text/TextCommandMgr.h"

namespace Kr {

namespace {

std::wstring joinName(const std::wstring& group, const std::wstring& name)
{
    return group.empty() ? name : group + L"." + name;
}

} // namespace

TextCommand::TextCommand(std::wstring group, std::wstring name, std::wstring helpText, std::string paramFormat,
                         bool hidden, bool mainThreadBound, MCPCmdType type)
    : m_group(std::move(group))
    , m_name(std::move(name))
    , m_fullName(joinName(m_group, m_name))
    , m_helpText(std::move(helpText))
    , m_paramFormat(std::move(paramFormat))
    , m_hidden(hidden)
    , m_mainThreadBound(mainThreadBound)
    , m_type(type)
{
    TextCommandMgr::get().add(this);
}

TextCommand::~TextCommand()
{
    if (m_pythonInfo && m_pythonInfo->command() == this)
        m_pythonInfo->install(nullptr);
    TextCommandMgr::get().remove(this);
}

bool TextCommand::isRegistered() const
{
    return TextCommandMgr::get().isFound(this);
}

FunctionTextCommand::FunctionTextCommand(std::wstring group, std::wstring name, std::wstring helpText, Body body,
                                         std::string paramFormat, bool hidden, bool mainThreadBound, MCPCmdType type)
    : TextCommand(std::move(group), std::move(name), std::move(helpText), std::move(paramFormat), hidden,
                  mainThreadBound, type)
    , m_body(std::move(body))
{
}

TextCommandResult FunctionTextCommand::execute(const TextCommandParameters& parameters)
{
    return m_body ? m_body(parameters) : TextCommandResult(1, L"Command " + fullName() + L" has no body");
}

TextCommandSubjectArea::TextCommandSubjectArea(std::wstring name, std::wstring description, bool hidden)
    : m_name(std::move(name))
    , m_description(std::move(description))
    , m_hidden(hidden)
{
    TextCommandMgr::get().add(this);
}

TextCommandSubjectArea::~TextCommandSubjectArea()
{
    TextCommandMgr::get().remove(this);
}

} // namespace Kr
