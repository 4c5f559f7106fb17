#include "review/PicturePanes.h"

#include "picture/PictureLoad.h"
#include "platform/FileInfo.h"
#include "review/PictureView.h"
#include "review/Prompts.h"
#include "search/ProgressTexts.h"

#include <QClipboard>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

TPicturePanes::TPicturePanes(TPrompts& Prompts, QWidget* MainWindow)
    : QObject(MainWindow), FPrompts(Prompts), FMainWindow(MainWindow) {
    FSearchPane = MakePane(FSearch, QStringLiteral("Search picture"));
    FMatchPane = MakePane(FMatch, QStringLiteral("Match picture"));

    FSearchInput = new QWidget;
    auto* row = new QHBoxLayout(FSearchInput);
    row->setContentsMargins(0, 0, 0, 0);
    EditPictureFileName = new QLineEdit;
    EditPictureFileName->setAccessibleName(QStringLiteral("Search picture file"));
    Button1 = new QToolButton;
    Button1->setText(QStringLiteral("..."));
    Button1->setAccessibleName(QStringLiteral("Browse for the search picture"));
    row->addWidget(EditPictureFileName, 1);
    row->addWidget(Button1);
    connect(EditPictureFileName, &QLineEdit::textChanged, this,
            &TPicturePanes::SearchEditTextChanged);
    connect(EditPictureFileName, &QLineEdit::editingFinished, this,
            [this] { DisplaySearchPicture(EditPictureFileName->text()); });
    connect(Button1, &QToolButton::clicked, this, &TPicturePanes::Button1Click);
}

TPicturePanes::~TPicturePanes() = default;

QWidget* TPicturePanes::MakePane(TPane& Pane, const QString& Title) {
    auto* pane = new QGroupBox(Title);
    auto* column = new QVBoxLayout(pane);
    Pane.View = new TPictureView;
    Pane.View->setAccessibleName(Title);
    column->addWidget(Pane.View, 1);
    auto* info = new QFormLayout;
    auto label = [&](const QString& Caption, QLabel*& Value) {
        Value = new QLabel(QStringLiteral("..."));
        Value->setAccessibleName(Caption);
        Value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        info->addRow(Caption, Value);
    };
    label(QStringLiteral("File name:"), Pane.FileName);
    label(QStringLiteral("Folder:"), Pane.Folder);
    label(QStringLiteral("File size:"), Pane.FileSize);
    label(QStringLiteral("Dimensions:"), Pane.Dimensions);
    column->addLayout(info);
    return pane;
}

void TPicturePanes::FillEditMenu(QMenu* Menu) {
    Menu->addAction(QStringLiteral("Copy Search Picture Filename To Clipboard"), this,
                    [this] { QGuiApplication::clipboard()->setText(SearchEditText()); });
}

void TPicturePanes::Display(TPane& Pane, const QString& FileName, QString& Current) {
    if (!QFileInfo(FileName).isFile())
        return;
    TBitmap32 bitmap;
    int32_t format = 0, width = 0, height = 0, bits = 0;
    if (LoadPicture32Info(FileName, bitmap, format, width, height, bits))
        Pane.View->SetBitmap(bitmap);
    const QFileInfo info(FileName);
    Pane.FileName->setText(info.fileName());
    Pane.Folder->setText(info.absolutePath() + QLatin1Char('/'));
    Pane.FileSize->setText(FileSizeText(FileSizeOf(FileName)));
    Pane.Dimensions->setText(QStringLiteral("%1 x %2 x %3 bits").arg(width).arg(height).arg(bits));
    Current = FileName;
}

void TPicturePanes::DisplaySearchPicture(const QString& FileName) {
    Display(FSearch, FileName, FCurrentSearch);
}

void TPicturePanes::DisplayMatchPicture(const QString& FileName) {
    Display(FMatch, FileName, FCurrentMatch);
}

QString TPicturePanes::SearchEditText() const {
    return EditPictureFileName->text();
}

void TPicturePanes::SetSearchEditText(const QString& Text) {
    EditPictureFileName->setText(Text);
}

void TPicturePanes::Button1Click() {
    const QString file = FPrompts.OpenFileName(QStringLiteral("Select a picture to search for"),
                                               QStringLiteral("All files (*)"));
    if (file.isEmpty())
        return;
    SetSearchEditText(file);
    DisplaySearchPicture(file);
}
