#pragma once
// The two lists of a picture pane: the EXIF fields and the grouped media information. Both have
// the same pop-up menu to copy one row or the whole list, or to save the list to a text file.

#include "metadata/DetailsList.h"
#include "metadata/ExifList.h"

#include <QStringList>
#include <QTreeWidget>

class QAction;
class QMenu;
class TPrompts;

class TInfoListView : public QTreeWidget {
    Q_OBJECT
public:
    // The list as text: per heading or group its caption, then one "caption: value" line per
    // row, then an empty line.
    virtual QStringList ListLines() const = 0;
    QString ListText() const;

    // The file the list describes; its name leads the name proposed when saving.
    void SetShownFileName(const QString& FileName) { FShownFileName = FileName; }

    // The pop-up commands. The two row commands do nothing without a selected row.
    void CopyValueToClipboard();
    void CopyNameAndValueToClipboard();
    void CopyCompleteListToClipboard();
    void SaveCompleteListToFile();
    QMenu* PopupMenu() const { return FPopupMenu; }

protected:
    TInfoListView(TPrompts& Prompts, const QString& NameColumn, int NameColumnWidth,
                  const QString& SaveNameSuffix, QWidget* Parent);
    // A row, or a heading (which has no value), readable by screen readers as one sentence.
    static QTreeWidgetItem* MakeItem(const QString& Caption, const QString& Value, bool Heading);

private:
    TPrompts& FPrompts;
    QString FSaveNameSuffix;
    QString FShownFileName;
    QMenu* FPopupMenu = nullptr;
};

class TExifListView : public TInfoListView {
    Q_OBJECT
public:
    explicit TExifListView(TPrompts& Prompts, QWidget* Parent = nullptr);

    void FillForFile(const QString& FileName);
    void Fill(const TExifListRows& Rows);
    const TExifListRows& Rows() const { return FRows; }
    QStringList ListLines() const override;

private:
    TExifListRows FRows;
};

class TDetailsListView : public TInfoListView {
    Q_OBJECT
public:
    explicit TDetailsListView(TPrompts& Prompts, QWidget* Parent = nullptr);

    void FillForFile(const QString& FileName);
    void Fill(const TDetailsList& List);
    const TDetailsList& Details() const { return FList; }
    QStringList ListLines() const override;

private:
    TDetailsList FList;
};
