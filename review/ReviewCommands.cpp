/*
 * The toolbar's review commands, each run as a slot against the results list, the picture sides
 * and the prompts handed in through the context at construction. Each command first checks what it
 * needs, asks the user through the prompts where a choice is wanted, and then acts. Problems are
 * reported in a message box after the work is done, not by stopping it. Deletion moves files to
 * the trash first and then drops the entries whose files are gone, so the list follows the disk
 * rather than the selection.
 */
#include "review/ReviewCommands.h"

#include "platform/FileInfo.h"
#include "platform/Trash.h"
#include "review/FileContextMenu.h"
#include "review/FormPreview.h"
#include "review/FormSelectByCrieria.h"
#include "review/PictureSides.h"
#include "review/Prompts.h"
#include "review/ResultsEntries.h"
#include "review/SelectByCriteria.h"
#include "search/ProgressTexts.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QSet>

namespace {

// An empty name is refused before any file system call; otherwise this is true only for an
// existing regular file, so a folder or a missing path fails.
bool IsFile(const QString& FileName) {
    return !FileName.isEmpty() && QFileInfo(FileName).isFile();
}

// Lines of a message box, the first ones only when there are many.
QString ShortList(const QStringList& Lines) {
    // At most 20 lines are listed; with 25 lines the text is the first 20 followed by "... and 5
    // more".
    constexpr qsizetype Shown = 20;
    QStringList lines = Lines.mid(0, Shown);
    if (Lines.size() > Shown)
        lines << QStringLiteral("... and %1 more").arg(Lines.size() - Shown);
    return lines.join(QLatin1Char('\n'));
}

} // namespace

TReviewCommands::TReviewCommands(const TReviewContext& Context, QObject* Parent)
    : QObject(Parent), FContext(Context) {}

void TReviewCommands::ToolButton8Click() {
    // Both the search picture and the current match must exist as files before the preview opens;
    // the message names the missing file when a name is known.
    const QString search = FContext.Sides.SearchEditText();
    if (!IsFile(search)) {
        FContext.Prompts.MessageBox(search.isEmpty()
                                        ? QStringLiteral("Search for picture not found.")
                                        : QStringLiteral("Search for picture not found: ") + search,
                                    TMessageKind::Error, mbCancel);
        return;
    }
    const QString match = FContext.Sides.CurrentMatchFileName();
    if (!IsFile(match)) {
        FContext.Prompts.MessageBox(match.isEmpty()
                                        ? QStringLiteral("Compare picture not found.")
                                        : QStringLiteral("Compare picture not found: ") + match,
                                    TMessageKind::Error, mbCancel);
        return;
    }
    // On the heap: a window that goes away while the view is open takes the view with it.
    auto* form = new TFormPreview(FContext);
    // The form deletes itself once it is closed, so nothing here touches it after exec returns.
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->Open(search, match);
    form->exec();
}

void TReviewCommands::ToolButton3Click() {
    // The guarded pointer turns null if the dialog is destroyed while exec runs, and then nothing
    // is read from it.
    QPointer<TFormSelectByCrieria> dialog = new TFormSelectByCrieria(FContext.MainWindow);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    if (!dialog)
        return;
    // The criterion is read before the dialog is deleted, and the dialog is deleted whether it was
    // accepted or not.
    const TSelectionCriterion criterion = dialog->Criterion();
    delete dialog;
    if (!accepted)
        return;
    // Yes empties the selection first; No keeps it, and the criterion then only adds to it,
    // because SelectByCriterion never unselects.
    if (FContext.Prompts.MessageBox(
            QStringLiteral(
                "Unselect all currently selected pictures before applying the criteria?"),
            TMessageKind::Confirmation, mbYes | mbNo) == TModalResult::Yes)
        FContext.Results.ClearSelection();

    // The wait cursor covers the whole scan, which may open every file for the EXIF date; each set
    // is paired with the restore below.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const TCriterionOutcome outcome = SelectByCriterion(FContext.Results, criterion);
    QGuiApplication::restoreOverrideCursor();

    // The selection has already been applied to the readable entries; the unreadable ones are only
    // reported, in native separators.
    if (!outcome.UnreadableFiles.isEmpty()) {
        QStringList lines;
        for (const QString& f : outcome.UnreadableFiles)
            lines << QDir::toNativeSeparators(f);
        FContext.Prompts.MessageBox(
            QStringLiteral("These files could not be read and were left out of the "
                           "selection:\n\n") +
                ShortList(lines),
            TMessageKind::Warning, mbOK);
    }
}

void TReviewCommands::ToolButtonDeleteClick() {
    TResultsEntries& results = FContext.Results;
    // With nothing selected there is no question and no message.
    if (results.SelCount() == 0)
        return;
    QStringList files;
    QSet<QString> seen;
    int64_t total = 0;
    for (int32_t i = 0; i < results.Count(); ++i) {
        if (!results.EntrySelected(i))
            continue;
        const QString name = results.EntryData(i).FileName;
        // Several entries can name the same file, so each file is trashed and counted once;
        // entries without a name are skipped.
        if (name.isEmpty() || seen.contains(name))
            continue;
        seen.insert(name);
        files << name;
        // A size below zero adds nothing to the total shown in the question.
        total += std::max<int64_t>(FileSizeOf(name), 0);
    }
    if (files.isEmpty())
        return;
    // One file is named in the question; for several, only their count and total size are given,
    // e.g. "Move 3 selected pictures (…) to the trash?".
    const QString question =
        files.size() == 1 ? QStringLiteral("Move 1 selected picture (%1) to the trash?\n\n%2")
                                .arg(FileSizeText(total), QDir::toNativeSeparators(files.front()))
                          : QStringLiteral("Move %1 selected pictures (%2) to the trash?")
                                .arg(files.size())
                                .arg(FileSizeText(total));
    if (FContext.Prompts.MessageBox(question, TMessageKind::Confirmation, mbYes | mbNo) !=
        TModalResult::Yes)
        return;

    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // The failures come back with a reason each; files that moved are simply absent from the disk
    // afterwards.
    const std::vector<TTrashFailure> failures = MoveFilesToTrash(files);
    // Every entry whose file is gone goes, selected or not; a file that stayed keeps its entry.
    for (int32_t i = results.Count() - 1; i >= 0; --i) {
        const QString name = results.EntryData(i).FileName;
        if (!QFileInfo::exists(name))
            results.DeleteEntry(i);
    }
    // The cursor is restored before the failure report so the message box is not shown under the
    // wait cursor.
    QGuiApplication::restoreOverrideCursor();

    if (!failures.empty()) {
        QStringList lines;
        for (const TTrashFailure& f : failures)
            lines << QDir::toNativeSeparators(f.FileName) + QStringLiteral(": ") + f.Reason;
        FContext.Prompts.MessageBox(
            (failures.size() == 1
                 ? QStringLiteral("1 picture could not be moved to the trash:\n\n")
                 : QStringLiteral("%1 pictures could not be moved to the trash:\n\n")
                       .arg(failures.size())) +
                ShortList(lines),
            TMessageKind::Error, mbOK);
    }
}

void TReviewCommands::ToolButton1Click() {
    // The current entry counts only while it is selected: after it was Ctrl-clicked away the
    // other selected entries do not say which folder is meant.
    const int32_t current = FContext.Results.CurrentIndex();
    if (FContext.Results.SelCount() == 0 || current < 0 || !FContext.Results.EntrySelected(current))
        return;
    QString error;
    // The error text is filled in by the call when opening the folder fails, and is shown as it
    // is.
    if (!OpenPictureFolder(FContext.Results.EntryData(current).FileName, &error))
        FContext.Prompts.MessageBox(error, TMessageKind::Error, mbOK);
}
