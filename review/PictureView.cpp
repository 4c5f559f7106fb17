/*
 * Paints one picture centred on a solid background, or a wrapped message when there is none. The
 * picture is kept premultiplied in FPicture. A copy scaled to the on-screen rectangle in device
 * pixels is cached in FScaled; setters and resizes drop it, and paintEvent rebuilds it on demand.
 * Mouse presses, releases, double clicks and wheel turns are only passed on as signals.
 */
#include "review/PictureView.h"

#include "picture/PictureLoad.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cmath>

TPictureView::TPictureView(QWidget* Parent) : QWidget(Parent) {
    // paintEvent fills the whole widget, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
}

void TPictureView::SetPicture(const QImage& Picture) {
    // Premultiplied pixels let the painter blend the alpha in one pass.
    FPicture = Picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Dropping the cache forces a rescale of the new picture at the next paint.
    FScaled = QImage();
    FMessage.clear();
    update();
}

void TPictureView::SetBitmap(const TBitmap32& Bitmap) {
    // An empty bitmap clears the view instead of showing a null image.
    if (Bitmap.Empty())
        ClearPicture();
    else
        SetPicture(Bitmap32ToQImage(Bitmap));
}

void TPictureView::ClearPicture(const QString& Message) {
    FPicture = QImage();
    FScaled = QImage();
    FMessage = Message;
    update();
}

void TPictureView::SetBackgroundColor(const QColor& Color) {
    FBackground = Color;
    update();
}

void TPictureView::SetEnlargeSmallPictures(bool On) {
    FEnlarge = On;
    FScaled = QImage();
    update();
}

QRect TPictureView::PictureRect() const {
    if (FPicture.isNull() || width() <= 0 || height() <= 0)
        return QRect();
    QSizeF size = FPicture.size();
    const QSizeF box = this->size();
    // Larger pictures shrink to fit with their aspect kept; smaller ones grow only when enlarging
    // is on. Example: 800x600 in a 400x400 view gives 400x300 at (0, 50).
    if (FEnlarge || size.width() > box.width() || size.height() > box.height())
        size.scale(box, Qt::KeepAspectRatio);
    // Rounding never yields a zero-sized rectangle.
    const int w = std::max(1, int(std::lround(size.width())));
    const int h = std::max(1, int(std::lround(size.height())));
    return QRect((width() - w) / 2, (height() - h) / 2, w, h);
}

const QImage& TPictureView::Scaled() {
    const QRect target = PictureRect();
    const qreal ratio = devicePixelRatioF();
    // Sized in device pixels: a 400x300 rectangle at ratio 2 needs 800x600. When that equals the
    // source size, the source is used without scaling.
    const QSize pixels(std::max(1, int(std::lround(target.width() * ratio))),
                       std::max(1, int(std::lround(target.height() * ratio))));
    if (FScaled.isNull() || FScaled.size() != pixels || FScaled.devicePixelRatio() != ratio) {
        FScaled = pixels == FPicture.size()
                      ? FPicture
                      : FPicture.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // With the ratio set, the painter draws the 800x600 copy over the 400x300 logical
        // rectangle.
        FScaled.setDevicePixelRatio(ratio);
    }
    return FScaled;
}

void TPictureView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), FBackground);
    if (!FPicture.isNull()) {
        p.drawImage(PictureRect().topLeft(), Scaled());
    } else if (!FMessage.isEmpty()) {
        // Light text on a dark background, dark text on a light one.
        p.setPen(FBackground.lightness() < 128 ? QColor(230, 230, 230) : QColor(90, 90, 90));
        p.drawText(rect().adjusted(12, 12, -12, -12), Qt::AlignCenter | Qt::TextWordWrap, FMessage);
    }
}

void TPictureView::resizeEvent(QResizeEvent*) {
    // The cache is rebuilt at the next paint for the new size.
    FScaled = QImage();
}

void TPictureView::mousePressEvent(QMouseEvent* Event) {
    emit MousePressed(Event->button(), Event->globalPosition().toPoint());
}

void TPictureView::mouseReleaseEvent(QMouseEvent* Event) {
    emit MouseReleased(Event->button(), Event->globalPosition().toPoint());
}

void TPictureView::mouseDoubleClickEvent(QMouseEvent* Event) {
    if (Event->button() == Qt::LeftButton)
        emit DoubleClicked();
}

void TPictureView::wheelEvent(QWheelEvent* Event) {
    emit WheelTurned(Event->angleDelta());
    // Accepted, so the wheel does not also scroll a parent.
    Event->accept();
}
