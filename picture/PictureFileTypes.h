#pragma once
// The program's picture-format vocabulary: the file types a folder search takes as pictures (the
// settings list, in its sorted order) and the display texts of the picture library's format ids.

#include <QString>

#include <cstdint>
#include <span>

struct TPictureFileType {
    const char* Pattern;     // "*.JPG"
    const char* Description; // "Independent JPEG Group"
};

// The rows of the settings list: the 42 sorted ones, then the later formats sorted among
// themselves, so existing numbers keep their meaning. A row's index is its number in the
// configuration ("File type " + number).
std::span<const TPictureFileType> PictureFileTypes();

// Extension of a row without its "*", such as ".JPG".
QString PictureFileTypeExtension(const TPictureFileType& Type);

// Display text of a format id; "Unknown picture format" for ids it does not know.
QString GetFileTypeString(int32_t FormatId);

// "(lossless)", "(lossy)" or empty.
QString GetCompressionModeString(int32_t FormatId);
