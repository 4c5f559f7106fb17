/*
 * An event filter that makes each registered widget accept drops of local files or picture data.
 * It passes what a drop brings to the OnDropFileNames and OnDropPicture callbacks, either of which
 * may be unset.
 */
#include "review/PictureDropTarget.h"

#include <QBuffer>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace {

bool IsPictureFormat(const QString& Format) {
    return Format.startsWith(QLatin1String("image/"));
}

} // namespace

TDropTargetFilesPicture::TDropTargetFilesPicture(QObject* Parent) : QObject(Parent) {}

void TDropTargetFilesPicture::AddDropTargetWidget(QWidget* Widget) {
    Widget->setAcceptDrops(true);
    // One filter serves any number of widgets, and all their drag and drop events come through
    // eventFilter.
    Widget->installEventFilter(this);
}

QStringList TDropTargetFilesPicture::GetFileListFromObj(const QMimeData& Data) {
    QStringList files;
    if (!Data.hasUrls())
        return files;
    for (const QUrl& url : Data.urls())
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            files << url.toLocalFile();
    return files;
}

QByteArray TDropTargetFilesPicture::GetPictureFromObj(const QMimeData& Data) {
    for (const QString& format : Data.formats()) {
        if (!IsPictureFormat(format))
            continue;
        const QByteArray bytes = Data.data(format);
        if (!bytes.isEmpty())
            return bytes;
    }
    return QByteArray();
}

QByteArray TDropTargetFilesPicture::GetBitmapFromObj(const QMimeData& Data) {
    if (!Data.hasImage())
        return QByteArray();
    const QImage image = qvariant_cast<QImage>(Data.imageData());
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The offered image is encoded again as PNG; a null image or a failed encoding gives empty
    // bytes.
    if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return QByteArray();
    return bytes;
}

bool TDropTargetFilesPicture::Offers(const QMimeData& Data) {
    if (Data.hasImage())
        return true;
    for (const QString& format : Data.formats())
        if (IsPictureFormat(format))
            return true;
    return !GetFileListFromObj(Data).isEmpty();
}

bool TDropTargetFilesPicture::eventFilter(QObject* Watched, QEvent* Event) {
    switch (Event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(Event);
        if (drag->mimeData() && Offers(*drag->mimeData())) {
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
        } else {
            drag->ignore();
        }
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(Event);
        const QMimeData* data = drop->mimeData();
        // Without data, the drop is consumed but neither accepted nor acted on.
        if (!data)
            return true;
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        // Read everything before acting: the data only lives as long as the drop event.
        const QStringList files = GetFileListFromObj(*data);
        const QByteArray picture = GetPictureFromObj(*data);
        const QByteArray bitmap = GetBitmapFromObj(*data);
        // Files are delivered first, then the raw picture, then the PNG, so a drop that carries
        // both kinds of picture data reaches OnDropPicture twice.
        if (!files.isEmpty() && OnDropFileNames)
            OnDropFileNames(files);
        for (const QByteArray& bytes : {picture, bitmap})
            if (!bytes.isEmpty() && OnDropPicture)
                OnDropPicture(bytes);
        return true;
    }
    default:
        return QObject::eventFilter(Watched, Event);
    }
}
