#pragma once
// The EXIF list of the information panes as rows (caption, value, heading or not), the
// thumbnail cards' EXIF summary, and the dates the selection criteria compare.

#include "metadata/ExifReader.h"

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <stdexcept>
#include <vector>

struct TExifListRow {
    QString Caption;
    QString Value;
    bool Heading = false;
};
using TExifListRows = std::vector<TExifListRow>;

// The rows for a file: "No Exif metadata found." alone when it has no EXIF block.
TExifListRows ExifListRowsForFile(const QString& FileName, const QLocale& Locale = QLocale());
// The rows for a loaded block (nothing when Exif is empty).
TExifListRows ExifListRows(const TExifData& Exif, const QLocale& Locale = QLocale());

// One "label value" line per field that has a value, joined by CR LF.
QString EXIFSummaryText(const TExifData& Exif, const QLocale& Locale = QLocale());

// The file cannot be opened for the date criteria.
class TFileOpenError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// DateTime (306) with its sub-seconds; invalid (a zero date) when the file has no EXIF block
// or the tag is missing. Throws TFileOpenError when the file cannot be opened.
QDateTime ExifDateTaken(const QString& FileName);
// The file's last-write time in local time; invalid when the file does not exist.
QDateTime FileDateOf(const QString& FileName);
