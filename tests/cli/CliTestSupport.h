#pragma once
// Shared by the end-to-end CLI tests: running lookwise-cli, and the pictures they search.

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>

struct TCliRun {
    int ExitCode = -1; // -1 when the program crashed or hung
    QString Out, Err;  // decoded as UTF-8
    QByteArray RawOut, RawErr;
};

// Starts lookwise-cli in the environment of the test (a TTestSandbox's folders among it), with
// Environment's variables set on top (an empty value removes one).
std::unique_ptr<QProcess> StartCli(const QStringList& Arguments,
                                   const std::map<QString, QString>& Environment = {});
// Waits for a started run; fails the test when the program crashed or did not end in time.
TCliRun FinishCli(QProcess& Process, int TimeoutMs = 60000);
// Runs lookwise-cli to its end.
TCliRun RunCli(const QStringList& Arguments, const std::map<QString, QString>& Environment = {});

// A flat picture of its own colour per Seed with two blocks; Seed 0 saved again (resized or as
// JPEG) stays a near copy, other seeds differ.
inline QImage Picture(int Seed) {
    QImage image(200, 150, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((Seed * 67) % 360, 200, 200));
    QPainter p(&image);
    p.fillRect(20 + Seed % 5 * 20, 30, 60, 50, QColor::fromHsv((Seed * 131 + 90) % 360, 255, 90));
    p.fillRect(120, 10 + Seed % 4 * 25, 50, 40, Qt::white);
    return image;
}
