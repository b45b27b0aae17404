#include "HostProgram.h"

#include "Host.h"

#include "Common/AddIn/CommandLine/PostLoadTasks.h"

#include "Foundation/AddIns/CommandLineAction.h"
#include "Foundation/Tasks/Application.h"
#include "Foundation/Tasks/Tasks.h"
#include "Foundation/Text/Console.h"
#include "Foundation/Text/Transcript.h"
#include "Foundation/TextConversion.h"
#include "Model/Documents/Document.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringList>

#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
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

/// The lines of the transcript, or nothing when it cannot be read. A line may end with a line feed,
/// a carriage return or both, as the editor that wrote it chose.
std::optional<std::vector<std::wstring>> readTranscript(const QString& path)
{
    QFile file;
    const bool opened = path == QStringLiteral("-") ? file.open(stdin, QIODevice::ReadOnly)
                                                    : (file.setFileName(path), file.open(QIODevice::ReadOnly));
    if (!opened)
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    QStringDecoder decoder(QStringConverter::Utf8);
    const QString text = decoder(bytes);
    return Kr::TranscriptMgr::splitLines(text.toStdWString());
}

/// Runs the texts that the execute action leaves to the time after loading, as the application's
/// task list would, and answers whether all of them succeeded. The action itself always answers
/// true, so the task is the only one that knows.
bool runExecutedTexts()
{
    Kr::Tasks* queued = Kr::Application::get()->tasks(false);
    bool succeeded = true;
    for (Kr::Task* task : queued->tasks(Kv::PostLoadExecuteTask::interfaceId())) {
        queued->remove(task);
        const std::unique_ptr<Kr::Task, void (*)(Kr::Task*)> owned(task, [](Kr::Task* done) { done->destroy(); });
        task->onExecute();
        const auto* executed = Kr::queryInterface<Kv::PostLoadExecuteTask>(task);
        succeeded = succeeded && executed && !executed->failed();
    }
    return succeeded;
}

bool writeRecording(const QString& path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    const QByteArray script = QString::fromStdWString(Kr::TranscriptMgr::get().script()).toUtf8();
    return file.write(script) == script.size() && file.commit();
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
            if (!writeRecording(recordPath)) {
                writeError(QStringLiteral("kvhost: cannot write ") + recordPath);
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
        if (!action->execute(text.toStdWString()) || !runExecutedTexts()) {
            writeError(QStringLiteral("kvhost: ") + (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--"))
                       + name + QStringLiteral(" failed"));
            host.cancelRunningCommand();
            return finish(eLineFailed);
        }
        host.drain();
    }

    if (!positional.isEmpty()) {
        const QString path = positional.front();
        const std::optional<std::vector<std::wstring>> lines = readTranscript(path);
        if (!lines) {
            writeError(QStringLiteral("kvhost: cannot read ") + path);
            return finish(eUnusable);
        }
        for (std::size_t i = 0; i < lines->size(); ++i) {
            const std::wstring& line = (*lines)[i];
            if (isSkipped(line))
                continue;
            const Kr::TextCommandResult result = runLine(host, line);
            if (!result.succeeded()) {
                std::wstring message = result.message();
                if (message.empty())
                    message = L"failed with exit code " + std::to_wstring(result.exitCode());
                host.cancelRunningCommand();
                writeError(path + QLatin1Char(':') + QString::number(i + 1) + QStringLiteral(": ")
                           + QString::fromStdWString(message));
                return finish(eLineFailed);
            }
            writeOutput(result.message());
        }
    }

    host.drain();
    if (Kr::DocumentMgr::get().isValid(design))
        writeOutput(Host::describe(design));
    return finish(eSucceeded);
}

} // namespace KvHost
