// The EXIF and details lists of the picture panes: rows, the pop-up commands, saving, and what a
// screen reader hears.

#include "review/InfoListViews.h"
#include "PanesTestSupport.h"
#include "TestSupport.h"

#include <QAccessible>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QMenu>
#include <gtest/gtest.h>

namespace {

// Two media groups separated by the empty line. The path value holds a colon, which tests that
// lines split at the first colon only.
TDetailsList SampleDetails() {
    TDetailsList list;
    AddMediaInformationLines({"General", "Complete name : /pics/a:b.jpg", "Format : JPEG", "",
                              "Image", "Width : 640 pixels", "Bit depth : 8 bits"},
                             list);
    return list;
}

// Each row is a caption, a value and a heading flag. Headings have no value, and the captions of
// ordinary rows are indented by three spaces.
TExifListRows SampleExif() {
    return {{QStringLiteral("General"), {}, true},
            {QStringLiteral("   Byte order"), QStringLiteral("Intel (small endian)"), false},
            {QStringLiteral("Main IFD"), {}, true},
            {QStringLiteral("   Loaded cleanly"), QStringLiteral("Yes"), false},
            {QStringLiteral("   Camera make"), QStringLiteral("Lookwise Cam"), false}};
}

// Searches every level for an exact caption in column 0 and returns null if there is none, which
// Select then rejects.
QTreeWidgetItem* FindItem(QTreeWidget& List, const QString& Caption) {
    const auto found = List.findItems(Caption, Qt::MatchExactly | Qt::MatchRecursive, 0);
    return found.isEmpty() ? nullptr : found.first();
}

// Makes the item both current and selected before a copy command runs. A null item fails the test
// here.
void Select(QTreeWidget& List, QTreeWidgetItem* Item) {
    ASSERT_NE(Item, nullptr);
    List.setCurrentItem(Item);
    Item->setSelected(true);
}

QString ClipboardText() {
    return QGuiApplication::clipboard()->text();
}

} // namespace

TEST(InfoListViews, PopupMenusHaveTheFourCommands) {
    TScriptedPrompts prompts;
    TExifListView exif(prompts);
    TDetailsListView details(prompts);
    // Both list kinds have the same four pop-up actions, checked by their texts in order.
    for (const TInfoListView* list :
         {static_cast<TInfoListView*>(&exif), static_cast<TInfoListView*>(&details)}) {
        QStringList texts;
        for (const QAction* a : list->PopupMenu()->actions())
            texts << a->text();
        EXPECT_EQ(texts, QStringList({"Copy Value To Clipboard", "Copy Name And Value To Clipboard",
                                      "Copy Complete List To Clipboard",
                                      "Save Complete List To File..."}));
    }
    EXPECT_EQ(exif.headerItem()->text(0), QStringLiteral("Field"));
    EXPECT_EQ(details.headerItem()->text(0), QStringLiteral("Attribute name"));
    EXPECT_EQ(details.headerItem()->text(1), QStringLiteral("Value"));
}

TEST(InfoListViews, DetailsListGroupsRowsAndCopiesThem) {
    TScriptedPrompts prompts;
    TDetailsListView list(prompts);
    list.Fill(SampleDetails());
    // Two groups, General and Image; the empty line between them gives no row of its own.
    ASSERT_EQ(list.topLevelItemCount(), 2);
    EXPECT_EQ(list.topLevelItem(0)->text(0), QStringLiteral("General"));
    ASSERT_EQ(list.topLevelItem(0)->childCount(), 2);
    // Split at the first colon only: a path with colons stays whole.
    EXPECT_EQ(list.topLevelItem(0)->child(0)->text(1), QStringLiteral("/pics/a:b.jpg"));
    EXPECT_EQ(list.topLevelItem(1)->child(1)->text(0), QStringLiteral("Bit depth"));

    // Without a selected row the row commands leave the clipboard alone.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    list.CopyValueToClipboard();
    list.CopyNameAndValueToClipboard();
    EXPECT_EQ(ClipboardText(), QStringLiteral("before"));

    Select(list, FindItem(list, QStringLiteral("Width")));
    list.CopyValueToClipboard();
    EXPECT_EQ(ClipboardText(), QStringLiteral("640 pixels"));
    list.CopyNameAndValueToClipboard();
    EXPECT_EQ(ClipboardText(), QStringLiteral("Width: 640 pixels"));
    // A group header has no value to copy.
    Select(list, FindItem(list, QStringLiteral("Image")));
    list.CopyValueToClipboard();
    // The clipboard still holds the previous copy, so copying the header's value changed nothing.
    EXPECT_EQ(ClipboardText(), QStringLiteral("Width: 640 pixels"));

    // The complete list gives each group caption its own line, a "name: value" line for each row,
    // and an empty line between groups. The last line also ends in a newline.
    list.CopyCompleteListToClipboard();
    EXPECT_EQ(ClipboardText(),
              QStringLiteral("General\nComplete name: /pics/a:b.jpg\nFormat: JPEG\n"
                             "\nImage\nWidth: 640 pixels\nBit depth: 8 bits\n"));
}

TEST(InfoListViews, ExifListTextHasItsHeadingsAndRows) {
    TScriptedPrompts prompts;
    TExifListView list(prompts);
    list.Fill(SampleExif());
    // The EXIF list is flat: headings and rows are all top-level items, and the headings are bold.
    ASSERT_EQ(list.topLevelItemCount(), 5);
    EXPECT_EQ(list.topLevelItem(4)->text(0), QStringLiteral("   Camera make"));
    EXPECT_TRUE(list.topLevelItem(2)->font(0).bold());

    // Each heading except the first gets an empty line before it, and the row captions keep their
    // indent.
    list.CopyCompleteListToClipboard();
    EXPECT_EQ(ClipboardText(),
              QStringLiteral("General\n   Byte order: Intel (small endian)\n\nMain IFD\n"
                             "   Loaded cleanly: Yes\n   Camera make: Lookwise Cam\n"));

    Select(list, list.topLevelItem(4));
    list.CopyNameAndValueToClipboard();
    EXPECT_EQ(ClipboardText(), QStringLiteral("   Camera make: Lookwise Cam"));
    // A heading copies as its caption and has no value.
    Select(list, list.topLevelItem(2));
    list.CopyNameAndValueToClipboard();
    EXPECT_EQ(ClipboardText(), QStringLiteral("Main IFD"));
    list.CopyValueToClipboard();
    EXPECT_EQ(ClipboardText(), QStringLiteral("Main IFD"));

    // The single row of a file without EXIF copies as it reads.
    list.Fill({{QStringLiteral("No Exif metadata found."), {}, false}});
    // A single non-heading row without a value copies as its caption alone, with no colon.
    list.CopyCompleteListToClipboard();
    EXPECT_EQ(ClipboardText(), QStringLiteral("No Exif metadata found.\n"));
}

TEST(InfoListViews, SaveProposesTheShownFileAndWritesTheWholeList) {
    TGuiSandbox sandbox;
    const QString folder = sandbox.MakeFolder(QStringLiteral("lists"));
    TRecordingPrompts prompts;
    TExifListView exif(prompts);
    TDetailsListView details(prompts);
    exif.Fill(SampleExif());
    details.Fill(SampleDetails());
    // The shown file's name is what the proposed save names are built from.
    exif.SetShownFileName(QStringLiteral("/pics/cat.jpg"));
    details.SetShownFileName(QStringLiteral("/pics/cat.jpg"));

    // Without an extension the file gets ".txt"; an existing file is replaced whole.
    WriteAll(folder + QStringLiteral("/exif.txt"), QByteArray(4096, 'x'));
    // The prompts answer the two save dialogs in order: exif gets a name without an extension,
    // details a name ending in .log, which is kept.
    prompts.FileNames = {folder + QStringLiteral("/exif"), folder + QStringLiteral("/d.log")};
    exif.SaveCompleteListToFile();
    details.SaveCompleteListToFile();
    EXPECT_EQ(prompts.ProposedFileNames,
              QStringList({"cat.jpg EXIF details.txt", "cat.jpg details.txt"}));
    EXPECT_EQ(QString::fromUtf8(ReadAll(folder + QStringLiteral("/exif.txt"))), exif.ListText());
    EXPECT_EQ(QString::fromUtf8(ReadAll(folder + QStringLiteral("/d.log"))), details.ListText());
    EXPECT_TRUE(prompts.Questions.empty());

    // Cancelling writes nothing; a failure is reported and leaves nothing behind.
    prompts.FileNames = {QString(), folder + QStringLiteral("/missing/e.txt")};
    prompts.Answers = {TModalResult::OK};
    exif.SaveCompleteListToFile();
    exif.SaveCompleteListToFile();
    // Only the failure asks a question; the cancel stays silent.
    ASSERT_EQ(prompts.Questions.size(), 1u);
    EXPECT_TRUE(prompts.Questions[0].Text.startsWith("Could not save the list to " + folder +
                                                     "/missing/e.txt"));
    EXPECT_EQ(prompts.Questions[0].Kind, TMessageKind::Error);
    // Only the two earlier files remain, so the failed save left neither e.txt nor its folder.
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList({"d.log", "exif.txt"}));
}

TEST(InfoListViews, ScreenReadersHearCaptionAndValue) {
    TScriptedPrompts prompts;
    TExifListView list(prompts);
    list.setAccessibleName(QStringLiteral("EXIF information"));
    list.Fill(SampleExif());
    list.resize(400, 300);
    list.show();
    // Qt's accessibility interface of the tree; its children are read as cells.
    QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(&list);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->text(QAccessible::Name), QStringLiteral("EXIF information"));
    QStringList heard;
    // Null children are skipped; every other cell's spoken name is collected.
    for (int i = 0; i < tree->childCount(); ++i)
        if (QAccessibleInterface* cell = tree->child(i))
            heard << cell->text(QAccessible::Name);
    // A row is heard as caption and value with the indent trimmed, and a heading as its caption
    // alone.
    EXPECT_TRUE(heard.contains(QStringLiteral("Camera make: Lookwise Cam")))
        << heard.join('|').toStdString();
    EXPECT_TRUE(heard.contains(QStringLiteral("Byte order: Intel (small endian)")));
    EXPECT_TRUE(heard.contains(QStringLiteral("Main IFD")));
}
