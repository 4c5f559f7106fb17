/*
 * Checks the table of picture file types and the names and compression notes given for format ids.
 * The table test fixes the count of 47 rows, their order and selected rows by index; the second
 * maps known ids and ids just past each known group to their strings.
 */
#include "picture/PictureFileTypes.h"

#include <gtest/gtest.h>

// The 42 rows in character-code order keep their numbers; the later formats follow them, in
// the same order among themselves.
TEST(PictureFileTypes, FortyTwoRowsInCharacterCodeOrderThenTheLaterFormats) {
    const auto types = PictureFileTypes();
    ASSERT_EQ(types.size(), 47u);
    // Row 42 starts the later formats, so only the pair 41 and 42 may break the order; the
    // comparison is bytewise, so *.JPE sorts before *.JPEG and that before *.JPG.
    for (size_t i = 1; i < types.size(); ++i) {
        if (i != 42) {
            EXPECT_LT(QByteArray(types[i - 1].Pattern), QByteArray(types[i].Pattern)) << i;
        }
    }
    struct Row {
        size_t No;
        const char* Pattern;
        const char* Description;
    } rows[] = {{0, "*.BMP", "Windows or OS/2 Bitmap File"},
                {4, "*.G3", "Raw Fax format CCITT G3"},
                {14, "*.JPE", "Independent JPEG Group"},
                {15, "*.JPEG", "Independent JPEG Group"},
                {16, "*.JPG", "Independent JPEG Group"},
                {21, "*.PBM", "Portable Bitmap (ASCII & BINARY)"},
                {34, "*.TARGA", "Truevision Targa files"},
                {41, "*.XPM", "X11 Pixmap Format"},
                {42, "*.AVIF", "AV1 Image File Format"},
                {43, "*.HEIC", "High Efficiency Image Container"},
                {44, "*.HEIF", "High Efficiency Image File Format"},
                {45, "*.JXL", "JPEG XL"},
                {46, "*.WEBP", "Google WebP"}};
    for (const Row& r : rows) {
        EXPECT_STREQ(types[r.No].Pattern, r.Pattern);
        EXPECT_STREQ(types[r.No].Description, r.Description);
    }
    // The extension is the pattern without its leading *.
    EXPECT_EQ(PictureFileTypeExtension(types[16]), QStringLiteral(".JPG"));
    // ICO and ANI have no row, in line with the loader tests where such files fail to load.
    for (const TPictureFileType& t : types) {
        EXPECT_NE(QByteArray(t.Pattern), QByteArray("*.ICO"));
        EXPECT_NE(QByteArray(t.Pattern), QByteArray("*.ANI"));
    }
}

TEST(PictureFileTypes, FormatNamesAndCompression) {
    struct Case {
        int32_t Id;
        const char* Name;
        const char* Compression;
    } cases[] = {{-1, "Unknown picture format", ""},
                 {0, "Windows or OS/2 Bitmap", "(lossless)"},
                 {1, "Windows Icon", "(lossless)"},
                 {2, "JPEG - JFIF Compliant", "(lossy)"},
                 {3, "JPEG Network Graphics", "(lossy)"},
                 {9, "Kodak PhotoCD", "(lossy)"},
                 {13, "Portable Network Graphics", "(lossless)"},
                 {25, "Graphics Interchange Format", "(lossless)"},
                 {28, "Silicon Graphics SGI image format", "(lossless)"},
                 {29, "ILM OpenEXR", "(lossy)"},
                 {31, "JPEG-2000 File Format", "(lossy)"},
                 {32, "Portable Floatmap", "(lossless)"},
                 {34, "RAW camera image", "(lossless)"},
                 {35, "Google WebP", ""},
                 {36, "Unknown picture format", ""},
                 {100, "High Efficiency Image File Format", "(lossy)"},
                 {101, "AV1 Image File Format", "(lossy)"},
                 {102, "JPEG XL", ""},
                 {103, "Unknown picture format", ""}};
    // 35 and 102 have names but no compression note; 36 and 103, just past the last known id of
    // each group, give the unknown name and no note, as does -1.
    for (const Case& c : cases) {
        EXPECT_EQ(GetFileTypeString(c.Id), QString::fromLatin1(c.Name)) << c.Id;
        EXPECT_EQ(GetCompressionModeString(c.Id), QString::fromLatin1(c.Compression)) << c.Id;
    }
}
