#include "HostProgram.h"

#include "Host.h"
#include "MessageLines.h"
#include "ThrownText.h"
#include "WatchedDocument.h"

#include "AddIn/CommandLine/PostLoadTasks.h"
#include "CommandFramework/Definitions/CommandDefinitionMgr.h"

#include "Foundation/AddIns/AddIn.h"
#include "Foundation/AddIns/CommandLineAction.h"
#include "Foundation/Files/FileUtil.h"
#include "Foundation/Tasks/Application.h"
#include "Foundation/Tasks/Tasks.h"
#include "Foundation/Text/Console.h"
#include "Foundation/Text/Strings.h"
#include "Foundation/Text/TextCommandMgr.h"
#include "Foundation/Text/TextCommandParameters.h"
#include "Foundation/Text/TextSyntax.h"
#include "Foundation/Text/Tokenizer.h"
#include "Foundation/Text/Transcript.h"
#include "Foundation/TextConversion.h"
#include "Model/Documents/Document.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <variant>
#include <vector>

namespace KvHost {

namespace {

enum ExitCode : int { eSucceeded = 0, eLineFailed = 1, eUnusable = 2 };

void writeError(const QString& text)
{
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

void writeOutput(const std::wstring& text)
{
    if (text.empty())
        return;
    Kr::Console::writeLine(!text.empty() && text.back() == L'\n' ? std::wstring_view(text).substr(0, text.size() - 1)
                                                                 : std::wstring_view(text));
}

/// One option per command-line action of the library, under its name and its letter.
struct ActionOptions {
    std::vector<QCommandLineOption> options;
    std::map<QString, Kr::CommandLineAction*> byName;

    ActionOptions()
    {
        for (Kr::CommandLineAction* action : Kr::CommandLineAction::actions()) {
            QStringList names{QString::fromStdString(action->name())};
            if (action->letter() != 0)
                names << QString(QChar(action->letter()));
            QCommandLineOption option(names, QString::fromStdWString(action->description()));
            if (action->argument() == Kr::CommandLineAction::Argument)
                option.setValueName(QStringLiteral("TEXT"));
            if (action->hidden())
                option.setFlags(QCommandLineOption::HiddenFromHelp);
            for (const QString& name : names)
                byName.emplace(name, action);
            options.push_back(option);
        }
    }
};

/// Reads a transcript one line at a time as it arrives, so that standard input and a FIFO are run
/// as they are written. A line may end with a line feed, a carriage return or both, as the editor
/// that wrote it chose. A line longer than `maxLineBytes`, or a transcript longer than
/// `maxBytes`, is not read: it ends the reading with its reason.
class TranscriptReader {
public:
    static constexpr qint64 maxLineBytes = qint64(4) << 20;
    static constexpr qint64 maxBytes = qint64(64) << 20;

    /// False, with the reason, when the transcript cannot be opened.
    bool open(const QString& path)
    {
        const bool opened = path == QStringLiteral("-") ? m_file.open(stdin, QIODevice::ReadOnly)
                                                        : (m_file.setFileName(path), m_file.open(QIODevice::ReadOnly));
        if (!opened)
            m_error = m_file.errorString();
        return opened;
    }

    /// The next line, or nothing at the end of the transcript or when it cannot be read further
    /// (then `error` says why).
    std::optional<std::wstring> next()
    {
        while (m_lines.empty())
            if (!readLine())
                return std::nullopt;
        std::wstring line = std::move(m_lines.front());
        m_lines.pop_front();
        ++m_number;
        return line;
    }

    /// The number of the line `next` gave last, from 1.
    std::size_t lineNumber() const { return m_number; }
    /// Empty unless the transcript could not be read.
    const QString& error() const { return m_error; }

private:
    /// Reads one physical line of bytes and keeps its lines: the other line breaks of the text
    /// inside it split it further, as a replay reads a script.
    bool readLine()
    {
        for (;;) {
            const auto begin = m_buffer.cbegin() + m_scanned;
            const auto found = std::find_if(begin, m_buffer.cend(), [](char c) { return c == '\n' || c == '\r'; });
            const qsizetype end = found - m_buffer.cbegin();
            if (end - m_scanned > 0)
                m_scanned = end;
            if (end > maxLineBytes)
                return fail(QStringLiteral("line %1 is longer than %2 bytes").arg(m_number + 1).arg(maxLineBytes));
            const bool atBreak = found != m_buffer.cend();
            // A carriage return last in the buffer may yet be followed by its line feed.
            if ((atBreak && (*found == '\n' || end + 1 < m_buffer.size() || m_ended)) || (!atBreak && m_ended)) {
                if (!atBreak && m_buffer.isEmpty())
                    return false;
                const qsizetype breakLength = !atBreak ? 0
                                            : (*found == '\r' && end + 1 < m_buffer.size() && m_buffer[end + 1] == '\n')
                                                ? 2
                                                : 1;
                keep(QByteArrayView(m_buffer).first(end));
                m_buffer.remove(0, end + breakLength);
                m_scanned = 0;
                return true;
            }
            if (!readMore())
                return false;
        }
    }

    bool readMore()
    {
        constexpr qint64 chunk = 64 * 1024;
        const QByteArray bytes = m_file.read(std::min(chunk, maxBytes + 1 - m_total));
        if (m_file.error() != QFileDevice::NoError)
            return fail(m_file.errorString());
        m_total += bytes.size();
        if (m_total > maxBytes)
            return fail(QStringLiteral("the transcript is longer than %1 bytes").arg(maxBytes));
        m_ended = bytes.isEmpty();
        m_buffer += bytes;
        return true;
    }

    void keep(QByteArrayView bytes)
    {
        // ASCII, as most transcripts are, spells each character in one byte: it is taken as it
        // stands, and its line breaks are seen on the way. Any other text is decoded as UTF-8.
        bool ascii = true;
        bool breaks = false;
        for (const char c : bytes) {
            if (static_cast<unsigned char>(c) >= 0x80) {
                ascii = false;
                break;
            }
            breaks = breaks || Kr::TextSyntax::isLineBreak(static_cast<wchar_t>(c));
        }
        std::wstring text = ascii ? std::wstring(bytes.begin(), bytes.end()) : QString::fromUtf8(bytes).toStdWString();
        if (!ascii)
            breaks = std::any_of(text.begin(), text.end(), Kr::TextSyntax::isLineBreak);
        // The usual line holds no other break and is kept as it is.
        if (!breaks) {
            m_lines.push_back(std::move(text));
            return;
        }
        text += L'\n';
        for (std::wstring& line : Kr::TranscriptMgr::splitLines(text))
            m_lines.push_back(std::move(line));
    }

    bool fail(const QString& reason)
    {
        m_error = reason;
        return false;
    }

    QFile m_file;
    QByteArray m_buffer;
    qsizetype m_scanned = 0;
    qint64 m_total = 0;
    bool m_ended = false;
    std::deque<std::wstring> m_lines;
    std::size_t m_number = 0;
    QString m_error;
};

/// The reasons in what an executed text printed: its commands' messages, without the blank lines
/// and the line that says that the text failed, which the host's own report says once.
std::wstring executionReasons(const std::vector<std::wstring>& printed)
{
    std::wstring reasons;
    for (const std::wstring& text : printed)
        for (std::size_t begin = 0; begin <= text.size();) {
            const std::size_t end = std::min(text.find_first_of(L"\r\n", begin), text.size());
            const std::wstring_view line = std::wstring_view(text).substr(begin, end - begin);
            if (!line.empty() && !line.starts_with(L"Execute command text failed for "))
                reasons += (reasons.empty() ? L"" : L"; ") + std::wstring(line);
            begin = end + 1;
        }
    return reasons;
}

/// What the texts that the execute action left have done, when one of them failed.
struct ExecutionFailure {
    int code;
    /// Why, as the host reports it after "--execute failed: ".
    std::wstring reasons;
    /// Set when what failed is the output file that a text names, which is then reported alone.
    std::wstring outputError;
};

/// Runs the texts that the execute action leaves to the time after loading, as the application's
/// task list would. A text that succeeds prints what it printed; the first that fails prints
/// nothing, and its reasons are answered for the host to report once. The action itself always
/// answers true, so the task is the only one that knows.
std::optional<ExecutionFailure> runExecutedTexts()
{
    Kr::Tasks* queued = Kr::Application::get()->tasks(false);
    std::optional<ExecutionFailure> failure;
    for (Kr::Task* task : queued->tasks(Kv::PostLoadExecuteTask::interfaceId())) {
        queued->remove(task);
        const std::unique_ptr<Kr::Task, void (*)(Kr::Task*)> owned(task, [](Kr::Task* done) { done->destroy(); });
        std::vector<std::wstring> printed;
        {
            const Kr::ConsoleCapture capture;
            task->onExecute();
            printed = capture.lines();
        }
        const auto* executed = Kr::queryInterface<Kv::PostLoadExecuteTask>(task);
        if (failure)
            continue;
        if (executed && !executed->outputError().empty())
            failure = ExecutionFailure{2, {}, executed->outputError()};
        else if (!executed || executed->failed())
            failure = ExecutionFailure{1, executionReasons(printed), {}};
        else
            for (const std::wstring& line : printed)
                Kr::Console::writeLine(line);
    }
    return failure;
}

/// Writes the recording as the library writes its files: whole or not at all, and never in place
/// of a FIFO or a device. The user named the file: a link there is followed, as a redirection
/// would follow it. Why it could not, or empty.
std::wstring writeRecording(const QString& path)
{
    const QByteArray script = QString::fromStdWString(Kr::TranscriptMgr::get().script()).toUtf8();
    std::wstring reason;
    Kr::FileUtil::writeTextFile(Kr::toPath(path.toStdWString()), std::string_view(script.constData(), script.size()),
                                &reason, Kr::FileUtil::Links::Followed);
    return reason;
}

/// A comment or blank line, which a transcript may hold anywhere.
bool isSkipped(const std::wstring& line)
{
    const auto first =
        std::find_if(line.begin(), line.end(), [](wchar_t c) { return !QChar::isSpace(static_cast<char32_t>(c)); });
    return first == line.end() || *first == L'#';
}

/// The reason of a failed line; a line that starts a command no definition offers is told how a
/// library of commands is loaded, as the command may well be an add-in's.
std::wstring failureReason(const std::wstring& line, const Kr::TextCommandResult& result)
{
    std::wstring reason = result.message();
    if (reason.empty())
        return L"failed with exit code " + std::to_wstring(result.exitCode());
    Kr::Tokens tokens;
    if (!Kr::Tokenizer::get().parse(line, tokens))
        return reason;
    std::size_t first = 0;
    while (first < tokens.tokens() && tokens[first]->kind() == Kr::Token::Comment)
        ++first;
    if (first == tokens.tokens() || !Kr::TextCommandMgr::sameName(tokens[first]->text(), L"Commands.Start"))
        return reason;
    const std::wstring id = Kr::TextCommandParameters(tokens, first + 1).parameter(0);
    if (!id.empty() && !Kv::CommandDefinitionMgr::get()->findCommandDefinitionById(id))
        reason += L"; a command of an add-in is there once its library is loaded with --add-in LIBRARY";
    return reason;
}

/// The file's identity, when it exists.
std::optional<std::pair<dev_t, ino_t>> identity(const QString& path)
{
    struct stat file {};
    if (::stat(QFile::encodeName(path).constData(), &file) != 0)
        return std::nullopt;
    return std::pair(file.st_dev, file.st_ino);
}

/// The file that the text's output redirection names, or nothing.
QString executionOutput(const QString& text)
{
    Kr::Tokens tokens;
    Kr::Tokenizer::get().parse(text.toStdWString(), tokens);
    const auto& output = tokens.pipeOutToken();
    const QString path = output ? QString::fromStdWString(output->text()) : QString();
    tokens.clear();
    return path;
}

/// Where an output of the command line is or would be: the identity of the regular file there,
/// else the real folder it would be made in and its name, so that `./f` and `f` are one place.
/// Nothing for what is no regular file, such as a device that takes any number of writers.
std::optional<std::variant<std::pair<dev_t, ino_t>, QString>> placeOf(const QString& path)
{
    struct stat existing {};
    if (::stat(QFile::encodeName(path).constData(), &existing) == 0) {
        if (!S_ISREG(existing.st_mode))
            return std::nullopt;
        return std::pair(existing.st_dev, existing.st_ino);
    }
    const QFileInfo file(path);
    const QString folder = QFileInfo(file.absolutePath()).canonicalFilePath();
    if (folder.isEmpty())
        return std::nullopt;
    return folder + QLatin1Char('/') + file.fileName();
}

/// Why an output of the command line may not be written: it is the same file as one of the
/// inputs, which writing would empty before it is read, or as an output of another option, which
/// writing would replace or empty, so that a log said to be written would hold something else.
/// Empty when none is.
QString outputClash(const QCommandLineParser& parser, const QCommandLineOption& record, const QCommandLineOption& addIn)
{
    std::vector<std::pair<QString, std::pair<dev_t, ino_t>>> inputs;
    if (const QStringList positional = parser.positionalArguments(); !positional.isEmpty()) {
        struct stat file {};
        if (positional.front() == QStringLiteral("-")) {
            if (::fstat(STDIN_FILENO, &file) == 0 && S_ISREG(file.st_mode))
                inputs.emplace_back(QStringLiteral("the standard input"), std::pair(file.st_dev, file.st_ino));
        } else if (const auto read = identity(positional.front())) {
            inputs.emplace_back(QStringLiteral("the transcript ") + positional.front(), *read);
        }
    }
    for (const QString& library : parser.values(addIn))
        if (const auto read = identity(library))
            inputs.emplace_back(QStringLiteral("the add-in ") + library, *read);

    enum class Option { Log, Record, Execute };
    struct Output {
        QString path;
        QString described;
        Option option;
    };
    std::vector<Output> outputs;
    for (const QString& log : parser.values(QStringLiteral("log")))
        outputs.push_back({log, QStringLiteral("the log ") + log, Option::Log});
    for (const QString& recording : parser.values(record))
        outputs.push_back({recording, QStringLiteral("the recording ") + recording, Option::Record});
    for (const QString& name : {QStringLiteral("execute"), QStringLiteral("e")})
        for (const QString& text : parser.values(name))
            if (const QString output = executionOutput(text); !output.isEmpty())
                outputs.push_back(
                    {output, QStringLiteral("the output of an executed text ") + output, Option::Execute});
    const auto clash = [](const QString& output, const QString& other) {
        return QStringLiteral("kvhost: cannot write ") + output + QStringLiteral(": it is the same file as ") + other;
    };
    for (const Output& output : outputs) {
        const auto written = output.path.isEmpty() ? std::nullopt : identity(output.path);
        for (const auto& [input, read] : inputs)
            if (written && *written == read)
                return clash(output.path, input);
    }
    // Outputs of one option are written in turn, as redirections to one file would be.
    for (std::size_t later = 1; later < outputs.size(); ++later)
        for (std::size_t earlier = 0; earlier < later; ++earlier)
            if (outputs[earlier].option != outputs[later].option && !outputs[later].path.isEmpty()
                && !outputs[earlier].path.isEmpty()) {
                const auto place = placeOf(outputs[later].path);
                if (place && place == placeOf(outputs[earlier].path))
                    return clash(outputs[later].path, outputs[earlier].described);
            }
    return {};
}

/// The console's standard streams as the process began, kept while `--log` sends both into its
/// file, for the one word on whether the log was written.
class StandardStreams {
public:
    StandardStreams()
        : m_out(::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3))
        , m_err(::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3))
    {
    }
    ~StandardStreams()
    {
        for (const int stream : {m_out, m_err})
            if (stream >= 0)
                ::close(stream);
    }
    StandardStreams(const StandardStreams&) = delete;
    StandardStreams& operator=(const StandardStreams&) = delete;

    /// Notes that the log file now holds both streams, and the lines that say so.
    void logged(const QString& path, std::vector<std::wstring> lines)
    {
        m_log = path;
        m_logLines = std::move(lines);
    }

    /// Whether everything written to the standard output (and, into a log, to the standard error)
    /// reached it; when not, says so on the standard error the process began with, and answers
    /// false. A log that was written is announced on the standard output the process began with.
    bool confirm()
    {
        std::error_code failed = Kr::Console::failure();
        if (std::fflush(stdout) != 0 && !failed)
            failed = std::error_code(errno, std::generic_category());
        if (!m_log.isEmpty() && std::fflush(stderr) != 0 && !failed)
            failed = std::error_code(errno, std::generic_category());
        if (!failed && (std::ferror(stdout) || (!m_log.isEmpty() && std::ferror(stderr))))
            failed = std::make_error_code(std::errc::io_error);
        if (failed) {
            const QString what = m_log.isEmpty() ? QStringLiteral("the standard output") : m_log;
            write(m_err, QStringLiteral("kvhost: cannot write ") + what + QStringLiteral(": ")
                             + QString::fromStdString(failed.message()));
            return false;
        }
        for (const std::wstring& line : m_logLines)
            write(m_out, QString::fromStdWString(line));
        return true;
    }

private:
    static void write(int stream, const QString& line)
    {
        const QByteArray bytes = line.toUtf8() + '\n';
        if (stream >= 0) [[maybe_unused]]
            const auto written = ::write(stream, bytes.constData(), std::size_t(bytes.size()));
    }

    int m_out;
    int m_err;
    QString m_log;
    std::vector<std::wstring> m_logLines;
};

/// The options of kvhost's own, beside the actions of the library.
struct HostOptions {
    QCommandLineOption record;
    QCommandLineOption addIn;
};

/// Says which commands were still open, and cancels them, as closing their dialogs would; and
/// which of them stayed open all the same.
void cancelOpenCommands(Host& host)
{
    for (const CancelledCommand& command : host.askOpenCommandsToCancel())
        // A command whose definition went, its add-in terminated under it, has no id left to name.
        writeError((command.id.empty() ? QStringLiteral("kvhost: a command whose definition has gone")
                                       : QStringLiteral("kvhost: the command ") + QString::fromStdWString(command.id))
                   + (command.stayedOpen ? QStringLiteral(" was still open; it stayed open as it was cancelled")
                                         : QStringLiteral(" was still open; it was cancelled")));
}

/// Everything the host does between loading the add-ins and closing: the add-ins of the command
/// line, the actions, the transcript and the listing. Answers the exit code.
int runHost(Host& host, const QCommandLineParser& parser, const HostOptions& options, const ActionOptions& actions,
            StandardStreams& streams)
{
    for (const QString& library : parser.values(options.addIn)) {
        const std::wstring why = host.loadAddIn(QFile::encodeName(library).toStdString());
        if (!why.empty()) {
            writeError((library.isEmpty() ? QStringLiteral("kvhost: cannot load an add-in")
                                          : QStringLiteral("kvhost: cannot load the add-in ") + library)
                       + QStringLiteral(": ") + QString::fromStdWString(why));
            return eUnusable;
        }
    }
    const QString recordPath = parser.value(options.record);
    if (!recordPath.isEmpty())
        Kr::TranscriptMgr::get().startRecording(true);
    // Whatever ran is recorded, the failing line included.
    auto finish = [&](int code) {
        if (!recordPath.isEmpty()) {
            Kr::TranscriptMgr::get().stopRecording();
            if (const std::wstring reason = writeRecording(recordPath); !reason.empty()) {
                writeError(QStringLiteral("kvhost: cannot write ") + recordPath + QStringLiteral(": ")
                           + QString::fromStdWString(reason));
                if (code == eSucceeded)
                    code = eUnusable;
            }
        }
        return code;
    };

    // A listener that throws as the sample design opens keeps the run from starting as it was asked.
    Kr::Document* design = nullptr;
    try {
        design = host.openSampleDesign();
    } catch (...) {
        writeError(QStringLiteral("kvhost: opening the sample design threw: ")
                   + QString::fromStdWString(Kr::Strings::escapeControls(thrownText())));
        return finish(eUnusable);
    }
    // A line may close the design, and another document come at its address.
    const WatchedDocument sample(design);

    // The actions run in the order the command line gives them, each with its own occurrence's text.
    std::map<Kr::CommandLineAction*, qsizetype> occurrences;
    for (const QString& name : parser.optionNames()) {
        const auto found = actions.byName.find(name);
        if (found == actions.byName.end())
            continue;
        Kr::CommandLineAction* action = found->second;
        const QStringList values = parser.values(name);
        const qsizetype index = occurrences[action]++;
        const QString text = index < values.size() ? values[index] : QString();
        const QString option = (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
        std::vector<std::wstring> said;
        bool taken = false;
        {
            const Kr::ConsoleCapture capture;
            taken = action->execute(text.toStdWString());
            said = capture.lines();
        }
        if (!taken) {
            // An action that cannot do what it is asked, such as a log that cannot be opened.
            writeError(QStringLiteral("kvhost: ") + option + QStringLiteral(" failed")
                       + (said.empty() ? QString()
                                       : QStringLiteral(": ")
                                             + QString::fromStdWString(Kr::Strings::escapeControls(said.front()))));
            host.cancelRunningCommand();
            return finish(eUnusable);
        }
        // The log's word that it holds the output waits until the output is in it.
        if (name == QStringLiteral("log") && !text.isEmpty())
            streams.logged(text, std::move(said));
        else
            for (const std::wstring& line : said)
                Kr::Console::writeLine(line);
        if (const std::optional<ExecutionFailure> failure = runExecutedTexts()) {
            if (!failure->outputError.empty())
                writeError(QStringLiteral("kvhost: cannot write ") + QString::fromStdWString(failure->outputError));
            else
                writeError(QStringLiteral("kvhost: ") + option + QStringLiteral(" failed")
                           + (failure->reasons.empty()
                                  ? QString()
                                  : QStringLiteral(": ")
                                        + QString::fromStdWString(Kr::Strings::escapeControls(failure->reasons))));
            host.cancelRunningCommand();
            return finish(failure->code);
        }
        if (const std::vector<std::wstring> thrown = host.runTasksLeft(); !thrown.empty()) {
            writeError(QStringLiteral("kvhost: ") + option + QStringLiteral(" failed: ")
                       + QString::fromStdWString(Kr::Strings::escapeControls(thrown.front())));
            host.cancelRunningCommand();
            return finish(eLineFailed);
        }
    }

    if (const QStringList positional = parser.positionalArguments(); !positional.isEmpty()) {
        const QString path = positional.front();
        TranscriptReader transcript;
        if (!transcript.open(path)) {
            writeError(QStringLiteral("kvhost: cannot read ") + path + QStringLiteral(": ") + transcript.error());
            return finish(eUnusable);
        }
        // The message may quote the line: a byte of it must not reach the terminal as it is.
        const auto lineFailed = [&](std::size_t number, const std::wstring& message) {
            host.cancelRunningCommand();
            writeError(path + QLatin1Char(':') + QString::number(number) + QStringLiteral(": ")
                       + QString::fromStdWString(Kr::Strings::escapeControls(message)));
            return finish(eLineFailed);
        };
        std::size_t lastLine = 0;
        while (const std::optional<std::wstring> line = transcript.next()) {
            if (isSkipped(*line))
                continue;
            lastLine = transcript.lineNumber();
            const Kr::TextCommandResult result = runLine(host, *line);
            if (!result.succeeded())
                return lineFailed(lastLine, failureReason(*line, result));
            writeOutput(result.message());
        }
        if (!transcript.error().isEmpty()) {
            host.cancelRunningCommand();
            writeError(QStringLiteral("kvhost: cannot read ") + path + QStringLiteral(": ") + transcript.error());
            return finish(eUnusable);
        }
        // The time after the last line runs what it left waiting, which stands for that line.
        if (lastLine > 0)
            if (const std::vector<std::wstring> thrown = host.runTasksLeft(); !thrown.empty())
                return lineFailed(lastLine, thrown.front());
    }

    host.drain();
    // The listing shows what was kept: a dialog still open is closed first, as the application's
    // closing would.
    cancelOpenCommands(host);
    if (sample.open())
        Host::describeUtf8(design, [](std::string_view lines) { Kr::Console::writeUtf8Lines(lines); });
    return finish(eSucceeded);
}

} // namespace

Kr::TextCommandResult runLine(Host& host, const std::wstring& line)
{
    // Whether the line itself was recorded, or held back by a line that stands for it, whatever else
    // its run wrote: a line of another design written as it runs, held back before, does not stand
    // for it.
    bool recorded = false;
    Kr::TextCommandResult result = host.run(line, &recorded);
    if (!result.succeeded() && !recorded)
        Kr::TranscriptMgr::get().addTranscriptEntry(line);
    return result;
}

void holdClosedStandardStreams()
{
    for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
        if (::fcntl(stream, F_GETFD) < 0 && errno == EBADF) {
            // Opened for reading only: a write fails, as it would on the closed stream.
            const int held = ::open("/dev/null", O_RDONLY | O_NOCTTY);
            if (held >= 0 && held != stream) {
                ::dup2(held, stream);
                ::close(held);
            }
        }
}

int runProgram(int argc, char** argv, const std::vector<Kr::IAddIn*>& builtInAddIns)
{
    holdClosedStandardStreams();
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kvhost"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Opens a sample design, runs the given actions and the transcript's text commands, and "
                       "prints their answers, then the design and its undo entries."));
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help = parser.addHelpOption();
    const HostOptions options{
        QCommandLineOption(QStringList{QStringLiteral("record")},
                           QStringLiteral("Write the transcript of what runs to FILE."), QStringLiteral("FILE")),
        QCommandLineOption(QStringList{QStringLiteral("add-in")},
                           QStringLiteral("Load the add-in of the shared LIBRARY; may be given more than once."),
                           QStringLiteral("LIBRARY")),
    };
    parser.addOption(options.record);
    parser.addOption(options.addIn);
    const ActionOptions actions;
    for (const QCommandLineOption& option : actions.options)
        parser.addOption(option);
    parser.addPositionalArgument(QStringLiteral("transcript"),
                                 QStringLiteral("Text-command lines to run, one a line; - reads standard input."),
                                 QStringLiteral("[TRANSCRIPT | -]"));

    if (!parser.parse(QCoreApplication::arguments())) {
        writeError(QStringLiteral("kvhost: ") + parser.errorText());
        return eUnusable;
    }
    if (parser.isSet(help)) {
        writeOutput(parser.helpText().toStdWString());
        return eSucceeded;
    }
    if (parser.positionalArguments().size() > 1) {
        writeError(QStringLiteral("kvhost: give at most one transcript"));
        return eUnusable;
    }
    // Nothing is opened for writing before this holds.
    if (const QString clash = outputClash(parser, options.record, options.addIn); !clash.isEmpty()) {
        writeError(clash);
        return eUnusable;
    }

    StandardStreams streams;
    int code = eSucceeded;
    const AddInLibrariesLoaded librariesBefore;
    {
        // Made before the host and gone after it: messages come while the library starts and stops too.
        const MessageLines messages([](const std::wstring& line) { writeError(QString::fromStdWString(line)); });
        Host host;
        for (Kr::IAddIn* builtIn : builtInAddIns)
            if (const std::wstring why = host.addAddIn(builtIn); !why.empty()) {
                writeError(QStringLiteral("kvhost: cannot add the add-in ")
                           + QString::fromStdWString(builtIn->toString()) + QStringLiteral(": ")
                           + QString::fromStdWString(why));
                code = eUnusable;
            }
        if (code == eSucceeded)
            code = runHost(host, parser, options, actions, streams);
        for (const std::wstring& failure : host.close()) {
            writeError(QStringLiteral("kvhost: ") + QString::fromStdWString(failure));
            if (code == eSucceeded)
                code = eUnusable;
        }
    }
    // Asked once the host has gone rather than of the host's close: its last drain, as it goes, may
    // run work that opens a design or loads a library after the close counted what it left.
    const bool leftBehind = Kr::DocumentMgr::get().documents() != 0 || librariesBefore.anyLoadedSince();
    if (!streams.confirm() && code == eSucceeded)
        code = eUnusable;
    // A library left loaded would have its static objects destroyed after the framework's, and run
    // on what is gone, and so would a document that the host left open as it closed, with its
    // sessions: the process ends here, its output written, and no destructor runs.
    if (leftBehind) {
        std::fflush(nullptr);
        std::_Exit(code);
    }
    return code;
}

} // namespace KvHost
