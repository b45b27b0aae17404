#pragma once

#include "Foundation/Export.h"

#include <string>
#include <string_view>
#include <vector>

namespace Kr {

/// An action that an add-in contributes to the host's command line. Each action registers itself
/// while it lives; the host finds it by its name or its short letter, hands it the text that
/// followed it on the command line and runs it. Construction, destruction and running happen on
/// the thread that processes the command line.
class KR_PLATFORM_API CommandLineAction {
public:
    /// Whether the action reads the text that follows it.
    enum EArgument { NoArgument = 0, Argument = 1 };

    /// BATCH says that the action gives the run a job of its own; HIDDEN keeps it out of the help
    /// text. A letter of 0 means none. The first live action of a name or letter is the one found.
    CommandLineAction(std::string name, char letter, std::wstring description, EArgument argument, bool batch,
                      bool hidden);
    virtual ~CommandLineAction();
    CommandLineAction(const CommandLineAction&) = delete;
    CommandLineAction& operator=(const CommandLineAction&) = delete;

    const std::string& name() const { return m_name; }
    char letter() const { return m_letter; }
    const std::wstring& description() const { return m_description; }
    EArgument argument() const { return m_argument; }
    bool batch() const { return m_batch; }
    bool hidden() const { return m_hidden; }

    /// The text that followed the action on the command line; empty outside a run.
    const std::wstring& parameters() const { return m_parameters; }

    /// Runs the action with the parameters; answers what the action answers. The parameters may
    /// hold a secret, so the action forgets them, overwritten, when the run ends.
    bool execute(std::wstring parameters);

    /// The live action of that name (matched exactly), or null.
    static CommandLineAction* find(std::string_view name);
    /// The live action of that short letter, or null; 0 finds nothing.
    static CommandLineAction* findByLetter(char letter);
    /// The live actions in the order they were made.
    static std::vector<CommandLineAction*> actions();

protected:
    /// The action's work.
    virtual bool onExecute() = 0;

private:
    std::string m_name;
    char m_letter;
    std::wstring m_description;
    EArgument m_argument;
    bool m_batch;
    bool m_hidden;
    std::wstring m_parameters;
};

} // namespace Kr
