#include "picture/QtPictureLoad.h"

#include "picture/PictureLoad.h"
#include "picture/PictureSizeLimit.h"
#include "platform/FileNames.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>

#include <algorithm>

namespace {

// Qt's format names and the library's ids. The library tells the portable bitmap, graymap and
// pixmap files all as id 7.
struct TQtFormat {
    const char* Name;
    int32_t Id;
};
constexpr TQtFormat QtFormats[] = {
    {"bmp", fiBMP},   {"ico", 1},  {"jpeg", fiJPEG}, {"jpg", fiJPEG},  {"mng", fiMNG}, {"pbm", 7},
    {"pgm", 7},       {"ppm", 7},  {"png", fiPNG},   {"tga", fiTARGA}, {"tif", 18},    {"tiff", 18},
    {"wbmp", fiWBMP}, {"xbm", 22}, {"xpm", 23},      {"gif", fiGIF},   {"webp", 35},
};

int32_t IdOfQtFormat(const QByteArray& Format) {
    const QByteArray name = Format.toLower();
    for (const TQtFormat& f : QtFormats)
        if (name == f.Name)
            return f.Id;
    return fiUnknown;
}

// The depth the library would report for a picture Qt stores in this format.
int32_t BitsPerPixelOf(QImage::Format Format) {
    switch (Format) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
        return 1;
    case QImage::Format_Indexed8:
    case QImage::Format_Grayscale8:
    case QImage::Format_Alpha8:
        return 8;
    case QImage::Format_Grayscale16:
    case QImage::Format_RGB16:
    case QImage::Format_RGB555:
        return 16;
    case QImage::Format_RGB888:
    case QImage::Format_BGR888:
    case QImage::Format_RGB32:
    case QImage::Format_RGBX8888:
        return 24;
    case QImage::Format_RGBX64:
        return 48;
    case QImage::Format_RGBA64:
    case QImage::Format_RGBA64_Premultiplied:
        return 64;
    default:
        return 32;
    }
}

} // namespace

int32_t QtFileTypeByContent(const QString& FileName) {
    QFile file;
    return OpenRegularFile(file, FileName) ? IdOfQtFormat(QImageReader::imageFormat(&file))
                                           : fiUnknown;
}

int32_t QtFileTypeByName(const QString& FileName) {
    const qsizetype dot = FileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || FileName.indexOf(QLatin1Char('/'), dot) >= 0)
        return fiUnknown;
    return IdOfQtFormat(FileName.mid(dot + 1).toLatin1());
}

bool QtReadPicture(QIODevice& Device, TQtPicture& Picture, bool HeaderOnly, int32_t SizeHint,
                   bool* Refused) {
    if (Refused)
        *Refused = false;
    Picture = TQtPicture();
    QImageReader reader(&Device);
    reader.setAutoTransform(false);
    if (!reader.canRead())
        return false;
    Picture.FormatId = IdOfQtFormat(reader.format());
    const QSize size = reader.size();
    Picture.Width = size.width();
    Picture.Height = size.height();
    // Qt decodes GIFs into 32 bits; the files hold at most 8.
    Picture.BitsPerPixel = Picture.FormatId == fiGIF ? 8 : BitsPerPixelOf(reader.imageFormat());
    if (HeaderOnly)
        return size.isValid();
    const bool jpeg = Picture.FormatId == fiJPEG;
    if (size.isValid()) {
        const int64_t w = size.width(), h = size.height();
        auto tooLarge = [&](int64_t d) {
            return PictureTooLarge((w + d - 1) / d, (h + d - 1) / d);
        };
        // The JPEG reader scales by 1/2, 1/4 or 1/8 while it decodes: down to the hint, and as
        // far as the size limit needs. Other pictures above the limit are refused.
        int64_t d = 1;
        if (jpeg) {
            while (SizeHint > 0 && d < 8 && std::max(w, h) / (d * 2) >= SizeHint)
                d *= 2;
            while (d < 8 && tooLarge(d))
                d *= 2;
        }
        if (tooLarge(d)) {
            if (Refused)
                *Refused = true;
            return false;
        }
        if (d > 1)
            reader.setScaledSize(QSize(int((w + d - 1) / d), int((h + d - 1) / d)));
        // Qt's own limit (256 MB) would refuse pictures the size limit lets through.
        reader.setAllocationLimit(
            int(std::clamp<int64_t>(MaximumPicturePixels() * 8 / (1024 * 1024) + 1, 256, 1 << 30)));
    }
    QImage image = reader.read();
    if (image.isNull())
        return false;
    if (!size.isValid()) {
        Picture.Width = image.width();
        Picture.Height = image.height();
    }
    Picture.Image = image.convertToFormat(QImage::Format_ARGB32);
    return !Picture.Image.isNull();
}

bool QtReadPicture(const QString& FileName, TQtPicture& Picture, bool HeaderOnly, int32_t SizeHint,
                   bool* Refused) {
    if (Refused)
        *Refused = false;
    QFile file;
    if (!OpenRegularFile(file, FileName))
        return false;
    return QtReadPicture(file, Picture, HeaderOnly, SizeHint, Refused);
}

bool QtSavePicture(const QImage& Image, const QString& FileName, int32_t FormatId) {
    QByteArray format;
    for (const TQtFormat& f : QtFormats)
        if (f.Id == FormatId && format.isEmpty())
            format = f.Name;
    if (format.isEmpty() || Image.isNull() ||
        !QImageWriter::supportedImageFormats().contains(format))
        return false;
    QSaveFile file(FileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QImageWriter writer(&file, format);
    // JPEG and GIF keep no alpha, as the library's save goes through 24 bits for them.
    const QImage out = FormatId == fiJPEG ? Image.convertToFormat(QImage::Format_RGB32) : Image;
    return writer.write(out) && file.commit();
}
