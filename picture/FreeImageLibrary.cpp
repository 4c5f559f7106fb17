#include "picture/FreeImageLibrary.h"

#include <QByteArray>
#include <QHash>
#include <QLibrary>
#include <QStringList>
#include <QtGlobal>

#include <atomic>
#include <mutex>

namespace {

#ifdef Q_OS_WIN
constexpr const char* DefaultLibraryName = "FreeImage.dll";
#else
constexpr const char* DefaultLibraryName = "libfreeimage.so.3";
#endif

std::mutex BindingLock;
QLibrary* Library = nullptr;
TFreeImageFunctions Functions;
std::atomic<bool> Loaded{false};
// Upper-cased extensions and format names to format ids; written only while binding.
QHash<QString, int32_t> Extensions;

// The library's own rule: the first enabled plugin whose format name or extension list holds
// the extension, without regard to case.
QHash<QString, int32_t> ExtensionTable(const TFreeImageFunctions& Fi) {
    QHash<QString, int32_t> table;
    const int count = Fi.GetFIFCount();
    for (int fif = 0; fif < count; ++fif) {
        const auto format = FREE_IMAGE_FORMAT(fif);
        if (Fi.IsPluginEnabled(format) != TRUE)
            continue;
        QStringList names{QString::fromLatin1(Fi.GetFormatFromFIF(format))};
        names += QString::fromLatin1(Fi.GetFIFExtensionList(format)).split(QLatin1Char(','));
        for (const QString& name : names) {
            const QString key = name.trimmed().toUpper();
            if (!key.isEmpty() && !table.contains(key))
                table.insert(key, fif);
        }
    }
    return table;
}

// libtiff writes a few dozen warnings per TIFF to stderr unless its handlers are cleared.
void SilenceTiffMessages(QLibrary& Module) {
    using THandlerSetter = void* (*)(void*);
    for (const char* name : {"TIFFSetErrorHandler", "TIFFSetWarningHandler"})
        if (auto set = reinterpret_cast<THandlerSetter>(Module.resolve(name)))
            set(nullptr);
}

} // namespace

bool LoadFreeImageLibrary() {
    std::lock_guard<std::mutex> lock(BindingLock);
    if (Loaded.load())
        return true;
    const QByteArray other = qgetenv("LOOKWISE_FREEIMAGE_LIBRARY");
    auto module = new QLibrary(other.isEmpty() ? QString::fromLatin1(DefaultLibraryName)
                                               : QString::fromLocal8Bit(other));
    // The library hands libtiff (which Qt's TIFF reader shares) a tag extender of its own: its
    // code has to stay mapped after an unload, or the next TIFF read calls into nothing.
    module->setLoadHints(QLibrary::PreventUnloadHint);
    if (!module->load()) {
        delete module;
        return false;
    }

    TFreeImageFunctions bound;
    bool complete = true;
#define LOOKWISE_FREEIMAGE_BIND(Name)                                                              \
    bound.Name = reinterpret_cast<decltype(bound.Name)>(module->resolve("FreeImage_" #Name));      \
    complete = complete && bound.Name != nullptr;
    LOOKWISE_FREEIMAGE_ENTRY_POINTS(LOOKWISE_FREEIMAGE_BIND)
#undef LOOKWISE_FREEIMAGE_BIND
    if (!complete) {
        module->unload();
        delete module;
        return false;
    }
    SilenceTiffMessages(*module);
    Extensions = ExtensionTable(bound);
    Library = module;
    Functions = bound;
    Loaded.store(true);
    return true;
}

void UnloadFreeImageLibrary() {
    std::lock_guard<std::mutex> lock(BindingLock);
    Loaded.store(false);
    Functions = TFreeImageFunctions();
    Extensions.clear();
    if (Library) {
        Library->unload();
        delete Library;
    }
    Library = nullptr;
}

bool FreeImageLibraryLoaded() {
    return Loaded.load();
}

const TFreeImageFunctions& FreeImage() {
    return Functions;
}

int32_t FreeImageFormatFromFileName(const QString& FileName) {
    if (!Loaded.load())
        return -1;
    const qsizetype dot = FileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || FileName.indexOf(QLatin1Char('/'), dot) >= 0)
        return -1;
    return Extensions.value(FileName.mid(dot + 1).toUpper(), -1);
}
