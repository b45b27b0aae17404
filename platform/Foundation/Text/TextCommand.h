#pragma once

#include "Foundation/Export.h"
#include "Foundation/Text/TextCommandParameters.h"
#include "Foundation/Text/TextCommandResult.h"

#include <functional>
#include <string>

namespace Kr {

class PythonTextCommandInfo;

/// The kind of a text command as the scripting bridge sees it.
enum class MCPCmdType { Standard = 0 };

/// A command that can be typed, replayed from a transcript or called from a script, named
/// "Group.Name" (`fullName`). Constructing one registers it with `Kr::TextCommandMgr`; its
/// destructor removes exactly this registration. While another live command holds the same full
/// name, this one is not found (`isRegistered` is false) until that one leaves.
///
/// `hidden` keeps the command out of the "?" listing unless it is asked for with /all;
/// `mainThreadBound` says that the command must run on the user-interface thread (the default
/// answer of `isMainThreadBound`).
class KR_PLATFORM_API TextCommand {
public:
    TextCommand(std::wstring group, std::wstring name, std::wstring helpText, std::string paramFormat = {},
                bool hidden = false, bool mainThreadBound = false, MCPCmdType type = MCPCmdType::Standard);
    virtual ~TextCommand();
    TextCommand(const TextCommand&) = delete;
    TextCommand& operator=(const TextCommand&) = delete;

    /// Runs the command. Called by the manager; may throw, which the manager reports as a failure.
    virtual TextCommandResult execute(const TextCommandParameters& parameters) = 0;

    const std::wstring& group() const { return m_group; }
    const std::wstring& name() const { return m_name; }
    /// The group and the name joined by a point; the name alone when the group is empty.
    const std::wstring& fullName() const { return m_fullName; }
    bool hidden() const { return m_hidden; }
    MCPCmdType commandType() const { return m_type; }
    /// True while the manager finds this command under its full name.
    bool isRegistered() const;

    bool isAvailable() const { return onIsAvailable(); }
    std::wstring helpText() const { return onHelpText(); }
    std::string paramFormat() const { return onParamFormat(); }
    bool isMainThreadBound() const { return onIsMainThreadBound(); }
    /// Whether the command reads the rest of its line as it stands (`Kr::LineReader::rest`), an
    /// unquoted ">" and what follows it included: its line has no output redirection. The manager
    /// refuses a line of any other command that redirects its output. False unless set.
    bool readsItsLineAsItStands() const { return m_asItStands; }
    void readsItsLineAsItStands(bool value) { m_asItStands = value; }

    /// The scripting description of the command, or null. Not owned.
    PythonTextCommandInfo* pythonInfo() const { return m_pythonInfo; }
    void install(PythonTextCommandInfo* info) { m_pythonInfo = info; }

protected:
    virtual bool onIsAvailable() const { return true; }
    virtual std::wstring onHelpText() const { return m_helpText; }
    virtual std::string onParamFormat() const { return m_paramFormat; }
    virtual bool onIsMainThreadBound() const { return m_mainThreadBound; }

private:
    std::wstring m_group;
    std::wstring m_name;
    std::wstring m_fullName;
    std::wstring m_helpText;
    std::string m_paramFormat;
    bool m_hidden;
    bool m_mainThreadBound;
    MCPCmdType m_type;
    bool m_asItStands = false;
    PythonTextCommandInfo* m_pythonInfo = nullptr;
};

/// A text command whose execution is a function: a command states only its names, help and body.
///
///     static Kr::FunctionTextCommand s_dismiss(L"Messages", L"Dismiss", L"Fire message dismiss event",
///                                              &dismissMessage);
class KR_PLATFORM_API FunctionTextCommand final : public TextCommand {
public:
    using Body = std::function<TextCommandResult(const TextCommandParameters&)>;

    FunctionTextCommand(std::wstring group, std::wstring name, std::wstring helpText, Body body,
                        std::string paramFormat = {}, bool hidden = false, bool mainThreadBound = false,
                        MCPCmdType type = MCPCmdType::Standard);

    TextCommandResult execute(const TextCommandParameters& parameters) override;

private:
    Body m_body;
};

/// A named area of text commands, listed by the "?" help. Registers in its constructor and leaves,
/// by identity, in its destructor. `hidden` areas are listed only with /all.
class KR_PLATFORM_API TextCommandSubjectArea {
public:
    TextCommandSubjectArea(std::wstring name, std::wstring description, bool hidden = false);
    virtual ~TextCommandSubjectArea();
    TextCommandSubjectArea(const TextCommandSubjectArea&) = delete;
    TextCommandSubjectArea& operator=(const TextCommandSubjectArea&) = delete;

    const std::wstring& name() const { return m_name; }
    const std::wstring& description() const { return m_description; }
    bool hidden() const { return m_hidden; }

private:
    std::wstring m_name;
    std::wstring m_description;
    bool m_hidden;
};

} // namespace Kr
