#pragma once

#include "Common/Export.h"
#include "Foundation/Status.h"
#include "Foundation/Text/TextCommand.h"

#include <map>
#include <string>

namespace Kv {

class CommandContext;

/// The base of a text command that gives one command definition a transcript line of its own and
/// replays it. Registered by its lower-cased definition id for its whole life, so the transcript
/// writer finds it; the first of two for one id stays registered.
class KV_API TranscriptedCommandTextCommand : public Kr::TextCommand {
public:
    TranscriptedCommandTextCommand(std::wstring group, std::wstring name, std::wstring helpText,
                                   std::string paramFormat, bool hidden, bool supportOptionalArguments,
                                   std::wstring commandDefId);
    ~TranscriptedCommandTextCommand() override;

    /// Case-insensitive; null when none is registered.
    static TranscriptedCommandTextCommand* findTranscriptedCommandTextCommand(const std::wstring& id);

    Kr::TextCommandResult execute(const Kr::TextCommandParameters& parameters) override;

    const std::wstring& commandDefId() const { return m_commandDefId; }
    bool supportOptionalArguments() const { return m_supportOptionalArguments; }
    /// A text command run after a successful replay.
    void postTextCommand(const std::wstring& command) { m_postTextCommand = command; }
    const std::wstring& postTextCommand() const { return m_postTextCommand; }

    /// Fills the context from the line's tokens: typed arguments go into it, every other token is
    /// handed to `onInitCommandContext` as a positional parameter.
    void initCommandContext(const Kr::TextCommandParameters& parameters, CommandContext& context, Kr::Status& status);

protected:
    virtual Kr::TextCommandResult onPostExecute(const Kr::TextCommandParameters& parameters);
    /// Fills the remaining arguments from the positional parameters.
    virtual void onInitCommandContext(const Kr::TextCommandParameters& positional, CommandContext& context,
                                      Kr::Status& status) = 0;

private:
    static std::map<std::wstring, TranscriptedCommandTextCommand*>& transcriptedCommandTextCommands();

    bool m_supportOptionalArguments;
    std::wstring m_commandDefId;
    std::wstring m_postTextCommand;
};

} // namespace Kv
