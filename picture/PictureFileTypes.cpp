/*
 * Holds two fixed tables. The first is the settings-list file types, whose index is their stored
 * number; the second is the display names of the picture library's format ids, indexed by id.
 * GetFileTypeString and GetCompressionModeString look ids up in the name table. They handle WebP
 * and the new-format ids, which lie past its end, by hand, and every other id is unknown.
 */
#include "picture/PictureFileTypes.h"

#include "picture/NewFormats.h"

#include <array>

namespace {

// Sorted by pattern in character-code order, which the settings list keeps.
constexpr std::array<TPictureFileType, 47> FileTypes = {{
    {"*.BMP", "Windows or OS/2 Bitmap File"},
    {"*.CUT", "Dr. Halo"},
    {"*.DDS", "DirectDraw Surface"},
    {"*.EXR", "ILM OpenEXR"},
    {"*.G3", "Raw Fax format CCITT G3"},
    {"*.GIF", "Graphics Interchange Format"},
    {"*.HDP", "JPEG XR"},
    {"*.HDR", "High Dynamic Range"},
    {"*.IFF", "Amiga IFF"},
    {"*.J2C", "JPEG-2000 codestream"},
    {"*.J2K", "JPEG-2000 codestream"},
    {"*.JIF", "Independent JPEG Group"},
    {"*.JNG", "JPEG Network Graphics"},
    {"*.JP2", "JPEG-2000 File Format"},
    {"*.JPE", "Independent JPEG Group"},
    {"*.JPEG", "Independent JPEG Group"},
    {"*.JPG", "Independent JPEG Group"},
    {"*.JXR", "JPEG XR"},
    {"*.KOA", "Commodore 64 Koala format"},
    {"*.LBM", "Amiga IFF"},
    {"*.MNG", "Multiple Network Graphics"},
    {"*.PBM", "Portable Bitmap (ASCII & BINARY)"},
    {"*.PCD", "Kodak PhotoCD"},
    {"*.PCT", "Macintosh PICT"},
    {"*.PCX", "Zsoft Paintbrush PCX bitmap format"},
    {"*.PFM", "Portable Floatmap"},
    {"*.PGM", "Portable Graymap (ASCII & BINARY)"},
    {"*.PIC", "Macintosh PICT"},
    {"*.PICT", "Macintosh PICT"},
    {"*.PNG", "Portable Network Graphics"},
    {"*.PPM", "Portable Pixelmap (ASCII & BINARY)"},
    {"*.PSD", "Adobe Photoshop"},
    {"*.RAS", "Sun Rasterfile"},
    {"*.SGI", "Silicon Graphics SGI image format"},
    {"*.TARGA", "Truevision Targa files"},
    {"*.TGA", "Truevision Targa files"},
    {"*.TIF", "Tagged Image File Format"},
    {"*.TIFF", "Tagged Image File Format"},
    {"*.WBMP", "Wireless Bitmap"},
    {"*.WDP", "JPEG XR"},
    {"*.XBM", "X11 Bitmap Format"},
    {"*.XPM", "X11 Pixmap Format"},
    // Later formats follow, so the numbers of the rows above stay as configurations store them.
    {"*.AVIF", "AV1 Image File Format"},
    {"*.HEIC", "High Efficiency Image Container"},
    {"*.HEIF", "High Efficiency Image File Format"},
    {"*.JXL", "JPEG XL"},
    {"*.WEBP", "Google WebP"},
}};

// Indexed by the picture library's format id from 0 to 34, so moving or inserting a row changes
// the name shown for an id. fiWEBP is 35, the first id past the end.
constexpr std::array<const char*, 35> FormatNames = {
    "Windows or OS/2 Bitmap",
    "Windows Icon",
    "JPEG - JFIF Compliant",
    "JPEG Network Graphics",
    "C64 Koala Graphics",
    "IFF Interleaved Bitmap",
    "Multiple Network Graphics",
    "Portable Bitmap (ASCII)",
    "Portable Bitmap (RAW)",
    "Kodak PhotoCD",
    "Zsoft Paintbrush",
    "Portable Greymap (ASCII)",
    "Portable Greymap (RAW)",
    "Portable Network Graphics",
    "Portable Pixelmap (ASCII)",
    "Portable Pixelmap (RAW)",
    "Sun Raster Image",
    "Truevision Targa",
    "Tagged Image File Format",
    "Wireless Bitmap",
    "Adobe Photoshop",
    "Dr. Halo",
    "X11 Bitmap Format",
    "X11 Pixmap Format",
    "DirectX Surface",
    "Graphics Interchange Format",
    "High Dynamic Range",
    "Raw fax format CCITT G.3",
    "Silicon Graphics SGI image format",
    "ILM OpenEXR",
    "JPEG-2000 codestream",
    "JPEG-2000 File Format",
    "Portable Floatmap",
    "Macintosh PICT",
    "RAW camera image",
};

} // namespace

// The span views the static array, so it stays valid for the whole run.
std::span<const TPictureFileType> PictureFileTypes() {
    return FileTypes;
}

// Drops only the first character, the "*": "*.JPEG" gives ".JPEG".
QString PictureFileTypeExtension(const TPictureFileType& Type) {
    return QString::fromLatin1(Type.Pattern).mid(1);
}

// Ids inside the name table take its text. Negative ids and ids past it go to the switch.
QString GetFileTypeString(int32_t FormatId) {
    if (FormatId >= 0 && FormatId < int32_t(FormatNames.size()))
        return QString::fromLatin1(FormatNames[size_t(FormatId)]);
    switch (FormatId) {
    case fiWEBP:
        return QStringLiteral("Google WebP");
    case fiHEIF:
        return QStringLiteral("High Efficiency Image File Format");
    case fiAVIF:
        return QStringLiteral("AV1 Image File Format");
    case fiJXL:
        return QStringLiteral("JPEG XL");
    default:
        return QStringLiteral("Unknown picture format");
    }
}

// Lossy ids are listed by hand. Any other id inside the name table counts as lossless, and ids
// outside it, including fiJXL and fiWEBP, get an empty string.
QString GetCompressionModeString(int32_t FormatId) {
    switch (FormatId) {
    case 2:  // JPEG
    case 3:  // JNG
    case 9:  // PhotoCD
    case 29: // OpenEXR
    case 30: // JPEG-2000 codestream
    case 31: // JPEG-2000 file
    case fiHEIF:
    case fiAVIF:
        return QStringLiteral("(lossy)");
    default:
        if (FormatId >= 0 && FormatId < int32_t(FormatNames.size()))
            return QStringLiteral("(lossless)");
        return QString();
    }
}
