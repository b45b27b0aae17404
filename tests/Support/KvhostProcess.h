#pragma once
// The console host as a user runs it, in a process of its own, for tests that need what only a
// process shows: its exit code and its two output streams. A test program that includes this
// names the program in KVHOST_PATH.

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace KvTest {

struct KvhostOutcome {
    /// -1 when the program did not end normally.
    int code = -1;
    std::string out;
    std::string err;
};

/// Runs the host with the arguments, giving it `input` as its standard input, and waits for it.
/// `environment` holds variables ("NAME=value") set for the host beside the test's own.
inline KvhostOutcome kvhost(const QStringList& arguments, const QByteArray& input = {},
                            const QStringList& environment = {})
{
    QProcess process;
    if (!environment.isEmpty()) {
        QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
        for (const QString& variable : environment)
            variables.insert(variable.section(QLatin1Char('='), 0, 0), variable.section(QLatin1Char('='), 1));
        process.setProcessEnvironment(variables);
    }
    process.start(QStringLiteral(KVHOST_PATH), arguments);
    EXPECT_TRUE(process.waitForStarted());
    process.write(input);
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(120000));
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput().toStdString(), process.readAllStandardError().toStdString()};
}

/// Writes the bytes as they are, line ends included, into a file of the temporary folder, and
/// answers its path.
inline QString writeTempFile(const std::string& name, const std::string& bytes)
{
    const auto path = std::filesystem::temp_directory_path() / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return QString::fromStdString(path.string());
}

} // namespace KvTest
