#pragma once
// Qt's image readers and writers standing in for the picture library when it is missing: the
// same format ids, sizes, depths and pixels (opaque pictures with alpha 255), so results, panes
// and pasting work in that mode too.

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>

class QIODevice;

struct TQtPicture {
    QImage Image;          // Format_ARGB32; null when only the header was read
    int32_t FormatId = -1; // the picture library's id of the format
    int32_t Width = 0;     // the picture's own size, also when it decoded reduced
    int32_t Height = 0;
    int32_t BitsPerPixel = 0; // of the stored picture, as the library would report it
};

// The picture library's id for a file by its content (regular files only), or -1.
int32_t QtFileTypeByContent(const QString& FileName);
// The id the library gives the file name's extension, or -1.
int32_t QtFileTypeByName(const QString& FileName);

// Reads a picture file: its format and size from the header and, unless HeaderOnly, its
// pixels. A JPEG decodes reduced to no less than SizeHint on its longer side when one is given,
// and as far as needed when it claims more pixels than the size limit; other pictures above the
// limit are refused (Refused set). False when unreadable or refused.
bool QtReadPicture(const QString& FileName, TQtPicture& Picture, bool HeaderOnly = false,
                   int32_t SizeHint = 0, bool* Refused = nullptr);
bool QtReadPicture(QIODevice& Device, TQtPicture& Picture, bool HeaderOnly = false,
                   int32_t SizeHint = 0, bool* Refused = nullptr);

// Saves with Qt's writer for the format id; false for formats Qt cannot write.
bool QtSavePicture(const QImage& Image, const QString& FileName, int32_t FormatId);
