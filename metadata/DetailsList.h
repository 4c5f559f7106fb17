#pragma once
// The details list of the information panes: groups of (attribute, value) rows made from the
// media-information report of a file, and the list as text (GetDetialsList).

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

struct TDetailsRow {
    QString Caption;
    QString Value;
    int32_t Group = -1; // index into TDetailsList::Groups; -1 before the first group
};

struct TDetailsList {
    std::vector<QString> Groups;   // group headers, in order
    std::vector<TDetailsRow> Rows; // in list order
    int32_t GroupCounter = -1;     // the number of the last group created

    void Clear();
    void AddGroup(const QString& Header);
    void AddRow(const QString& Caption, const QString& Value);
};

// Turns report lines into groups and rows: "name : value" is a row of the current group
// (split at the first colon, both trimmed), any other non-empty line starts a group.
void AddMediaInformationLines(const QStringList& Lines, TDetailsList& List);

// Fills the list for a file from the media-information report. When the report has fewer than
// five lines, a picture probe adds the group "Image" (the picture library must be loaded).
void FillDetailsList(const QString& FileName, TDetailsList& List, bool Complete = false);

// Appends, per group, its header, one "caption: value" line per row and an empty line.
void GetDetialsList(QStringList& Lines, const TDetailsList& List);

// "Lossless", "Lossy" or "Unknown" for a picture-library format id.
QString CompressionModeText(int32_t FormatId);
