#include "HostProgram.h"

#include "Host.h"
#include "MessageLines.h"

#include "AddIn/CommandLine/PostLoadTasks.h"
#include "CommandFramework/Definitions/CommandDefinitionMgr.h"

#include "Foundation/AddIns/CommandLineAction.h"
#include "Foundation/Files/FileUtil.h"
#include "Foundation/Tasks/Application.h"
#include "Foundation/Tasks/Tasks.h"
#include "Foundation/Text/Console.h"
#include "Foundation/Text/Strings.h"
#include "Foundation/Text/TextCommandMgr.h"
#include "Foundation/Text/TextCommandParameters.h"
#include "Foundation/Text/Tokenizer.h"
#include "Foundation/Text/Transcript.h"
#include "Foundation/TextConversion.h"
#include "Model/Documents/Document.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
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
        const std::wstring text = QString::fromUtf8(bytes).toStdWString() + L'\n';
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

/// Runs the texts that the execute action leaves to the time after loading, as the application's
/// task list would. A text that succeeds prints what it printed; the first that fails prints
/// nothing, and its reasons are answered for the host to report once. The action itself always
/// answers true, so the task is the only one that knows.
std::optional<std::wstring> runExecutedTexts()
{
    Kr::Tasks* queued = Kr::Application::get()->tasks(false);
    std::optional<std::wstring> failure;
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
        if (failure || !executed || executed->failed()) {
            if (!failure)
                failure = executionReasons(printed);
            continue;
        }
        for (const std::wstring& line : printed)
            Kr::Console::writeLine(line);
    }
    return failure;
}

/// Writes the recording as the library writes its files: whole or not at all, and never in place
/// of a FIFO or a device. Why it could not, or empty.
std::wstring writeRecording(const QString& path)
{
    const QByteArray script = QString::fromStdWString(Kr::TranscriptMgr::get().script()).toUtf8();
    std::wstring reason;
    Kr::FileUtil::writeTextFile(Kr::toPath(path.toStdWString()), std::string_view(script.constData(), script.size()),
                                &reason);
    return reason;
}

/// A comment or blank line, which a transcript may hold anywhere.
bool isSkipped(const std::wstring& line)
{
    const QString text = QString::fromStdWString(line).trimmed();
    return text.isEmpty() || text.startsWith(QLatin1Char('#'));
}

/// Runs one line of the transcript. While the transcript records, a line that failed before its
/// command ran, such as an unknown command or an open quote, is recorded too, so that the
/// recording fails where the run failed.
Kr::TextCommandResult runLine(Host& host, const std::wstring& line)
{
    Kr::TranscriptMgr& transcript = Kr::TranscriptMgr::get();
    const std::size_t recorded = transcript.lineCount();
    Kr::TextCommandResult result = host.run(line);
    if (!result.succeeded() && transcript.recording() && transcript.lineCount() == recorded)
        transcript.addTranscriptEntry(line);
    return result;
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

} // namespace

int runProgram(int argc, char** argv, const std::vector<Kr::IAddIn*>& builtInAddIns)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kvhost"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Opens a sample design, runs the given actions and the transcript's text commands, and "
                       "prints their answers, then the design and its undo entries."));
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption record(QStringList{QStringLiteral("record")},
                                    QStringLiteral("Write the transcript of what runs to FILE."),
                                    QStringLiteral("FILE"));
    parser.addOption(record);
    const QCommandLineOption addIn(
        QStringList{QStringLiteral("add-in")},
        QStringLiteral("Load the add-in of the shared LIBRARY; may be given more than once."),
        QStringLiteral("LIBRARY"));
    parser.addOption(addIn);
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
    const QStringList positional = parser.positionalArguments();
    if (positional.size() > 1) {
        writeError(QStringLiteral("kvhost: give at most one transcript"));
        return eUnusable;
    }

    // Made before the host and gone after it: messages come while the library starts and stops too.
    const MessageLines messages([](const std::wstring& line) { writeError(QString::fromStdWString(line)); });
    Host host;
    for (Kr::IAddIn* builtIn : builtInAddIns)
        host.addAddIn(builtIn);
    for (const QString& library : parser.values(addIn)) {
        const std::wstring why = host.loadAddIn(QFile::encodeName(library).toStdString());
        if (!why.empty()) {
            writeError(QStringLiteral("kvhost: cannot load the add-in ") + library + QStringLiteral(": ")
                       + QString::fromStdWString(why));
            return eUnusable;
        }
    }
    const QString recordPath = parser.value(record);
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

    Kr::Document* design = host.openSampleDesign();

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
        const bool taken = action->execute(text.toStdWString());
        const std::optional<std::wstring> failure = taken ? runExecutedTexts() : std::nullopt;
        if (!taken || failure) {
            const std::wstring reason = failure ? *failure : std::wstring();
            writeError(QStringLiteral("kvhost: ") + (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--"))
                       + name + QStringLiteral(" failed")
                       + (reason.empty()
                              ? QString()
                              : QStringLiteral(": ") + QString::fromStdWString(Kr::Strings::escapeControls(reason))));
            host.cancelRunningCommand();
            return finish(eLineFailed);
        }
        host.drain();
    }

    if (!positional.isEmpty()) {
        const QString path = positional.front();
        TranscriptReader transcript;
        if (!transcript.open(path)) {
            writeError(QStringLiteral("kvhost: cannot read ") + path + QStringLiteral(": ") + transcript.error());
            return finish(eUnusable);
        }
        while (const std::optional<std::wstring> line = transcript.next()) {
            if (isSkipped(*line))
                continue;
            const Kr::TextCommandResult result = runLine(host, *line);
            if (!result.succeeded()) {
                const std::wstring message = failureReason(*line, result);
                host.cancelRunningCommand();
                // The message may quote the line: a byte of it must not reach the terminal as it is.
                writeError(path + QLatin1Char(':') + QString::number(transcript.lineNumber()) + QStringLiteral(": ")
                           + QString::fromStdWString(Kr::Strings::escapeControls(message)));
                return finish(eLineFailed);
            }
            writeOutput(result.message());
        }
        if (!transcript.error().isEmpty()) {
            host.cancelRunningCommand();
            writeError(QStringLiteral("kvhost: cannot read ") + path + QStringLiteral(": ") + transcript.error());
            return finish(eUnusable);
        }
    }

    host.drain();
    if (Kr::DocumentMgr::get().isValid(design))
        Host::describe(design, [](std::wstring_view line) { Kr::Console::writeLine(line); });
    return finish(eSucceeded);
}

} // namespace KvHost
