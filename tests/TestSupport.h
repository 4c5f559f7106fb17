#pragma once
// Helpers shared by the test executables.

#include "engine/Bitmap32.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <random>
#include <vector>

// A file's bytes; empty when it cannot be read.
QByteArray ReadAll(const QString& FileName);
// Replaces a file's bytes; fails the test when it cannot.
void WriteAll(const QString& FileName, const QByteArray& Bytes);

// A bitmap of random pixels (all four channels random).
TBitmap32 RandomBitmap(int32_t Width, int32_t Height, std::mt19937& Rng);

// A private home for one test: HOME, the XDG data, configuration and cache folders and the
// program's configuration folder all point into a temporary folder that does not exist yet
// (Data(), Config() and the rest are created on first use by whoever needs them). Restores the
// environment when it goes.
class TTestSandbox {
public:
    TTestSandbox();
    ~TTestSandbox();
    TTestSandbox(const TTestSandbox&) = delete;
    TTestSandbox& operator=(const TTestSandbox&) = delete;

    QString Path() const { return FDir.path(); }
    QString Home() const { return FDir.path() + "/home"; }
    // XDG_DATA_HOME, where the trash lives.
    QString Data() const { return Home() + "/.local/share"; }
    // LOOKWISE_CONFIG_DIR, without a trailing separator.
    QString Config() const { return FDir.path() + "/config"; }

private:
    struct TSaved {
        const char* Name;
        std::optional<QByteArray> Value;
    };
    void Set(const char* Name, const QString& Value);

    QTemporaryDir FDir;
    std::vector<TSaved> FSaved;
};

// Runs of lookwise-cli for end-to-end tests: started in the test's own environment (a
// TTestSandbox's folders among it), failing the test when the program crashes or hangs.
struct TCliRun {
    int ExitCode = -1; // -1 when the program crashed or hung
    QString Out, Err;  // decoded as UTF-8
    QByteArray RawOut, RawErr;
};

// Starts lookwise-cli with Environment's variables set on top of the test's own (an empty
// value removes one).
std::unique_ptr<QProcess> StartCli(const QStringList& Arguments,
                                   const std::map<QString, QString>& Environment = {});
// Waits for a started run; fails the test when the program crashed or did not end in time.
TCliRun FinishCli(QProcess& Process, int TimeoutMs = 60000);
// Runs lookwise-cli to its end.
TCliRun RunCli(const QStringList& Arguments, const std::map<QString, QString>& Environment = {});

// Lets GoogleTest print QStrings as text in failure messages.
inline void PrintTo(const QString& Text, std::ostream* Out) {
    *Out << '"' << Text.toStdString() << '"';
}
