#include "Foundation/Text/TextCommandMgr.h"

#include "Foundation/AppLog.h"
#include "Foundation/Text/Console.h"
#include "Foundation/Text/TextCommand.h"
#include "Foundation/Text/TextSyntax.h"
#include "Foundation/Text/Transcript.h"
#include "Foundation/TextConversion.h"

#include <algorithm>
#include <exception>
#include <optional>

namespace Kr {

namespace {

constexpr int failureCode = 1;
constexpr std::wstring_view helpCommand = L"?";
constexpr std::wstring_view noCommand = L"There is no command %1%. Use ? to get help on available commands";
constexpr std::wstring_view notAvailable = L"Command %1% is not available in this context";
// A check of whether a command may run may put another command in its place, which is asked in
// turn: a line whose checks go on doing so is refused after this many newcomers.
constexpr int newcomersAsked = 8;

wchar_t foldCase(wchar_t c)
{
    return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}

std::wstring folded(std::wstring_view text)
{
    std::wstring out(text);
    std::transform(out.begin(), out.end(), out.begin(), foldCase);
    return out;
}

/// Appends the line that records what ran: the text as it was written, so that a command that reads the
/// rest of its line as it stands (commas, a "#", a ">" and all) is recorded as it ran and replays
/// so again; for such a command its trailing blanks are its text's too. Tokens that came otherwise,
/// or a line whose comment stops before its last token, which one recorded line could not hold,
/// are written from the tokens.
void appendRecordedLine(std::wstring& out, const Tokens& tokens, bool asItStands)
{
    const std::wstring& source = tokens.source();
    const bool commentInside = std::any_of(tokens.begin(), tokens.end() - 1, [](const std::shared_ptr<Token>& token) {
        return token->kind() == Token::Comment;
    });
    if (source.empty() || commentInside) {
        out += tokens.toLine();
        return;
    }
    const auto first = std::find_if_not(source.begin(), source.end(), TextSyntax::isBlank);
    const auto last =
        asItStands ? source.end() : std::find_if_not(source.rbegin(), source.rend(), TextSyntax::isBlank).base();
    out.append(first, last);
}

bool startsWithFolded(std::wstring_view text, std::wstring_view prefix)
{
    return text.size() >= prefix.size() && TextCommandMgr::sameName(text.substr(0, prefix.size()), prefix);
}

// The helpers below work on a table of registrations by folded name, as the manager keeps
// commands and subject areas.

template <class Table, class Entry>
void unregister(Table& table, std::wstring_view name, const Entry* entry)
{
    const auto found = table.find(folded(name));
    if (found == table.end())
        return;
    std::erase_if(found->second, [entry](const auto& registration) { return registration.entry == entry; });
    if (found->second.empty())
        table.erase(found);
}

template <class Table>
auto firstFound(const Table& table, std::wstring_view name)
{
    const auto found = table.find(folded(name));
    return found == table.end() ? typename Table::mapped_type::value_type{} : found->second.front();
}

template <class Table>
auto firstOfEach(const Table& table)
{
    std::vector<decltype(Table::mapped_type::value_type::entry)> out;
    out.reserve(table.size());
    for (const auto& [name, registrations] : table)
        out.push_back(registrations.front().entry);
    return out;
}

std::wstring replacePlaceholder(std::wstring_view format, std::wstring_view value)
{
    std::wstring out(format);
    if (const auto at = out.find(L"%1%"); at != std::wstring::npos)
        out.replace(at, 3, value);
    return out;
}

TextCommandResult failure(std::wstring message)
{
    Status status;
    status.addError(message);
    return TextCommandResult(failureCode, std::move(message), std::move(status));
}

/// Keeps the count of running commands for the duration of one run.
class RunningScope {
public:
    explicit RunningScope(std::atomic<int>& count)
        : m_count(count)
    {
        ++m_count;
    }
    ~RunningScope() { --m_count; }
    RunningScope(const RunningScope&) = delete;
    RunningScope& operator=(const RunningScope&) = delete;

private:
    std::atomic<int>& m_count;
};

/// Runs STEP, code of the command's own: what it throws fails the line, named after the command.
/// The name is taken before the step, which may destroy the command.
template <class Step>
TextCommandResult ownCode(std::wstring_view name, Step&& step)
{
    try {
        return step();
    } catch (const std::exception& error) {
        return failure(std::wstring(name) + L" failed: " + fromUtf8(error.what()));
    } catch (...) {
        return failure(std::wstring(name) + L" failed");
    }
}

} // namespace

TextCommandMgr& TextCommandMgr::get()
{
    // Never destroyed: commands of other libraries leave it from their static destructors.
    static auto* manager = new TextCommandMgr;
    return *manager;
}

bool TextCommandMgr::sameName(std::wstring_view a, std::wstring_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](wchar_t x, wchar_t y) { return foldCase(x) == foldCase(y); });
}

bool TextCommandMgr::add(TextCommand* command)
{
    std::lock_guard lock(m_mutex);
    auto& entries = m_commands[folded(command->fullName())];
    entries.push_back({command, ++m_serial});
    if (entries.size() == 1)
        return true;
    AppLogMgr::get().appLog(AppLogMgr::Warning,
                            L"Text command " + command->fullName() + L" is already registered; the first one stays");
    return false;
}

void TextCommandMgr::remove(TextCommand* command)
{
    std::lock_guard lock(m_mutex);
    unregister(m_commands, command->fullName(), command);
}

bool TextCommandMgr::isFound(const TextCommand* command) const
{
    std::lock_guard lock(m_mutex);
    return firstFound(m_commands, command->fullName()).entry == command;
}

void TextCommandMgr::add(TextCommandSubjectArea* area)
{
    std::lock_guard lock(m_mutex);
    m_areas[folded(area->name())].push_back({area, ++m_serial});
}

void TextCommandMgr::remove(TextCommandSubjectArea* area)
{
    std::lock_guard lock(m_mutex);
    unregister(m_areas, area->name(), area);
}

TextCommand* TextCommandMgr::findCommand(std::wstring_view fullName) const
{
    return findRegistration(fullName).entry;
}

TextCommandMgr::Registration<TextCommand> TextCommandMgr::findRegistration(std::wstring_view fullName) const
{
    std::lock_guard lock(m_mutex);
    return firstFound(m_commands, fullName);
}

std::vector<TextCommand*> TextCommandMgr::commands() const
{
    std::lock_guard lock(m_mutex);
    return firstOfEach(m_commands);
}

TextCommandSubjectArea* TextCommandMgr::findSubjectArea(std::wstring_view name) const
{
    std::lock_guard lock(m_mutex);
    return firstFound(m_areas, name).entry;
}

std::vector<TextCommandSubjectArea*> TextCommandMgr::subjectAreas() const
{
    std::lock_guard lock(m_mutex);
    return firstOfEach(m_areas);
}

TextCommandResult TextCommandMgr::help(std::wstring_view prefix, bool all) const
{
    std::wstring text;
    const auto appendLine = [&text](const std::wstring& line) {
        if (!text.empty())
            text += L'\n';
        text += line;
    };
    if (prefix.empty()) {
        for (const auto* area : subjectAreas()) {
            if (all || !area->hidden())
                appendLine(area->name() + L": " + area->description());
        }
    }
    // A prefix that names a command, or a group ("Commands" or "Commands."), lists just that
    // command or that group's commands; any other prefix lists the names that start with it. A
    // command asked for by its whole name is listed even when hidden.
    const std::vector<TextCommand*> listed = commands();
    const std::wstring_view group = prefix.ends_with(L'.') ? prefix.substr(0, prefix.size() - 1) : prefix;
    const auto names = [&listed](const auto& matches) { return std::any_of(listed.begin(), listed.end(), matches); };
    const bool oneCommand = names([prefix](const TextCommand* c) { return sameName(c->fullName(), prefix); });
    const bool oneGroup =
        !group.empty() && names([group](const TextCommand* c) { return sameName(c->group(), group); });
    // A help text is its own command's code, as its check of whether it may run is, and may destroy
    // commands, its own among them: the listing steps by the names registered, so that each command
    // asked is one still here when its turn comes, and takes a command's name before its help text.
    const std::wstring* after = nullptr;
    std::wstring key;
    while (const TextCommand* command = nextCommand(after, key)) {
        after = &key;
        const std::wstring name = command->fullName();
        const bool asked = oneCommand ? sameName(name, prefix)
                         : oneGroup   ? sameName(command->group(), group)
                                      : startsWithFolded(name, prefix);
        if (!(all || oneCommand || !command->hidden()) || !asked)
            continue;
        TextCommandResult said = ownCode(name, [&appendLine, &name, command] {
            const std::wstring help = command->helpText();
            appendLine(name + L"  " + help);
            return TextCommandResult();
        });
        if (!said.succeeded())
            return said;
    }
    return TextCommandResult(0, std::move(text));
}

const TextCommand* TextCommandMgr::nextCommand(const std::wstring* after, std::wstring& key) const
{
    std::lock_guard lock(m_mutex);
    const auto next = after ? m_commands.upper_bound(*after) : m_commands.begin();
    if (next == m_commands.end())
        return nullptr;
    key = next->first;
    return next->second.front().entry;
}

TextCommandResult TextCommandMgr::executeCommand(std::wstring_view line, const Options& options)
{
    // A control character outside quotes has no written form of its own: recorded, it would come
    // back quoted, and the replay would read another line than the one that ran.
    for (std::size_t i = 0; i < line.size();) {
        if (line[i] >= 0x20 && line[i] < 0x7F && line[i] != TextSyntax::quoteChar) {
            // Printable ASCII, most of every line: nothing to look at.
            ++i;
        } else if (line[i] == TextSyntax::quoteChar) {
            std::wstring skipped;
            bool closed = false;
            i = TextSyntax::readQuoted(line, i, skipped, closed);
        } else if (TextSyntax::needsEscape(line[i]) && !TextSyntax::isBlank(line[i])) {
            std::wstring escaped;
            TextSyntax::appendEscaped(escaped, line.substr(i, 1));
            return failure(L"The line holds a control character outside quotes; write it quoted, as \"" + escaped
                           + L"\"");
        } else {
            ++i;
        }
    }
    Tokens tokens;
    if (!Tokenizer::get().parse(line, tokens))
        return failure(L"Missing closing quote in: " + std::wstring(line));
    return executeTokens(tokens, &tokens, options);
}

TextCommandResult TextCommandMgr::executeCommand(const Tokens& tokens, std::wstring& output, bool record, bool log,
                                                 bool echo, bool checkAvailability)
{
    auto result = executeCommand(tokens, Options{record, log, echo, checkAvailability});
    output = result.message();
    return result;
}

TextCommandResult TextCommandMgr::executeCommandWithoutOutput(std::wstring_view line, bool record)
{
    Options options;
    options.record = record;
    options.echo = false;
    return executeCommand(line, options);
}

TextCommandResult TextCommandMgr::executeCommand(const Tokens& tokens, const Options& options)
{
    return executeTokens(tokens, nullptr, options);
}

TextCommandResult TextCommandMgr::executeTokens(const Tokens& tokens, Tokens* owned, const Options& options)
{
    std::size_t first = 0;
    while (first < tokens.tokens() && tokens[first]->kind() == Token::Comment)
        ++first;
    if (first == tokens.tokens())
        return {};

    const std::wstring& name = tokens[first]->text();
    TextCommandResult result;
    const bool groupHelp = name.size() > helpCommand.size() + 1 && name.ends_with(helpCommand)
                        && name[name.size() - helpCommand.size() - 1] == L'.';
    if (sameName(name, helpCommand) || groupHelp) {
        // "Group.?" asks for the help of the group, as "? Group" does.
        const TextCommandParameters parameters(tokens, first + 1);
        const std::wstring prefix =
            groupHelp ? name.substr(0, name.size() - helpCommand.size() - 1) : parameters.parameter(0);
        result = help(prefix, parameters.hasFlag(L"all"));
    } else if (const Registration<TextCommand> found = findRegistration(name); found.entry) {
        result = run(found, tokens, owned, options);
    } else {
        result = failure(replacePlaceholder(noCommand, name));
    }
    if (options.log && !result.succeeded())
        AppLogMgr::get().appLog(AppLogMgr::Warning, result.message());
    if (options.echo && !result.message().empty())
        Console::writeLine(result.message());
    return result;
}

TextCommandResult TextCommandMgr::run(Registration<TextCommand> found, const Tokens& tokens, Tokens* owned,
                                      const Options& options)
{
    std::wstring name = found.entry->fullName();
    // Its check of whether it may run is its own code, as its run is, and may destroy the command,
    // or put another one of the same name in its place, at any address: nothing of the command
    // asked is read after its check, and the registration found under the name then is the one
    // that runs, asked in turn when it is another.
    for (int newcomers = 0; options.checkAvailability; ++newcomers) {
        TextCommand* const asked = found.entry;
        TextCommandResult refused = ownCode(name, [asked, &name] {
            return asked->isAvailable() ? TextCommandResult() : failure(replacePlaceholder(notAvailable, name));
        });
        if (!refused.succeeded())
            return refused;
        const Registration<TextCommand> now = findRegistration(name);
        if (!now.entry)
            return failure(replacePlaceholder(noCommand, name));
        if (now.serial == found.serial)
            break;
        if (newcomers == newcomersAsked)
            return failure(replacePlaceholder(notAvailable, name) + L": each check of whether it may run replaced it");
        found = now;
        name = found.entry->fullName();
    }
    TextCommand& command = *found.entry;
    // A line given whole has no one to take its output elsewhere: the execute action hands its
    // commands over without the redirection, which it writes itself. Taken silently, the output
    // would go nowhere, and the recording would leave out what the line said.
    if (const auto& redirection = tokens.pipeOutToken(); redirection && !command.readsItsLineAsItStands())
        return failure(L"Unexpected output redirection >"
                       + (redirection->text().empty() ? L"" : L" " + redirection->text())
                       + L": only a text given to --execute sends its output elsewhere; write a parameter that "
                         L"begins with > quoted");

    std::size_t first = 0;
    while (tokens[first]->kind() == Token::Comment)
        ++first;
    // The log's entry is the line after its prefix: one text holds both.
    static constexpr std::wstring_view logPrefix = L"Text command: ";
    std::wstring logged;
    logged.reserve(logPrefix.size() + tokens.source().size());
    logged += logPrefix;
    appendRecordedLine(logged, tokens, command.readsItsLineAsItStands());
    // Read last: the tokens that the manager made give up their texts.
    const TextCommandParameters parameters =
        owned ? TextCommandParameters(std::move(*owned), first + 1) : TextCommandParameters(tokens, first + 1);
    const std::wstring_view line = std::wstring_view(logged).substr(logPrefix.size());
    if (options.log)
        AppLogMgr::get().appLog(AppLogMgr::Information, logged);

    // The line stands for everything the command does, so the trigger stays alive while it runs.
    // Held back by a holder that keeps lines, a begin that may never begin, it is kept there once
    // the command ran, to go on in that begin's place, unless a line made meanwhile stands for the
    // command's work: that of a command pushed under that begin, which a resumption the command
    // made began. The lines it kept of what else the command made are kept there then.
    std::optional<FunctionTranscriptTrigger> trigger;
    if (options.record) {
        trigger.emplace([line](std::wstring& entry) { entry = line; });
        trigger->keepHeldLines(true);
        trigger->keepItsLineOnceItsWorkIsDone(true);
        trigger->writeTranscriptEntry();
    }

    RunningScope running(m_running);
    TextCommandResult result = ownCode(name, [&command, &parameters] { return command.execute(parameters); });
    // Asked once its command ran, as a new script that the command began holds no line handed over
    // before it. Nested, its line is held back by what runs it, which stands for it: a replay of
    // that line runs this one again. Held back by a line still to come, also through the lines held
    // back between and past guards, that line stands for it wherever it is written, whatever script
    // or clear the command began, and so does one among them written on its own among the lines
    // kept, or the line it or the last of them was made under, gone since, where that was;
    // silenced so by a guard, nothing is to. Where its line left none, what its command made once
    // the recording was on has lines of its own.
    if (options.recorded && trigger
        && (trigger->handedOver() || trigger->passedOver() || trigger->whatStandsForItsLine()))
        *options.recorded = true;
    return result;
}

} // namespace Kr
