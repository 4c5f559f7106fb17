#include "picture/FreeImageLibrary.h"

#include <QByteArray>
#include <QLibrary>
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
    Library = module;
    Functions = bound;
    Loaded.store(true);
    return true;
}

void UnloadFreeImageLibrary() {
    std::lock_guard<std::mutex> lock(BindingLock);
    Loaded.store(false);
    Functions = TFreeImageFunctions();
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
