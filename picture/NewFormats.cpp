/*
 * Adds HEIF, AVIF and JPEG XL support through libheif and libjxl, which are loaded by name at run
 * time rather than linked. On first use, TRuntimeLibrary loads each library once, optionally from
 * a file named by an environment variable. It then fills the global function-pointer tables Heif
 * or Jxl. Every public entry point that calls through a table first checks NewFormatLibraryLoaded,
 * because the tables are empty until a load succeeds. NewFormatOfBytes recognises the formats from
 * leading bytes. DecodeNewFormat and NewFormatSize turn files into RGBA TBitmap32 pictures or
 * header sizes, with SizeAllowed bounding every size before pixels are allocated.
 */
#include "picture/NewFormats.h"

#include "platform/FileNames.h"

#include <QFile>
#include <QLibrary>

#include <jxl/decode.h>
#include <libheif/heif.h>

#include <cstring>
#include <mutex>
#include <vector>

namespace {

// One library bound by name on first use; Bind resolves its entry points and says whether all
// were found.
struct TRuntimeLibrary {
    // Both strings must outlive the object. Here they are literals passed to the two global
    // instances.
    TRuntimeLibrary(const char* DefaultName, const char* Variable)
        : DefaultName(DefaultName), Variable(Variable) {}
    const char* DefaultName;
    const char* Variable;
    // Once lets the library be loaded and bound a single time per process, even when several
    // threads call Open at once. A failure is cached too, so a missing library is never tried
    // again.
    std::once_flag Once;
    QLibrary Module;
    bool Loaded = false;

    // Loaded is only written inside call_once, and every later caller waits on the same flag, so
    // reading it after call_once returns sees the final value.
    template <typename TBind> bool Open(TBind Bind) {
        std::call_once(Once, [&] {
            const QByteArray other = qgetenv(Variable);
            Module.setFileName(other.isEmpty() ? QString::fromLatin1(DefaultName)
                                               : QString::fromLocal8Bit(other));
            // Bind runs only after a successful load. If it reports a missing entry point, Loaded
            // is false even though the module stays loaded.
            Loaded = Module.load() && Bind(Module);
        });
        return Loaded;
    }
};

// Pointer is set to null when the symbol is missing. In that case Bind's && chain stops and leaves
// the remaining pointers unresolved.
template <typename T> bool Resolve(QLibrary& Module, T& Pointer, const char* Name) {
    Pointer = reinterpret_cast<T>(Module.resolve(Name));
    return Pointer != nullptr;
}

// Each field takes the exact signature from the library's header through decltype. The code
// compiles against the headers but resolves the functions only when the library is opened.
struct THeif {
    decltype(&heif_context_alloc) context_alloc;
    decltype(&heif_context_free) context_free;
    decltype(&heif_context_read_from_file) context_read_from_file;
    decltype(&heif_context_get_primary_image_handle) context_get_primary_image_handle;
    decltype(&heif_image_handle_release) image_handle_release;
    decltype(&heif_image_handle_get_ispe_width) image_handle_get_ispe_width;
    decltype(&heif_image_handle_get_ispe_height) image_handle_get_ispe_height;
    decltype(&heif_image_handle_get_width) image_handle_get_width;
    decltype(&heif_image_handle_get_height) image_handle_get_height;
    decltype(&heif_decoding_options_alloc) decoding_options_alloc;
    decltype(&heif_decoding_options_free) decoding_options_free;
    decltype(&heif_decode_image) decode_image;
    decltype(&heif_image_get_width) image_get_width;
    decltype(&heif_image_get_height) image_get_height;
    decltype(&heif_image_get_plane_readonly) image_get_plane_readonly;
    decltype(&heif_image_release) image_release;
};

struct TJxl {
    decltype(&JxlDecoderCreate) DecoderCreate;
    decltype(&JxlDecoderDestroy) DecoderDestroy;
    decltype(&JxlDecoderSubscribeEvents) DecoderSubscribeEvents;
    decltype(&JxlDecoderSetKeepOrientation) DecoderSetKeepOrientation;
    decltype(&JxlDecoderSetInput) DecoderSetInput;
    decltype(&JxlDecoderCloseInput) DecoderCloseInput;
    decltype(&JxlDecoderProcessInput) DecoderProcessInput;
    decltype(&JxlDecoderGetBasicInfo) DecoderGetBasicInfo;
    decltype(&JxlDecoderImageOutBufferSize) DecoderImageOutBufferSize;
    decltype(&JxlDecoderSetImageOutBuffer) DecoderSetImageOutBuffer;
};

// The environment variable, when set and not empty, replaces the default file name, and its value
// is read in the local 8-bit encoding.
TRuntimeLibrary HeifModule("libheif.so.1", "LOOKWISE_HEIF_LIBRARY");
TRuntimeLibrary JxlModule("libjxl.so.0.7", "LOOKWISE_JXL_LIBRARY");
// These tables hold valid pointers only after OpenHeif or OpenJxl has returned true.
THeif Heif;
TJxl Jxl;

bool OpenHeif() {
    return HeifModule.Open([](QLibrary& m) {
        THeif& h = Heif;
        // Every function used elsewhere in this file must resolve. A single missing symbol makes
        // OpenHeif false for the rest of the process.
        return Resolve(m, h.context_alloc, "heif_context_alloc") &&
               Resolve(m, h.context_free, "heif_context_free") &&
               Resolve(m, h.context_read_from_file, "heif_context_read_from_file") &&
               Resolve(m, h.context_get_primary_image_handle,
                       "heif_context_get_primary_image_handle") &&
               Resolve(m, h.image_handle_release, "heif_image_handle_release") &&
               Resolve(m, h.image_handle_get_ispe_width, "heif_image_handle_get_ispe_width") &&
               Resolve(m, h.image_handle_get_ispe_height, "heif_image_handle_get_ispe_height") &&
               Resolve(m, h.image_handle_get_width, "heif_image_handle_get_width") &&
               Resolve(m, h.image_handle_get_height, "heif_image_handle_get_height") &&
               Resolve(m, h.decoding_options_alloc, "heif_decoding_options_alloc") &&
               Resolve(m, h.decoding_options_free, "heif_decoding_options_free") &&
               Resolve(m, h.decode_image, "heif_decode_image") &&
               Resolve(m, h.image_get_width, "heif_image_get_width") &&
               Resolve(m, h.image_get_height, "heif_image_get_height") &&
               Resolve(m, h.image_get_plane_readonly, "heif_image_get_plane_readonly") &&
               Resolve(m, h.image_release, "heif_image_release");
    });
}

bool OpenJxl() {
    return JxlModule.Open([](QLibrary& m) {
        TJxl& j = Jxl;
        return Resolve(m, j.DecoderCreate, "JxlDecoderCreate") &&
               Resolve(m, j.DecoderDestroy, "JxlDecoderDestroy") &&
               Resolve(m, j.DecoderSubscribeEvents, "JxlDecoderSubscribeEvents") &&
               Resolve(m, j.DecoderSetKeepOrientation, "JxlDecoderSetKeepOrientation") &&
               Resolve(m, j.DecoderSetInput, "JxlDecoderSetInput") &&
               Resolve(m, j.DecoderCloseInput, "JxlDecoderCloseInput") &&
               Resolve(m, j.DecoderProcessInput, "JxlDecoderProcessInput") &&
               Resolve(m, j.DecoderGetBasicInfo, "JxlDecoderGetBasicInfo") &&
               Resolve(m, j.DecoderImageOutBufferSize, "JxlDecoderImageOutBufferSize") &&
               Resolve(m, j.DecoderSetImageOutBuffer, "JxlDecoderSetImageOutBuffer");
    });
}

// Checking each side against INT32_MAX before multiplying keeps the product below 2^62, so it
// cannot overflow int64_t. MaxNewFormatPixels then caps the total number of pixels.
bool SizeAllowed(int64_t Width, int64_t Height) {
    return Width > 0 && Height > 0 && Width <= INT32_MAX && Height <= INT32_MAX &&
           Width * Height <= MaxNewFormatPixels;
}

// Interleaved 8-bit RGBA rows into our pixels.
void FromRGBA(const uint8_t* Rows, size_t Stride, int32_t Width, int32_t Height,
              TBitmap32& Bitmap) {
    // Stride is the byte distance between rows, so it may be larger than Width * 4. Each row is
    // read from its own start.
    Bitmap.SetSize(Width, Height);
    for (int32_t y = 0; y < Height; ++y) {
        const uint8_t* s = Rows + size_t(y) * Stride;
        uint32_t* d = Bitmap.ScanLine(y);
        for (int32_t x = 0; x < Width; ++x, s += 4)
            d[x] = Color32(s[3], s[0], s[1], s[2]);
    }
}

// A HEIF file's primary picture, released with the context.
class THeifFile {
public:
    // If reading the file or fetching the primary handle fails, FHandle stays null and callers
    // must check Handle(). The context is still freed by the destructor.
    explicit THeifFile(const QString& FileName) {
        FContext = Heif.context_alloc();
        if (!FContext)
            return;
        // libheif takes a path in the byte form EncodeFileName produces.
        const QByteArray path = EncodeFileName(FileName);
        if (Heif.context_read_from_file(FContext, path.constData(), nullptr).code !=
                heif_error_Ok ||
            Heif.context_get_primary_image_handle(FContext, &FHandle).code != heif_error_Ok)
            FHandle = nullptr;
    }
    // The handle is released before the context it came from.
    ~THeifFile() {
        if (FHandle)
            Heif.image_handle_release(FHandle);
        if (FContext)
            Heif.context_free(FContext);
    }
    // Copies are forbidden because two owners would each release the same handle and context.
    THeifFile(const THeifFile&) = delete;
    THeifFile& operator=(const THeifFile&) = delete;
    heif_image_handle* Handle() const { return FHandle; }

private:
    heif_context* FContext = nullptr;
    heif_image_handle* FHandle = nullptr;
};

bool DecodeHeif(const QString& FileName, TBitmap32& Bitmap, bool Upright) {
    THeifFile file(FileName);
    if (!file.Handle())
        return false;
    // Both the ispe sides and the handle's own sides must pass SizeAllowed, so an oversized
    // picture is rejected before any pixel memory is allocated.
    if (!SizeAllowed(Heif.image_handle_get_ispe_width(file.Handle()),
                     Heif.image_handle_get_ispe_height(file.Handle())) ||
        !SizeAllowed(Heif.image_handle_get_width(file.Handle()),
                     Heif.image_handle_get_height(file.Handle())))
        return false;
    heif_decoding_options* options = Heif.decoding_options_alloc();
    if (!options)
        return false;
    // When Upright is false, libheif is asked to skip its transformations, so the picture is left
    // as stored.
    options->ignore_transformations = Upright ? 0 : 1;
    heif_image* image = nullptr;
    const heif_error error = Heif.decode_image(file.Handle(), &image, heif_colorspace_RGB,
                                               heif_chroma_interleaved_RGBA, options);
    // The options are freed as soon as the decode returns, whether it succeeded or not, because
    // they are not used again.
    Heif.decoding_options_free(options);
    if (error.code != heif_error_Ok || !image)
        return false;
    int stride = 0;
    const uint8_t* rows = Heif.image_get_plane_readonly(image, heif_channel_interleaved, &stride);
    const int w = Heif.image_get_width(image, heif_channel_interleaved);
    const int h = Heif.image_get_height(image, heif_channel_interleaved);
    // The plane's actual width and height are checked again. A stride of at least 4 * w keeps
    // every row that FromRGBA reads inside the plane.
    const bool ok = rows && stride >= 4 * w && SizeAllowed(w, h);
    if (ok)
        FromRGBA(rows, size_t(stride), w, h, Bitmap);
    Heif.image_release(image);
    return ok;
}

// Runs the JPEG XL decoder over a whole file up to the basic information, or (with Pixels) up
// to the full picture.
bool RunJxl(const QString& FileName, bool KeepOrientation, JxlBasicInfo& Info, TBitmap32* Pixels) {
    QFile file;
    if (!OpenRegularFile(file, FileName))
        return false;
    // The whole file is given to the decoder at once, so it is read fully into memory first.
    const QByteArray bytes = file.readAll();
    JxlDecoder* decoder = Jxl.DecoderCreate(nullptr);
    if (!decoder)
        return false;
    bool ok = false, haveInfo = false;
    std::vector<uint8_t> rgba;
    // The format asks for four 8-bit channels (RGBA) in native byte order with no row alignment,
    // which gives a stride of exactly xsize * 4.
    const JxlPixelFormat format{4, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    int events = JXL_DEC_BASIC_INFO | (Pixels ? JXL_DEC_FULL_IMAGE : 0);
    if (Jxl.DecoderSubscribeEvents(decoder, events) == JXL_DEC_SUCCESS &&
        Jxl.DecoderSetKeepOrientation(decoder, KeepOrientation ? JXL_TRUE : JXL_FALSE) ==
            JXL_DEC_SUCCESS &&
        Jxl.DecoderSetInput(decoder, reinterpret_cast<const uint8_t*>(bytes.constData()),
                            size_t(bytes.size())) == JXL_DEC_SUCCESS) {
        // Closing the input tells the decoder that no more bytes will come. A truncated file then
        // ends the loop through the catch-all branch instead of waiting for more data.
        Jxl.DecoderCloseInput(decoder);
        for (;;) {
            const JxlDecoderStatus status = Jxl.DecoderProcessInput(decoder);
            if (status == JXL_DEC_BASIC_INFO) {
                if (Jxl.DecoderGetBasicInfo(decoder, &Info) != JXL_DEC_SUCCESS ||
                    !SizeAllowed(Info.xsize, Info.ysize))
                    break;
                haveInfo = true;
                if (!Pixels) {
                    ok = true;
                    break;
                }
            } else if (status == JXL_DEC_NEED_IMAGE_OUT_BUFFER) {
                size_t size = 0;
                if (Jxl.DecoderImageOutBufferSize(decoder, &format, &size) != JXL_DEC_SUCCESS)
                    break;
                // The decoder states the buffer size it needs. The vector owns that buffer and
                // outlives the decoder, so the pixels are still valid after DecoderDestroy.
                rgba.resize(size);
                if (Jxl.DecoderSetImageOutBuffer(decoder, &format, rgba.data(), size) !=
                    JXL_DEC_SUCCESS)
                    break;
            } else if (status == JXL_DEC_FULL_IMAGE) {
                // The first frame is the picture.
                ok = haveInfo;
                break;
            } else {
                break; // an error, more input needed from a whole file, or done without pixels
            }
        }
    }
    Jxl.DecoderDestroy(decoder);
    // When only the basic information was requested, ok already says whether Info holds an allowed
    // size.
    if (!ok || !Pixels)
        return ok;
    // Turned upright, the sides of orientations 5 to 8 swap.
    int64_t w = Info.xsize, h = Info.ysize;
    // For example, a 4000 x 3000 stored picture with orientation 6 comes out as a 3000 x 4000
    // bitmap when the orientation is not kept.
    if (!KeepOrientation && Info.orientation >= JXL_ORIENT_TRANSPOSE)
        std::swap(w, h);
    // This guards against a decoder buffer smaller than the sides derived above.
    if (rgba.size() < size_t(w * h * 4))
        return false;
    FromRGBA(rgba.data(), size_t(w) * 4, int32_t(w), int32_t(h), *Pixels);
    return true;
}

} // namespace

// Returns -1 when no new format is recognised, including when there are too few bytes to check.
int32_t NewFormatOfBytes(const QByteArray& Head) {
    const auto* b = reinterpret_cast<const uint8_t*>(Head.constData());
    const qsizetype n = Head.size();
    // JPEG XL: a bare codestream, or the container's signature box.
    static const uint8_t container[12] = {0,   0,   0,    0x0C, 'J',  'X',
                                          'L', ' ', 0x0D, 0x0A, 0x87, 0x0A};
    if ((n >= 2 && b[0] == 0xFF && b[1] == 0x0A) || (n >= 12 && std::memcmp(b, container, 12) == 0))
        return fiJXL;
    // HEIF and AVIF: an ISO box file whose "ftyp" box names their brands.
    if (n < 16 || std::memcmp(b + 4, "ftyp", 4) != 0)
        return -1;
    // The ftyp box's own big-endian size limits the brand scan, so bytes past the box are never
    // taken for brands.
    const uint32_t boxSize =
        uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
    const qsizetype end = std::min<qsizetype>(n, boxSize);
    bool heif = false;
    // The major brand is at 8, the minor version at 12 and the compatible brands from 16 onward.
    // An AVIF brand anywhere wins over HEIF brands. For example, "heic" plus "avif" gives AVIF,
    // while "heic" plus "mif1" gives HEIF.
    for (qsizetype at = 8; at + 4 <= end; at += 4) {
        if (at == 12)
            continue; // the minor version
        const QByteArray brand = Head.mid(at, 4);
        if (brand == "avif" || brand == "avis")
            return fiAVIF;
        if (brand == "heic" || brand == "heix" || brand == "heim" || brand == "heis" ||
            brand == "hevc" || brand == "hevx" || brand == "mif1" || brand == "msf1")
            heif = true;
    }
    return heif ? fiHEIF : -1;
}

int32_t NewFormatOfFile(const QString& FileName) {
    QFile file;
    if (!OpenRegularFile(file, FileName))
        return -1;
    // 64 bytes cover the JPEG XL signatures and a typical ftyp box. Brands beyond the 64th byte
    // are not seen.
    return NewFormatOfBytes(file.read(64));
}

// HEIF and AVIF both go through libheif. Any other id reports false without loading anything.
bool NewFormatLibraryLoaded(int32_t FormatId) {
    if (FormatId == fiHEIF || FormatId == fiAVIF)
        return OpenHeif();
    if (FormatId == fiJXL)
        return OpenJxl();
    return false;
}

bool DecodeNewFormat(int32_t FormatId, const QString& FileName, TBitmap32& Bitmap, bool Upright) {
    // The library check must come first, because the decoders below call through the Heif and Jxl
    // tables.
    if (!NewFormatLibraryLoaded(FormatId) || !IsRegularFile(FileName))
        return false;
    // Exceptions such as allocation failures while reading the file or sizing buffers are turned
    // into a false result.
    try {
        if (FormatId == fiJXL) {
            JxlBasicInfo info{};
            // Upright maps to the opposite KeepOrientation, so an upright request lets libjxl
            // apply the orientation.
            return RunJxl(FileName, !Upright, info, &Bitmap);
        }
        return DecodeHeif(FileName, Bitmap, Upright);
    } catch (...) {
        return false;
    }
}

bool NewFormatSize(int32_t FormatId, const QString& FileName, int32_t& Width, int32_t& Height) {
    if (!NewFormatLibraryLoaded(FormatId) || !IsRegularFile(FileName))
        return false;
    try {
        if (FormatId == fiJXL) {
            JxlBasicInfo info{};
            // Orientation is kept, so the size is the stored one and the sides are never swapped
            // for orientation. SizeAllowed has already bounded it to int32_t.
            if (!RunJxl(FileName, true, info, nullptr))
                return false;
            Width = int32_t(info.xsize);
            Height = int32_t(info.ysize);
            return true;
        }
        THeifFile file(FileName);
        if (!file.Handle())
            return false;
        // The ispe sides are used as they are here, while DecodeHeif also checks the handle's own
        // sides. Width and Height are written only on success.
        const int w = Heif.image_handle_get_ispe_width(file.Handle());
        const int h = Heif.image_handle_get_ispe_height(file.Handle());
        if (w <= 0 || h <= 0)
            return false;
        Width = w;
        Height = h;
        return true;
    } catch (...) {
        return false;
    }
}
