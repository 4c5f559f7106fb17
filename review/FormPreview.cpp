/*
 * Shows the search picture and one compare picture from the results list in a single full-screen
 * window, and the mouse switches between them. Open finds the compare file's entry, decodes both
 * files once through Load, and shows the compare picture. Show only hands the decoded image, or a
 * note when decoding failed, to the view. The wheel gathers angle in fWheelCounter and takes whole
 * steps through the list; each step re-finds the shown entry through SyncComparePictureIndex and
 * passes over the search picture's entry.
 */
#include "review/FormPreview.h"

#include "picture/PictureLoad.h"
#include "platform/FileInfo.h"
#include "review/PictureSides.h"
#include "review/PictureView.h"
#include "review/ResultsEntries.h"

#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>

TFormPreview::TFormPreview(const TReviewContext& Context)
    : QDialog(Context.MainWindow, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      FContext(Context) {
    setObjectName(QStringLiteral("FormPreview"));
    setWindowTitle(QStringLiteral("FormPreview"));
    setAccessibleName(QStringLiteral("Full-screen compare"));
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);

    ImgView32Preview = new TPictureView(this);
    ImgView32Preview->setObjectName(QStringLiteral("ImgView32Preview"));
    ImgView32Preview->setAccessibleName(QStringLiteral("Picture"));
    ImgView32Preview->SetBackgroundColor(Qt::black);
    // Copies of one picture at different resolutions then appear at the same size.
    ImgView32Preview->SetEnlargeSmallPictures(true);
    // The note on a picture that cannot be shown is read from across a full screen.
    QFont large = ImgView32Preview->font();
    large.setPointSizeF(large.pointSizeF() * 1.6);
    ImgView32Preview->setFont(large);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ImgView32Preview);

    // The view fills the window, so its presses, releases and wheel turns go to the same handlers
    // as the dialog's own overrides, and the position is dropped.
    connect(ImgView32Preview, &TPictureView::MousePressed, this,
            [this](Qt::MouseButton Button, const QPoint&) { FormMouseDown(Button); });
    connect(ImgView32Preview, &TPictureView::MouseReleased, this,
            [this](Qt::MouseButton Button, const QPoint&) { FormMouseUp(Button); });
    connect(ImgView32Preview, &TPictureView::WheelTurned, this,
            [this](const QPoint& Angle) { ImgView32PreviewMouseWheel(Angle.y()); });
}

void TFormPreview::Open(const QString& SearchFileName, const QString& CompareFileName) {
    // The main window's monitor is used, else the primary one; with neither, the geometry is left
    // alone and only the full-screen state is asked for.
    QScreen* screen = FContext.MainWindow ? FContext.MainWindow->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        setScreen(screen);
        setGeometry(screen->geometry());
    }
    setWindowState(Qt::WindowFullScreen);

    FSearch.FileName = SearchFileName;
    FCompare.FileName = CompareFileName;
    FComparePictureIndex = -1;
    const int32_t count = FContext.Results.Count();
    // There is no break, so a file listed more than once takes its last entry, as in
    // SyncComparePictureIndex; an unlisted file leaves -1.
    for (int32_t i = 0; i < count; ++i)
        if (SamePath(EntryName(i), CompareFileName))
            FComparePictureIndex = i;
    Load(FSearch);
    Load(FCompare);
    Show(FCompare);
}

void TFormPreview::Load(TShownPicture& Shown) {
    // A failed decode leaves a null image, which Show turns into a note naming the file; the wait
    // cursor is restored either way.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    TBitmap32 bitmap;
    int32_t width = 0, height = 0, format = fiUnknown;
    Shown.Picture =
        LoadPicture32(Shown.FileName, bitmap, width, height, format)
            ? Bitmap32ToQImage(bitmap).convertToFormat(QImage::Format_ARGB32_Premultiplied)
            : QImage();
    QGuiApplication::restoreOverrideCursor();
}

void TFormPreview::Show(const TShownPicture& Shown) {
    ImgView32Preview->setAccessibleDescription(QDir::toNativeSeparators(Shown.FileName));
    if (!Shown.Picture.isNull())
        ImgView32Preview->SetPicture(Shown.Picture);
    else
        ImgView32Preview->ClearPicture(QStringLiteral("Cannot display this picture:\n") +
                                       QDir::toNativeSeparators(Shown.FileName));
}

QString TFormPreview::EntryName(int32_t Index) const {
    // An index out of range gives an empty name, so callers may probe an index left stale by a
    // shorter list.
    if (Index < 0 || Index >= FContext.Results.Count())
        return QString();
    return FContext.Results.EntryData(Index).FileName;
}

void TFormPreview::keyPressEvent(QKeyEvent* Event) {
    if (Event->key() == Qt::Key_Escape)
        reject();
    Event->accept();
}

void TFormPreview::mousePressEvent(QMouseEvent* Event) {
    FormMouseDown(Event->button());
}

void TFormPreview::mouseReleaseEvent(QMouseEvent* Event) {
    FormMouseUp(Event->button());
}

void TFormPreview::wheelEvent(QWheelEvent* Event) {
    ImgView32PreviewMouseWheel(Event->angleDelta().y());
    Event->accept();
}

void TFormPreview::FormMouseDown(Qt::MouseButton Button) {
    switch (Button) {
    case Qt::LeftButton:
        Show(FSearch);
        break;
    case Qt::RightButton: {
        // Makes the first entry naming the shown file the only selected one; when no entry names
        // it, the selection stays as it was.
        const int32_t count = FContext.Results.Count();
        for (int32_t i = 0; i < count; ++i) {
            if (SamePath(EntryName(i), FCompare.FileName)) {
                FContext.Results.ClearSelection();
                FContext.Results.SetEntrySelected(i, true);
                break;
            }
        }
        break;
    }
    case Qt::MiddleButton:
        // The decoded picture goes along with the name, so nothing is decoded again; from now on,
        // wheel steps pass over this file's entry.
        FSearch.FileName = FCompare.FileName;
        FSearch.Picture = FCompare.Picture;
        FContext.Sides.SetSearchEditText(FSearch.FileName);
        FContext.Sides.DisplaySearchPicture(FSearch.FileName);
        break;
    default:
        break;
    }
}

void TFormPreview::FormMouseUp(Qt::MouseButton Button) {
    if (Button == Qt::LeftButton)
        Show(FCompare);
}

void TFormPreview::ImgView32PreviewMouseWheel(int AngleDeltaY) {
    if (AngleDeltaY == 0)
        return;
    // Counted in eighths of a degree, so a touchpad's or a fine wheel's many small events add up
    // to the same turn as four notches of a plain wheel. Both directions count alike; the event
    // that completes the turn decides the direction.
    const int64_t angle = int64_t(fWheelCounter) + std::llabs(int64_t(AngleDeltaY));
    // Example: three plain notches leave the counter at 360, and a fourth notch of 120 makes 480,
    // which gives one step and a counter of 0. A turn of -600 from 0 gives one step down and
    // leaves 120.
    int64_t steps = angle / WheelStepAngle;
    fWheelCounter = int32_t(angle % WheelStepAngle);
    // Past the list's length every further step stops at an end.
    steps = std::min<int64_t>(steps, int64_t(FContext.Results.Count()) + 1);
    bool moved = false;
    for (int64_t i = 0; i < steps; ++i)
        moved |=
            AngleDeltaY < 0 ? ImgView32PreviewMouseWheelDown() : ImgView32PreviewMouseWheelUp();
    // Steps stopped at an end change nothing, so the picture is decoded again only when some step
    // moved.
    if (moved) {
        Load(FCompare);
        Show(FCompare);
    }
}

// Example: the shown entry 5 of 10 is removed, so 9 remain and index 5 now names the entry after
// it. Had the list shrunk to 3, the index would become 3, one past the end.
bool TFormPreview::SyncComparePictureIndex() {
    const int32_t count = FContext.Results.Count();
    if (FComparePictureIndex >= 0 && FComparePictureIndex < count &&
        SamePath(EntryName(FComparePictureIndex), FCompare.FileName))
        return true;
    // The search runs from the end, so with duplicates the last entry wins, as Open chose.
    for (int32_t i = count - 1; i >= 0; --i) {
        if (SamePath(EntryName(i), FCompare.FileName)) {
            FComparePictureIndex = i;
            return true;
        }
    }
    // Not listed: never (-1), or its entry went and the entries after it moved up into its
    // place, so the index now names the entry after it.
    FComparePictureIndex = std::clamp(FComparePictureIndex, int32_t(-1), count);
    return false;
}

bool TFormPreview::ImgView32PreviewMouseWheelDown() {
    const bool listed = SyncComparePictureIndex();
    const int32_t last = FContext.Results.Count() - 1;
    int32_t next = FComparePictureIndex + 1;
    // When the file is unlisted, the index already names the entry that moved into its place, or
    // is -1, which gives entry 0. That entry comes next, not the one after it; for example, index
    // 5 unlisted gives next 5.
    if (!listed)
        next = std::max(FComparePictureIndex, int32_t(0));
    if (next > last) {
        if (listed)
            FComparePictureIndex = last;
        return false;
    }
    FComparePictureIndex = next;
    QString name = EntryName(FComparePictureIndex);
    // Passes over the search picture's entry. When that entry is the last, the index rests on it,
    // the shown file stays, and the next Sync finds the file again by name.
    if (SamePath(name, FSearch.FileName)) {
        if (FComparePictureIndex + 1 > last) {
            FComparePictureIndex = last;
            return false;
        }
        ++FComparePictureIndex;
        name = EntryName(FComparePictureIndex);
    }
    FCompare.FileName = name;
    return true;
}

bool TFormPreview::ImgView32PreviewMouseWheelUp() {
    SyncComparePictureIndex();
    // Listed or not, the entry before is the one before the index; a picture that was never
    // listed (-1) has none, and claiming entry 0 would make the next step down pass over it.
    if (FComparePictureIndex <= 0)
        return false;
    --FComparePictureIndex;
    QString name = EntryName(FComparePictureIndex);
    // Passes over the search picture as stepping down does; at the top, the index rests on entry 0
    // and the shown file stays.
    if (SamePath(name, FSearch.FileName)) {
        if (FComparePictureIndex - 1 < 0) {
            FComparePictureIndex = 0;
            return false;
        }
        --FComparePictureIndex;
        name = EntryName(FComparePictureIndex);
    }
    FCompare.FileName = name;
    return true;
}
