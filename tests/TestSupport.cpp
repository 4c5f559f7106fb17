/*
 * Whole-file read and write, a seeded random bitmap, a sandbox that points the home and
 * configuration variables into a temporary folder, and runs of lookwise-cli with an adjusted
 * environment. The sandbox saves each variable before it overwrites it and puts them all back when
 * it goes. RunCli is StartCli followed by FinishCli; a test that must act while the program runs
 * calls the two itself and keeps the QProcess alive in between.
 */
#include "TestSupport.h"

#include <QFile>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

QByteArray ReadAll(const QString& FileName) {
    QFile f(FileName);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteAll(const QString& FileName, const QByteArray& Bytes) {
    QFile f(FileName);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(Bytes), Bytes.size());
}

TBitmap32 RandomBitmap(int32_t Width, int32_t Height, std::mt19937& Rng) {
    TBitmap32 b;
    b.SetSize(Width, Height);
    // Each 32-bit pixel word takes one draw of the generator, so the same seed and size always
    // give the same bitmap.
    for (uint32_t& p : b.Bits)
        p = static_cast<uint32_t>(Rng());
    return b;
}

TTestSandbox::TTestSandbox() {
    EXPECT_TRUE(FDir.isValid());
    Set("HOME", Home());
    Set("XDG_DATA_HOME", Data());
    Set("XDG_CONFIG_HOME", Home() + "/.config");
    Set("XDG_CACHE_HOME", Home() + "/.cache");
    Set("LOOKWISE_CONFIG_DIR", Config());
}

TTestSandbox::~TTestSandbox() {
    // Restored newest first, so a variable that was set twice gets back the value it had before
    // the first Set.
    for (auto it = FSaved.rbegin(); it != FSaved.rend(); ++it) {
        if (it->Value)
            qputenv(it->Name, *it->Value);
        else
            qunsetenv(it->Name);
    }
}

void TTestSandbox::Set(const char* Name, const QString& Value) {
    // Records whether the variable existed at all, so an unset variable is removed again on
    // restore rather than left set to an empty value.
    FSaved.push_back({Name, qEnvironmentVariableIsSet(Name)
                                ? std::optional<QByteArray>(qgetenv(Name))
                                : std::nullopt});
    qputenv(Name, QFile::encodeName(Value));
}

std::unique_ptr<QProcess> StartCli(const QStringList& Arguments,
                                   const std::map<QString, QString>& Environment) {
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : Environment) {
        // An empty value removes the variable, e.g. {"HOME", ""} runs the program without HOME.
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
        // A hung program is killed and reaped before its output is read; a killed program does not
        // end normally, so ExitCode stays -1 and the crash failure is added as well.
        Process.kill();
        Process.waitForFinished();
        ADD_FAILURE() << "lookwise-cli did not end in time: " << qPrintable(command);
    }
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
