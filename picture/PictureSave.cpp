/*
 * Saves a 32-bit bitmap or a QImage in a picture library format. When the library is not loaded,
 * the picture goes to Qt's writer instead. Otherwise it becomes a library bitmap, is reduced in
 * depth where the format asks for it, and is handed to the library's save.
 */
#include "picture/FreeImageConvert.h"
#include "picture/PictureLoad.h"
#include "picture/QtPictureLoad.h"

bool SaveBitmapHandleToFile(const TBitmap32& Bitmap, const QString& FileName, int32_t FormatId,
                            int32_t Flags, bool Force24Bits) {
    if (FormatId < 0)
        return false;
    if (!FreeImageLibraryLoaded())
        return QtSavePicture(Bitmap32ToQImage(Bitmap), FileName, FormatId);
    try {
        const TFreeImageFunctions& fi = FreeImage();
        TFreeImageDib dib(Bitmap32ToDib(Bitmap));
        if (!dib)
            return false;
        // JPEG keeps no alpha and GIF needs a palette, so both first drop to 24 bits. GIF is then
        // quantized to 256 colours.
        if (Force24Bits || FormatId == fiJPEG || FormatId == fiGIF) {
            dib.Reset(fi.ConvertTo24Bits(dib.Get()));
            if (dib && FormatId == fiGIF)
                dib.Reset(fi.ColorQuantize(dib.Get(), FIQ_NNQUANT));
            if (!dib)
                return false;
        }
        return fi.Save(FREE_IMAGE_FORMAT(FormatId), dib.Get(), FreeImagePath(FileName).constData(),
                       Flags) != FALSE;
    } catch (...) {
        return false;
    }
}

// Converting to a TBitmap32 first lets both overloads share one save path.
bool SaveBitmapHandleToFile(const QImage& Image, const QString& FileName, int32_t FormatId,
                            int32_t Flags, bool Force24Bits) {
    return SaveBitmapHandleToFile(QImageToBitmap32(Image), FileName, FormatId, Flags, Force24Bits);
}
