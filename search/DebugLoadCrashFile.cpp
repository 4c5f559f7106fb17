/*
 * Keeps a one-line record file for debug loading. AppendDebugLine adds UTF-16LE lines, and
 * ReadDebugLoadCrashFile reads back the first line.
 */
#include "search/DebugLoadCrashFile.h"

#include "platform/ProfileFile.h"
#include "platform/SpecialFolders.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringEncoder>

QString DebugLoadCrashFileName() {
    const QString folder = ConfigFolder();
    return folder.isEmpty() ? QString()
                            : folder + QStringLiteral("Debug loading crash file name.txt");
}

void AppendDebugLine(const QString& FileName, const QString& Line) {
    if (FileName.isEmpty())
        return;
    QFile file(FileName);
    const bool existed = file.exists();
    if (!file.open(QIODevice::ReadWrite))
        return;
    // The byte order mark is written only into a new or empty file, so appended lines never carry
    // a second mark.
    const bool mark = !existed || file.size() == 0;
    QStringEncoder encode(QStringConverter::Utf16LE, mark ? QStringConverter::Flag::WriteBom
                                                          : QStringConverter::Flag::Default);
    const QByteArray bytes = encode(Line + QStringLiteral("\r\n"));
    // ReadWrite does not append by itself, so the write goes after a seek to the end.
    if (file.seek(file.size()))
        file.write(bytes);
    file.close();
}

QString ReadDebugLoadCrashFile(const QString& FileName) {
    QFile file(FileName);
    if (FileName.isEmpty() || !file.open(QIODevice::ReadOnly))
        return QString();
    // One path is all it holds; a damaged file may be anything, so read no more than a path.
    const QString text = TProfileFile::DecodeText(file.read(64 * 1024));
    // The first CR or LF ends the path; with neither, the whole text is the path.
    const qsizetype end = text.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    return end < 0 ? text : text.left(end);
}
