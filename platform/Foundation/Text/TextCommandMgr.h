#pragma once

#include "Foundation/Export.h"
#include "Foundation/Text/TextCommandResult.h"
#include "Foundation/Text/Tokenizer.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace Kr {

class TextCommand;
class TextCommandSubjectArea;

/// Finds and runs text commands. A line is the command's full name ("Group.Name", matched without
/// regard to ASCII case) followed by its flags and parameters (`Kr::Tokenizer`). The name "?" lists
/// the commands instead: "? Group.Name" just that command, hidden or not, "? Group" (or "Group.?")
/// the commands of the group, any other "? prefix" those whose name starts with the prefix; "/all"
/// the hidden ones too.
///
/// Commands and subject areas register themselves; the first live registration of a name is the
/// one found. Registration is safe from any thread; a command runs on the caller's thread and may
/// run further lines.
class KR_PLATFORM_API TextCommandMgr {
public:
    /// What a run does besides executing the command.
    struct Options {
        /// While a transcript records, the line is recorded before the command runs; the lines that
        /// the command's own work writes are then nested under it and left out.
        bool record = true;
        /// The line goes to the application log, and a failure with its message.
        bool log = true;
        /// The result's message is written to the console.
        bool echo = false;
        /// A command that answers `isAvailable` false is refused. A check that destroys its command
        /// fails the line as a line of a command that is not there; one that registers another
        /// command of the name in its place, at any address, has that one asked in turn; a line whose
        /// newcomers go on replacing themselves is refused after the eighth.
        bool checkAvailability = true;
        /// Where given, set once the command ran, where the line was recorded as its command was
        /// about to run, or held back by a line that stands for it, or where it was not and lines
        /// made under it were written in its place, which stand for what it did, in the script
        /// being recorded as the command returns, or held back by a line still to be asked for,
        /// itself or through the lines held back between and past guards, which stands for it
        /// wherever it is written, or by one among them written on its own among the lines kept,
        /// or by the line it, or the last of the lines held back between, was made under, gone
        /// since with nothing holding that one back in its place, which was handed over among the
        /// lines kept and stands there, or silenced so by a guard with no standing line past it, or
        /// by the guard it was made under, gone since, whatever the script; left as it is otherwise
        /// (a line that fails before its command runs, one not recorded, or one recorded in a
        /// script that the command replaced with a new one).
        bool* recorded = nullptr;
    };

    static TextCommandMgr& get();

    TextCommandResult executeCommand(std::wstring_view line, const Options& options);
    TextCommandResult executeCommand(std::wstring_view line) { return executeCommand(line, Options{}); }
    /// Runs a tokenized line, whose first token is the command name. `output` receives the result's
    /// message. The flags are those of `Options`, in its order.
    TextCommandResult executeCommand(const Tokens& tokens, std::wstring& output, bool record, bool log, bool echo,
                                     bool checkAvailability);
    TextCommandResult executeCommand(const Tokens& tokens, const Options& options);
    /// Runs a line without writing anything to the console.
    TextCommandResult executeCommandWithoutOutput(std::wstring_view line, bool record);

    /// True while a text command runs on any thread.
    bool runningTextCmds() const { return m_running.load() > 0; }

    /// The command found under the full name, or null.
    TextCommand* findCommand(std::wstring_view fullName) const;
    /// The commands found under their names, ordered by full name without regard to case.
    std::vector<TextCommand*> commands() const;
    TextCommandSubjectArea* findSubjectArea(std::wstring_view name) const;
    std::vector<TextCommandSubjectArea*> subjectAreas() const;

    /// The "?" listing, as the result's message: one line per area, then one line per command with
    /// its help text; a prefix as the class comment says. A help text that throws fails the listing
    /// as a throw of the command's run does ("Group.Name failed: ...").
    TextCommandResult help(std::wstring_view prefix = {}, bool all = false) const;

    /// Names compare equal without regard to ASCII case.
    static bool sameName(std::wstring_view a, std::wstring_view b);

private:
    friend class TextCommand;
    friend class TextCommandSubjectArea;

    TextCommandMgr() = default;

    /// One registration of a command or an area. Its serial tells it apart from every other
    /// registration, before or after it, even one of an object that came at the same address.
    template <class Entry>
    struct Registration {
        Entry* entry = nullptr;
        std::uint64_t serial = 0;
    };

    /// Answers whether the command is the one found under its name.
    bool add(TextCommand* command);
    void remove(TextCommand* command);
    bool isFound(const TextCommand* command) const;
    void add(TextCommandSubjectArea* area);
    void remove(TextCommandSubjectArea* area);

    /// Runs the line's tokens; OWNED, the same tokens when the manager made them, gives their texts
    /// to the command's parameters.
    TextCommandResult executeTokens(const Tokens& tokens, Tokens* owned, const Options& options);
    /// The registration found under the full name; a null entry when there is none.
    Registration<TextCommand> findRegistration(std::wstring_view fullName) const;
    TextCommandResult run(Registration<TextCommand> found, const Tokens& tokens, Tokens* owned, const Options& options);
    /// The command found under the first name registered after AFTER (the first name of all for
    /// null), whose folded name is put in KEY; null past the last.
    const TextCommand* nextCommand(const std::wstring* after, std::wstring& key) const;

    mutable std::mutex m_mutex;
    // Keyed by the folded full name; every live registration in order, the first one found.
    std::map<std::wstring, std::vector<Registration<TextCommand>>> m_commands;
    std::map<std::wstring, std::vector<Registration<TextCommandSubjectArea>>> m_areas;
    // The serial of the last registration made.
    std::uint64_t m_serial = 0;
    std::atomic<int> m_running{0};
};

} // namespace Kr
