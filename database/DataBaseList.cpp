/*
 * Reads and writes the database list file, where each numbered section holds one listed database's
 * file name and check state, and builds the two file paths kept in the configuration folder.
 * Reading stops at the first missing section number. Writing therefore renumbers from zero without
 * gaps, so every entry written can be read back.
 */
#include "database/DataBaseList.h"

#include "platform/ProfileFile.h"
#include "platform/SpecialFolders.h"

#include <QFile>

std::vector<TDataBaseListFileEntry> ReadDataBaseListFile(const QString& ListFileName) {
    std::vector<TDataBaseListFileEntry> entries;
    const TProfileFile profile(ListFileName);
    // A gap ends the list: with sections "0", "1" and "3" present, only the first two entries come
    // back.
    for (int n = 0;; ++n) {
        const QString section = QString::number(n);
        if (!profile.SectionExists(section))
            break;
        entries.push_back({profile.ReadString(section, QStringLiteral("File name"), QString()),
                           profile.ReadBool(section, QStringLiteral("Selected"), false)});
    }
    return entries;
}

bool WriteDataBaseListFile(const QString& ListFileName,
                           const std::vector<TDataBaseListFileEntry>& Entries) {
    if (Entries.empty()) {
        QFile::remove(ListFileName);
        // Reported as success when no file remains afterwards, which includes the case where there
        // was none to remove.
        return !QFile::exists(ListFileName);
    }
    // Built from nothing, so saving replaces the old file whole (no stale sections).
    TProfileFile target(ListFileName);
    // Emptied first so sections left over from a longer earlier list cannot survive beyond the new
    // last index.
    target.Clear();
    for (size_t i = 0; i < Entries.size(); ++i) {
        const QString section = QString::number(i);
        target.WriteString(section, QStringLiteral("File name"), Entries[i].FileName);
        target.WriteBool(section, QStringLiteral("Selected"), Entries[i].Selected);
    }
    return target.Save();
}

QString DataBaseListFileName() {
    const QString folder = ConfigFolder();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("Picture database list.ini");
}

QString LastUsedDatabaseFileName() {
    const QString folder = ConfigFolder();
    return folder.isEmpty() ? QString()
                            : folder + QStringLiteral("Last used picture database.lkwdb");
}
