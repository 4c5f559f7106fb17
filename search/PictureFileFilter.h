#pragma once
// Which files of a walk are picture files: the extension list built from the enabled file
// types, and the matching rule of the walker callbacks.

#include "search/SearchTypes.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

// One row of the file type list with its check box ("*.JPG", checked).
struct TFileTypeRow {
    QString Pattern;
    bool Checked = true;
};
using TFileTypeRows = std::vector<TFileTypeRow>;

// The file type list with every row checked, as a first start without configuration has it.
TFileTypeRows DefaultFileTypeRows();

// The extensions of the checked rows, in row order, each the pattern without its first
// character ("*.JPG" gives ".JPG").
QStringList CreateExtensionList(const TFileTypeRows& Rows);

// The extension of the file's name from its last "." on, ASCII letters upper-cased; empty when
// the name has no dot.
QString UpperExtension(const QString& FileName);

// True when the file's extension equals one entry of Extensions exactly.
bool IsPictureFile(const QString& FileName, const QStringList& Extensions);

// True when FileName names one of the list's files by the platform's path rule.
bool FileAlreadyOnList(const QString& FileName, const TFileNames& FileNames);

// The files of a list for duplicate checks against long lists: a look-up by the platform's path
// rule takes constant time, so checking every file of one list against another stays linear.
class TFileNameSet {
public:
    explicit TFileNameSet(const TFileNames& FileNames);
    bool Contains(const QString& FileName) const;
    void Insert(const QString& FileName);

private:
    QSet<QString> FKeys;
};
