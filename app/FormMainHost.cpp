// The main window as the host of the search session and the database commands: status texts,
// message boxes, file dialogs, the location dialog and the results list.

#include "app/FormMain.h"
#include "app/FormSelectLocation.h"
#include "app/StatusValueLabel.h"
#include "review/TesselPictures.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QProgressBar>

namespace {
// One filter serves both the open and the save dialog for picture databases.
const QString DataBaseFilter = QStringLiteral("Lookwise File Database (*.lkwdb)");
} // namespace

// Maps each status slot to its value label; a value outside the five cases falls back to the
// current-file-name label.
QLabel* TFormMain::ValueLabel(TStatusLabel Label) const {
    switch (Label) {
    case TStatusLabel::CurrentFileName:
        return LabelCurrentFileNameValue;
    case TStatusLabel::WorkLeft:
        return LabelWorkLeftValue;
    case TStatusLabel::EstimatedTime:
        return LabelEstimatedTimeValue;
    case TStatusLabel::PicturesFound:
        return LabelPicturesFoundValue;
    case TStatusLabel::SimilarPicturesFound:
        return LabelSimilarPicturesFoundValue;
    }
    return LabelCurrentFileNameValue;
}

void TFormMain::SetLabel(TStatusLabel Label, const QString& Text) {
    // The cast holds because all five labels ValueLabel returns are declared as TStatusValueLabel.
    static_cast<TStatusValueLabel*>(ValueLabel(Label))->SetValue(Text);
}

QString TFormMain::Label(TStatusLabel Label) const {
    return ValueLabel(Label)->text();
}

void TFormMain::SetStatusBarText(const QString& Text) {
    StatusBarPanel0->SetValue(Text);
}

void TFormMain::SetProgress(int32_t Position) {
    // Positions outside the bar's range are pinned: 130 shows as 100, -5 as 0.
    ProgressBar->setValue(std::clamp(Position, 0, 100));
}

// The message id is not used here; the text, kind and buttons go to the same box the prompts use.
TModalResult TFormMain::MessageBox(TMessageId, const QString& Text, TMessageKind Kind,
                                   TMessageButtons Buttons) {
    return MessageBox(Text, Kind, Buttons);
}

TModalResult TFormMain::MessageBox(const QString& Text, TMessageKind Kind,
                                   TMessageButtons Buttons) {
    // A search or command that was running when the window closed winds down without asking:
    // the answer is the one that changes nothing.
    if (FClosed)
        return Buttons & mbNo ? TModalResult::No : TModalResult::Cancel;
    // A test script, when set, answers in place of the real box.
    if (FPrompts)
        return FPrompts->MessageBox(Text, Kind, Buttons);
    QMessageBox box(this);
    box.setWindowTitle(QStringLiteral("Lookwise"));
    box.setText(Text);
    switch (Kind) {
    case TMessageKind::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case TMessageKind::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    case TMessageKind::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case TMessageKind::Confirmation:
        box.setIcon(QMessageBox::Question);
        break;
    }
    QMessageBox::StandardButtons buttons;
    if (Buttons & mbYes)
        buttons |= QMessageBox::Yes;
    if (Buttons & mbNo)
        buttons |= QMessageBox::No;
    if (Buttons & mbOK)
        buttons |= QMessageBox::Ok;
    if (Buttons & mbCancel)
        buttons |= QMessageBox::Cancel;
    // With none of the four flags set, the box still gets an OK button so it can be closed.
    box.setStandardButtons(buttons ? buttons : QMessageBox::Ok);
    switch (box.exec()) {
    case QMessageBox::Yes:
        return TModalResult::Yes;
    case QMessageBox::No:
        return TModalResult::No;
    case QMessageBox::Ok:
        return TModalResult::OK;
    case QMessageBox::Cancel:
        return TModalResult::Cancel;
    // Any other result of exec, such as a close with no matching button, is reported as None.
    default:
        return TModalResult::None;
    }
}

bool TFormMain::SelectLocation(TSearchLocation& Location) {
    if (FClosed)
        return false;
    // The override is asked before the dialog, so tests never open it.
    if (SelectLocationOverride)
        return SelectLocationOverride(Location);
    if (FFormSelectLocation->exec() != QDialog::Accepted)
        return false;
    // Location is written only on acceptance; a cancelled dialog leaves the caller's value as it
    // was.
    Location = FFormSelectLocation->Location();
    return true;
}

int32_t TFormMain::ResultCount() const {
    // Queued pictures count too, so limits on the result count see pictures not yet shown.
    return TesselPictures1->CountWithQueued();
}

bool TFormMain::ResultListed(const QString& FileName) const {
    // Queued names count as listed, so a picture found twice before the list catches up is still
    // seen as a duplicate.
    return TesselPictures1->ListedOrQueued(FileName);
}

void TFormMain::AddResult(const QString& FileName) {
    TesselPictures1->AddItem(FileName);
}

void TFormMain::ClearResults() {
    TesselPictures1->Clear(true);
}

void TFormMain::ProcessEvents() {
    // Runs the nested event loop; handlers can fire during a search, which is why the commands
    // check Busy() before they start.
    QApplication::processEvents();
}

QString TFormMain::OpenDataBaseFileName() {
    return OpenFileName(QStringLiteral("Open picture database"), DataBaseFilter);
}

QString TFormMain::SaveDataBaseFileName() {
    QString file = SaveFileName(QStringLiteral("Save picture database"), DataBaseFilter,
                                QStringLiteral("Lookwise File Database.lkwdb"));
    // A name without a suffix gets one: "pics" becomes "pics.lkwdb", while "pics.db" is kept as
    // typed.
    if (!file.isEmpty() && QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".lkwdb");
    return file;
}

bool TFormMain::InputQuery(const QString& Caption, const QString& Prompt, QString& Value) {
    if (FClosed)
        return false;
    if (FPrompts)
        return FPrompts->InputQuery(Caption, Prompt, Value);
    bool ok = false;
    const QString text =
        QInputDialog::getText(this, Caption, Prompt, QLineEdit::Normal, Value, &ok);
    // On cancel Value keeps its old text and false is returned.
    if (ok)
        Value = text;
    return ok;
}

QString TFormMain::OpenFileName(const QString& Caption, const QString& Filter,
                                const QString& InitialFileName) {
    // After close the result is an empty name, the same as a cancelled dialog gives.
    if (FClosed)
        return QString();
    if (FPrompts)
        return FPrompts->OpenFileName(Caption, Filter, InitialFileName);
    // InitialFileName is passed as the dialog's starting directory or file.
    return QFileDialog::getOpenFileName(this, Caption, InitialFileName, Filter);
}

QString TFormMain::SaveFileName(const QString& Caption, const QString& Filter,
                                const QString& InitialFileName) {
    // After close no dialog opens and an empty name is returned.
    if (FClosed)
        return QString();
    if (FPrompts)
        return FPrompts->SaveFileName(Caption, Filter, InitialFileName);
    return QFileDialog::getSaveFileName(this, Caption, InitialFileName, Filter);
}
