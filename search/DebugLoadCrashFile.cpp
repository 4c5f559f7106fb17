#include "search/DebugLoadCrashFile.h"

#include "platform/SpecialFolders.h"

#include <QFile>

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
    QByteArray bytes;
    if (!existed || file.size() == 0)
        bytes.append("\xFF\xFE", 2);
    const QString text = Line + QStringLiteral("\r\n");
    bytes.reserve(bytes.size() + text.size() * 2);
    for (QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    if (file.seek(file.size()))
        file.write(bytes);
    file.close();
}
