/*
 * Opens a picture file as a stdio stream over a regular file's descriptor and drives the picture
 * library through handle callbacks on that stream, for content detection, header-only size and
 * decoding. Each of these rewinds first, since they share the one stream position. Load checks the
 * claimed size against the limit before decoding. A JPEG that is too large gets a size hint from
 * JPEGHintWithinLimit, so the decoder scales it down instead of being refused. Formats the library
 * cannot read header-only get their size from the header probes, through TStdioDevice over the
 * same stream.
 */
#include "picture/PictureFile.h"

#include "picture/HeaderProbes.h"
#include "picture/PictureSizeLimit.h"
#include "platform/FileNames.h"

#include <QIODevice>

#include <algorithm>
#include <unistd.h>

namespace {

// Callbacks handed to the library as FreeImageIO, with the FILE* as the handle. The write callback
// always reports 0 items written, since the stream is opened "rb".
unsigned DLL_CALLCONV ReadProc(void* Buffer, unsigned Size, unsigned Count, fi_handle Handle) {
    return unsigned(std::fread(Buffer, Size, Count, static_cast<FILE*>(Handle)));
}
unsigned DLL_CALLCONV WriteProc(void*, unsigned, unsigned, fi_handle) {
    return 0;
}
int DLL_CALLCONV SeekProc(fi_handle Handle, long Offset, int Origin) {
    return std::fseek(static_cast<FILE*>(Handle), Offset, Origin);
}
long DLL_CALLCONV TellProc(fi_handle Handle) {
    return std::ftell(static_cast<FILE*>(Handle));
}

FreeImageIO ReadIO() {
    FreeImageIO io{};
    io.read_proc = ReadProc;
    io.write_proc = WriteProc;
    io.seek_proc = SeekProc;
    io.tell_proc = TellProc;
    return io;
}

// The open file as a QIODevice for the header probes, reading through the same stream.
class TStdioDevice : public QIODevice {
public:
    explicit TStdioDevice(FILE* File) : FFile(File) { open(QIODevice::ReadOnly | Unbuffered); }
    bool isSequential() const override { return false; }
    // Keeps QIODevice's own position and the stream's in step. fseeko takes an off_t rather than
    // fseek's long.
    bool seek(qint64 Position) override {
        return QIODevice::seek(Position) && fseeko(FFile, off_t(Position), SEEK_SET) == 0;
    }

protected:
    // Reports -1 only on a stream error with nothing read. At end of file it returns 0.
    qint64 readData(char* Data, qint64 Size) override {
        const size_t got = std::fread(Data, 1, size_t(Size), FFile);
        return got == 0 && std::ferror(FFile) ? -1 : qint64(got);
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    FILE* FFile;
};

// The upper 16 bits of the load flags hold the JPEG size hint, as JPEGFlags in the loader builds
// them.
constexpr int32_t JPEGHintOf(int32_t Flags) {
    return int32_t(uint32_t(Flags) >> 16);
}

} // namespace

// OpenRegularFile gives a negative descriptor for anything that is not opened. If fdopen fails, no
// FILE owns the descriptor, so it is closed here and FFile stays null.
TPictureFile::TPictureFile(const QString& FileName) {
    const int fd = OpenRegularFile(FileName);
    if (fd < 0)
        return;
    FFile = fdopen(fd, "rb");
    if (!FFile)
        ::close(fd);
}

TPictureFile::~TPictureFile() {
    if (FFile)
        std::fclose(FFile);
}

void TPictureFile::Rewind() {
    std::fseek(FFile, 0, SEEK_SET);
}

int32_t TPictureFile::FileTypeByContent(int Size) {
    if (!FFile || !FreeImageLibraryLoaded())
        return -1;
    Rewind();
    FreeImageIO io = ReadIO();
    return int32_t(FreeImage().GetFileTypeFromHandle(&io, FFile, Size));
}

bool TPictureFile::ClaimedSize(int32_t FormatId, int64_t& Width, int64_t& Height) {
    // Width and Height are zeroed first, so a false return leaves them at 0. FIF_LOAD_NOPIXELS
    // reads only the header, and the header bitmap is unloaded at once.
    Width = Height = 0;
    if (!FFile || FormatId < 0 || !FreeImageLibraryLoaded())
        return false;
    const TFreeImageFunctions& fi = FreeImage();
    const auto format = FREE_IMAGE_FORMAT(FormatId);
    Rewind();
    if (fi.FIFSupportsNoPixels(format)) {
        FreeImageIO io = ReadIO();
        FIBITMAP* header = fi.LoadFromHandle(format, &io, FFile, FIF_LOAD_NOPIXELS);
        if (!header)
            return false;
        Width = fi.GetWidth(header);
        Height = fi.GetHeight(header);
        fi.Unload(header);
        return true;
    }
    // Formats without header-only loading fall back to the probes, reading from the already
    // rewound stream.
    TStdioDevice device(FFile);
    return ProbeClaimedSize(device, FormatId, Width, Height);
}

FIBITMAP* TPictureFile::Load(int32_t FormatId, int32_t Flags, bool* Refused) {
    if (Refused)
        *Refused = false;
    if (!FFile || FormatId < 0 || !FreeImageLibraryLoaded())
        return nullptr;
    int64_t width = 0, height = 0;
    // A size the file does not tell is not refused, and the decode goes ahead.
    if (ClaimedSize(FormatId, width, height) && PictureTooLarge(width, height)) {
        const int32_t hint = FormatId == FIF_JPEG ? JPEGHintWithinLimit(width, height, Flags) : 0;
        if (hint <= 0) {
            if (Refused)
                *Refused = true;
            return nullptr;
        }
        // Keeps the lower 16 option bits and replaces the hint with the lowered one.
        Flags = (hint << 16) | (Flags & 0xFFFF);
    }
    Rewind();
    FreeImageIO io = ReadIO();
    return FreeImage().LoadFromHandle(FREE_IMAGE_FORMAT(FormatId), &io, FFile, Flags);
}

int32_t JPEGHintWithinLimit(int64_t Width, int64_t Height, int32_t Flags) {
    const int64_t longer = std::max(Width, Height);
    // The decoder scales by 1/2, 1/4 or 1/8, the smallest whose longer side is still at least
    // the hint; a hint of longer / d picks exactly 1/d.
    for (int64_t d = 2; d <= 8; d *= 2) {
        // Sides are rounded up. Example: 8000x6000 at d=2 is 4000x3000. If that is within the
        // limit, the hint is 8000/2 = 4000, and a Flags hint of 1000 would win through std::min.
        const int64_t w = (Width + d - 1) / d, h = (Height + d - 1) / d;
        if (PictureTooLarge(w, h))
            continue;
        const int32_t hint = int32_t(std::clamp<int64_t>(longer / d, 1, 0xFFFF));
        const int32_t asked = JPEGHintOf(Flags);
        return asked > 0 ? std::min(asked, hint) : hint;
    }
    return 0;
}
