/*
 * Puts pictures on the clipboard as image data and as a BMP drawn over white, and reads a picture
 * back.
 */
#include "review/PictureClipboard.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>

QImage PictureOverWhite(const QImage& Picture) {
    // An opaque canvas; the painter's default source-over drawing lets the white show through the
    // transparent parts.
    QImage white(Picture.size(), QImage::Format_RGB32);
    white.fill(Qt::white);
    QPainter painter(&white);
    painter.drawImage(0, 0, Picture);
    return white;
}

void CopyPictureToClipboard(const QImage& Picture) {
    auto* data = new QMimeData;
    data->setImageData(Picture.convertToFormat(QImage::Format_ARGB32));
    QByteArray bmp;
    QBuffer buffer(&bmp);
    // When the BMP encoding fails, the image data alone goes to the clipboard, which takes
    // ownership of data.
    if (buffer.open(QIODevice::WriteOnly) && PictureOverWhite(Picture).save(&buffer, "BMP"))
        data->setData(QStringLiteral("image/bmp"), bmp);
    QGuiApplication::clipboard()->setMimeData(data);
}

QImage ClipboardPicture() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasImage())
        return QImage();
    return qvariant_cast<QImage>(data->imageData());
}
