#pragma once
// Makes widgets take dropped files and pictures for one picture side. A drop is handed on in a
// fixed order: the dropped local files, then picture file bytes (an "image/..." format, as
// browsers offer), then image data encoded as PNG; so one drop may call both callbacks, and the
// last call decides what is shown. Remote URLs are never fetched.

#include <QByteArray>
#include <QObject>
#include <QStringList>

#include <functional>

class QMimeData;
class QWidget;

class TDropTargetFilesPicture : public QObject {
    Q_OBJECT
public:
    explicit TDropTargetFilesPicture(QObject* Parent = nullptr);

    // Registers a widget; drops on its children reach it too unless they take drops themselves.
    void AddDropTargetWidget(QWidget* Widget);

    std::function<void(const QStringList& FileNames)> OnDropFileNames;
    // Bytes of a picture file: to be stored unchanged, its type recognised by its content.
    std::function<void(const QByteArray& Picture)> OnDropPicture;

    // What a drop offers, in the order it is handed on.
    static QStringList GetFileListFromObj(const QMimeData& Data);
    static QByteArray GetPictureFromObj(const QMimeData& Data);
    static QByteArray GetBitmapFromObj(const QMimeData& Data);
    // Whether a drag offers any of them.
    static bool Offers(const QMimeData& Data);

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
};
