/*
 * Runs lookwise-cli as a child process for the end-to-end tests. StartCli launches it with
 * adjustments to the system environment, FinishCli waits for it and collects both output streams
 * as raw bytes and as UTF-8 text along with the exit code, and RunCli chains the two. A timeout
 * kills the process, and a crash records a failure without setting ExitCode.
 */
#include "CliTestSupport.h"

#include <QProcessEnvironment>
#include <gtest/gtest.h>

std::unique_ptr<QProcess> StartCli(const QStringList& Arguments,
                                   const std::map<QString, QString>& Environment) {
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : Environment) {
        // An empty value removes the variable, so a caller cannot pass a variable set to the empty
        // string.
        if (value.isEmpty())
            env.remove(name);
        else
            env.insert(name, value);
    }
    process->setProcessEnvironment(env);
    process->start(QStringLiteral(LOOKWISE_CLI_PATH), Arguments);
    EXPECT_TRUE(process->waitForStarted()) << qPrintable(Arguments.join(' '));
    return process;
}

TCliRun FinishCli(QProcess& Process, int TimeoutMs) {
    const QString command = Process.arguments().join(' ');
    TCliRun run;
    if (!Process.waitForFinished(TimeoutMs)) {
        // Killed and then waited on, so the output read below is whatever the process wrote before
        // it ended.
        Process.kill();
        Process.waitForFinished();
        ADD_FAILURE() << "lookwise-cli did not end in time: " << qPrintable(command);
    }
    // The raw bytes are kept beside the text because file names that are not UTF-8 would not
    // survive the decoding.
    run.RawOut = Process.readAllStandardOutput();
    run.RawErr = Process.readAllStandardError();
    run.Out = QString::fromUtf8(run.RawOut);
    run.Err = QString::fromUtf8(run.RawErr);
    if (Process.exitStatus() == QProcess::NormalExit)
        run.ExitCode = Process.exitCode();
    else
        ADD_FAILURE() << "lookwise-cli crashed: " << qPrintable(command) << "\n"
                      << run.RawErr.constData();
    return run;
}

TCliRun RunCli(const QStringList& Arguments, const std::map<QString, QString>& Environment) {
    const auto process = StartCli(Arguments, Environment);
    return FinishCli(*process);
}
