#pragma once
// The run-time binding of the FreeImage picture library: the module is opened by name and every
// entry point is looked up by name, so the program also runs (with Qt's readers) without it.
// LOOKWISE_FREEIMAGE_LIBRARY names another library file to open instead.

#include <FreeImage.h>

#include <QString>

#include <cstdint>

// Every entry point the program calls or requires, in binding order. On Linux the wide-character
// variants are stubs, so the plain ones are bound and given UTF-8 paths.
#define LOOKWISE_FREEIMAGE_ENTRY_POINTS(X)                                                         \
    X(GetFileType)                                                                                 \
    X(GetFIFFromFilename)                                                                          \
    X(Load)                                                                                        \
    X(GetInfoHeader)                                                                               \
    X(GetInfo)                                                                                     \
    X(GetBPP)                                                                                      \
    X(GetBits)                                                                                     \
    X(Unload)                                                                                      \
    X(Initialise)                                                                                  \
    X(DeInitialise)                                                                                \
    X(Save)                                                                                        \
    X(Allocate)                                                                                    \
    X(GetColorsUsed)                                                                               \
    X(GetHeight)                                                                                   \
    X(GetWidth)                                                                                    \
    X(Rescale)                                                                                     \
    X(OpenMemory)                                                                                  \
    X(CloseMemory)                                                                                 \
    X(LoadFromMemory)                                                                              \
    X(GetFileTypeFromMemory)                                                                       \
    X(SaveToMemory)                                                                                \
    X(AcquireMemory)                                                                               \
    X(GetMetadata)                                                                                 \
    X(GetTagValue)                                                                                 \
    X(ColorQuantize)                                                                               \
    X(ConvertTo24Bits)                                                                             \
    X(ConvertTo32Bits)                                                                             \
    X(AdjustGamma)                                                                                 \
    X(GetImageType)                                                                                \
    X(GetPitch)                                                                                    \
    X(ConvertTo8Bits)                                                                              \
    X(ConvertToStandardType)                                                                       \
    X(ToneMapping)                                                                                 \
    X(GetTagCount)                                                                                 \
    X(GetTagLength)                                                                                \
    X(GetFileTypeFromHandle)                                                                       \
    X(LoadFromHandle)                                                                              \
    X(FIFSupportsNoPixels)                                                                         \
    X(GetFIFCount)                                                                                 \
    X(GetFIFExtensionList)                                                                         \
    X(GetFormatFromFIF)                                                                            \
    X(IsPluginEnabled)

// One pointer per entry point, named without the "FreeImage_" prefix.
struct TFreeImageFunctions {
#define LOOKWISE_FREEIMAGE_POINTER(Name) decltype(&FreeImage_##Name) Name = nullptr;
    LOOKWISE_FREEIMAGE_ENTRY_POINTS(LOOKWISE_FREEIMAGE_POINTER)
#undef LOOKWISE_FREEIMAGE_POINTER
};

// Opens the library and binds every entry point; true when all were found. Calling it again
// while loaded returns true at once. Safe to call from several threads.
bool LoadFreeImageLibrary();
// Closes the library and clears the flag. Nobody may be inside a FreeImage call meanwhile.
void UnloadFreeImageLibrary();
bool FreeImageLibraryLoaded();

// The bound entry points; only valid while FreeImageLibraryLoaded() is true.
const TFreeImageFunctions& FreeImage();

// The format id the library gives a file name's extension (FreeImage_GetFIFFromFilename's
// answer), from a table built when the library was bound: the library's own look-up splits
// its lists with strtok and is not safe on several threads. -1 when unknown or not loaded.
int32_t FreeImageFormatFromFileName(const QString& FileName);
