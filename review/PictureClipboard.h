#pragma once
// Pictures on the clipboard: in with any picture format the clipboard offers, out twice, with
// their alpha and drawn over white for programs that ignore alpha.

#include <QImage>

// Replaces the clipboard's content with the picture: image data with its alpha, and a BMP
// ("image/bmp") of the picture over white.
void CopyPictureToClipboard(const QImage& Picture);
// The picture drawn over opaque white.
QImage PictureOverWhite(const QImage& Picture);
// The clipboard's picture; a null image when it holds none.
QImage ClipboardPicture();
