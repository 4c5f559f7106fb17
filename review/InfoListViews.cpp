/*
 * A two-column, read-only tree of name and value rows for a picture, with a pop-up menu that
 * copies one row or the whole list, or saves the list as text. The base class owns the menu and
 * the commands, which work on item texts or on ListLines. The EXIF and details subclasses keep the
 * rows they were filled with, build items from them and render them as ListLines. Each item
 * records in HeadingRole whether it is a heading, and the row copy commands check it.
 */
#include "review/InfoListViews.h"

#include "platform/AtomicFile.h"
#include "review/Prompts.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>

namespace {

// MakeItem stores this on column 0 of each item: true for headings, which have no value to copy.
constexpr int HeadingRole = Qt::UserRole;

void SetBold(QTreeWidgetItem* Item) {
    QFont bold = Item->font(0);
    bold.setBold(true);
    Item->setFont(0, bold);
}

} // namespace

TInfoListView::TInfoListView(TPrompts& Prompts, const QString& NameColumn, int NameColumnWidth,
                             const QString& SaveNameSuffix, QWidget* Parent)
    : QTreeWidget(Parent), FPrompts(Prompts), FSaveNameSuffix(SaveNameSuffix) {
    setColumnCount(2);
    setHeaderLabels({NameColumn, QStringLiteral("Value")});
    setColumnWidth(0, NameColumnWidth);
    header()->setStretchLastSection(true);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);

    FPopupMenu = new QMenu(this);
    FPopupMenu->addAction(QStringLiteral("Copy Value To Clipboard"), this,
                          &TInfoListView::CopyValueToClipboard);
    FPopupMenu->addAction(QStringLiteral("Copy Name And Value To Clipboard"), this,
                          &TInfoListView::CopyNameAndValueToClipboard);
    FPopupMenu->addAction(QStringLiteral("Copy Complete List To Clipboard"), this,
                          &TInfoListView::CopyCompleteListToClipboard);
    FPopupMenu->addAction(QStringLiteral("Save Complete List To File..."), this,
                          &TInfoListView::SaveCompleteListToFile);
    setContextMenuPolicy(Qt::CustomContextMenu);
    // The position comes in viewport coordinates, so it is mapped from the viewport to a global
    // point.
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& Pos) { FPopupMenu->popup(viewport()->mapToGlobal(Pos)); });
}

QTreeWidgetItem* TInfoListView::MakeItem(const QString& Caption, const QString& Value,
                                         bool Heading) {
    auto* item = new QTreeWidgetItem({Caption, Value});
    item->setData(0, HeadingRole, Heading);
    // The EXIF captions are indented with blanks, which a screen reader should not spell out.
    const QString spoken =
        Heading ? Caption.trimmed() : Caption.trimmed() + QStringLiteral(": ") + Value;
    // Example: the caption "  Width" with the value "640" is read as "Width: 640". Both columns
    // get the same text, so either cell reads out the whole row.
    item->setData(0, Qt::AccessibleTextRole, spoken);
    item->setData(1, Qt::AccessibleTextRole, spoken);
    return item;
}

QString TInfoListView::ListText() const {
    return ListLines().join(QLatin1Char('\n'));
}

void TInfoListView::CopyValueToClipboard() {
    const QTreeWidgetItem* item = currentItem();
    // Needs a current item that is also selected, and copies nothing for a heading.
    if (!item || !item->isSelected() || item->data(0, HeadingRole).toBool())
        return;
    QGuiApplication::clipboard()->setText(item->text(1));
}

void TInfoListView::CopyNameAndValueToClipboard() {
    const QTreeWidgetItem* item = currentItem();
    if (!item || !item->isSelected())
        return;
    // A heading copies its caption alone; a row copies "caption: value".
    QGuiApplication::clipboard()->setText(
        item->data(0, HeadingRole).toBool() ? item->text(0)
                                            : item->text(0) + QStringLiteral(": ") + item->text(1));
}

void TInfoListView::CopyCompleteListToClipboard() {
    QGuiApplication::clipboard()->setText(ListText());
}

void TInfoListView::SaveCompleteListToFile() {
    // Proposes the shown file's name plus the suffix, so "a.jpg" gives "a.jpg details.txt"; an
    // empty answer means the dialog was cancelled.
    QString file = FPrompts.SaveFileName(QStringLiteral("Save Complete List To File"),
                                         QStringLiteral("Text files (*.txt);;All files (*)"),
                                         QFileInfo(FShownFileName).fileName() + FSaveNameSuffix);
    if (file.isEmpty())
        return;
    // "list" becomes "list.txt", while "list.csv" keeps its suffix.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".txt");
    const QByteArray bytes = ListText().toUtf8();
    TAtomicFile out(file);
    // Commit runs only after every byte was written; a failed open, a short write or a failed
    // commit each end in the same error box with the file's error text.
    if (out.Open() && out.Device()->write(bytes) == bytes.size() && out.Commit())
        return;
    FPrompts.MessageBox(
        QStringLiteral("Could not save the list to %1: %2").arg(file, out.ErrorString()),
        TMessageKind::Error, mbOK);
}

TExifListView::TExifListView(TPrompts& Prompts, QWidget* Parent)
    : TInfoListView(Prompts, QStringLiteral("Field"), 150, QStringLiteral(" EXIF details.txt"),
                    Parent) {}

void TExifListView::FillForFile(const QString& FileName) {
    TExifListRows rows;
    try {
        rows = ExifListRowsForFile(FileName);
    } catch (...) {
        // Whatever was read stays unread; the list then shows nothing for this file.
    }
    Fill(rows);
}

void TExifListView::Fill(const TExifListRows& Rows) {
    // Painting is held off while the items are rebuilt.
    setUpdatesEnabled(false);
    clear();
    FRows = Rows;
    for (const TExifListRow& row : FRows) {
        // Value rows only exist with a value; a row without one ("No Exif metadata found.")
        // reads and copies like a heading.
        QTreeWidgetItem* item = MakeItem(row.Caption, row.Value, row.Value.isEmpty());
        addTopLevelItem(item);
        // The caption of a row without a value spans both columns.
        item->setFirstColumnSpanned(row.Value.isEmpty());
        if (row.Heading)
            SetBold(item);
    }
    setUpdatesEnabled(true);
}

QStringList TExifListView::ListLines() const {
    // Example: the rows H1, a = 1, H2, b = 2 give "H1", "a: 1", "", "H2", "b: 2", ""; no rows give
    // no lines.
    QStringList lines;
    bool open = false;
    for (const TExifListRow& row : FRows) {
        if (row.Heading && open)
            lines << QString();
        lines << (row.Value.isEmpty() ? row.Caption
                                      : row.Caption + QStringLiteral(": ") + row.Value);
        open = true;
    }
    if (open)
        lines << QString();
    return lines;
}

TDetailsListView::TDetailsListView(TPrompts& Prompts, QWidget* Parent)
    : TInfoListView(Prompts, QStringLiteral("Attribute name"), 180, QStringLiteral(" details.txt"),
                    Parent) {
    setIndentation(14);
}

void TDetailsListView::FillForFile(const QString& FileName) {
    TDetailsList list;
    try {
        FillDetailsList(FileName, list, false);
    } catch (...) {
        // An error ends the list where it happened.
    }
    Fill(list);
}

void TDetailsListView::Fill(const TDetailsList& List) {
    setUpdatesEnabled(false);
    clear();
    FList = List;
    // Every group first becomes a bold top-level heading, in list order, so that rows can be added
    // under it by index.
    std::vector<QTreeWidgetItem*> groups;
    for (const QString& header : FList.Groups) {
        QTreeWidgetItem* item = MakeItem(header, QString(), true);
        SetBold(item);
        addTopLevelItem(item);
        item->setFirstColumnSpanned(true);
        groups.push_back(item);
    }
    int ungrouped = 0;
    for (const TDetailsRow& row : FList.Rows) {
        QTreeWidgetItem* item = MakeItem(row.Caption, row.Value, false);
        // A row whose group is out of range goes to the top, before all groups, in the order the
        // rows come; for example, two such rows take places 0 and 1.
        if (row.Group >= 0 && row.Group < int32_t(groups.size()))
            groups[row.Group]->addChild(item);
        else
            insertTopLevelItem(ungrouped++, item);
    }
    // Items cannot be expanded by the user, so every group is opened here.
    expandAll();
    setUpdatesEnabled(true);
}

QStringList TDetailsListView::ListLines() const {
    QStringList lines;
    GetDetialsList(lines, FList);
    return lines;
}
