/*
 * Builds the extension list from the checked file type rows and matches file names against it by
 * their upper-cased extension. TFileNameSet and FileAlreadyOnList both answer whether a path is
 * already on a list: the set looks it up by key, and FileAlreadyOnList scans the list.
 */
#include "search/PictureFileFilter.h"

#include "picture/PictureFileTypes.h"
#include "platform/FileInfo.h"

TFileTypeRows DefaultFileTypeRows() {
    TFileTypeRows rows;
    for (const TPictureFileType& type : PictureFileTypes())
        rows.push_back({QString::fromLatin1(type.Pattern), true});
    return rows;
}

QStringList CreateExtensionList(const TFileTypeRows& Rows) {
    QStringList extensions;
    for (const TFileTypeRow& row : Rows)
        if (row.Checked)
            extensions.append(row.Pattern.mid(1));
    return extensions;
}

QString UpperExtension(const QString& FileName) {
    const qsizetype slash = FileName.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = FileName.lastIndexOf(QLatin1Char('.'));
    // A dot before the last slash belongs to a folder name, so "/a.b/c" has no extension.
    if (dot < 0 || dot < slash)
        return QString();
    QString ext = FileName.mid(dot);
    // Only a..z change, so an Extensions entry can match only when it is written in upper case.
    for (QChar& c : ext)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    return ext;
}

bool IsPictureFile(const QString& FileName, const QStringList& Extensions) {
    const QString ext = UpperExtension(FileName);
    if (ext.isEmpty())
        return false;
    for (const QString& e : Extensions)
        if (e == ext)
            return true;
    return false;
}

TFileNameSet::TFileNameSet(const TFileNames& FileNames) {
    FKeys.reserve(FileNames.size());
    for (const QString& name : FileNames)
        FKeys.insert(PathKey(name));
}

bool TFileNameSet::Contains(const QString& FileName) const {
    return FKeys.contains(PathKey(FileName));
}

void TFileNameSet::Insert(const QString& FileName) {
    FKeys.insert(PathKey(FileName));
}

bool FileAlreadyOnList(const QString& FileName, const TFileNames& FileNames) {
    for (const QString& name : FileNames)
        if (SamePath(FileName, name))
            return true;
    return false;
}
