#pragma once
// The picture view the panes, the full-screen compare and the dialogs share: the picture scaled
// to fit (proportions kept, never cropped, never enlarged beyond the view), centred, blended by
// its alpha over the background colour, resampled smoothly and sharp on high-density screens.
// Without a picture it shows an optional message in its middle.

#include "engine/Bitmap32.h"

#include <QImage>
#include <QWidget>

class TPictureView : public QWidget {
    Q_OBJECT
public:
    explicit TPictureView(QWidget* Parent = nullptr);

    void SetPicture(const QImage& Picture);
    void SetBitmap(const TBitmap32& Bitmap);
    // Drops the picture; the message, when not empty, is shown in its place.
    void ClearPicture(const QString& Message = QString());
    const QImage& Picture() const { return FPicture; }
    bool HasPicture() const { return !FPicture.isNull(); }
    QString Message() const { return FMessage; }

    void SetBackgroundColor(const QColor& Color);
    QColor BackgroundColor() const { return FBackground; }
    // Small pictures are shown at their own size unless this is on (the full-screen view).
    void SetEnlargeSmallPictures(bool On);

    // Where the picture lands in widget coordinates (empty without a picture).
    QRect PictureRect() const;

    QSize sizeHint() const override { return QSize(320, 240); }

signals:
    void MousePressed(Qt::MouseButton Button, const QPoint& GlobalPos);
    void MouseReleased(Qt::MouseButton Button, const QPoint& GlobalPos);
    void DoubleClicked();
    // The wheel's angle in eighths of a degree (120 for one notch of a plain wheel).
    void WheelTurned(const QPoint& AngleDelta);

protected:
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;
    void wheelEvent(QWheelEvent* Event) override;

private:
    // The picture resampled for the current rectangle and pixel ratio, made on demand.
    const QImage& Scaled();

    QImage FPicture;
    QImage FScaled;
    QString FMessage;
    QColor FBackground = Qt::white;
    bool FEnlarge = false;
};
