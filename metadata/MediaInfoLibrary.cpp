#include "metadata/MediaInfoLibrary.h"

#include "platform/FileNames.h"

#include <QLibrary>
#include <QRegularExpression>

#include <clocale>
#include <memory>
#include <mutex>
#include <string>

#ifndef _WIN32
#include <langinfo.h>
#endif

namespace {

#ifdef _WIN32
const char* const DefaultLibraryName = "MediaInfo.dll";
#else
const char* const DefaultLibraryName = "libmediainfo.so.0";
#endif

// The library keeps global options, so every call into it goes through this lock.
std::recursive_mutex Lock;
std::unique_ptr<QLibrary> Library;
TMediaInfoEntryPoints EntryPoints;
bool Loaded = false;
bool Tried = false;

template <typename T> void Bind(T& Pointer, const char* Name) {
    Pointer = reinterpret_cast<T>(Library->resolve(Name));
}

// The library converts wide paths with the C library's multibyte conversion, which only works
// for non-ASCII names under a UTF-8 character type.
void EnsureUtf8CharacterType() {
#ifndef _WIN32
    const char* codeset = nl_langinfo(CODESET);
    if (!codeset || QByteArray(codeset).toUpper().replace("-", "") != "UTF8")
        std::setlocale(LC_CTYPE, "C.UTF-8");
#endif
}

std::wstring Wide(const QString& Text) {
    return Text.toStdWString();
}

} // namespace

bool LoadMediaInfoLibraryFrom(const QString& FileName) {
    std::lock_guard guard(Lock);
    UnloadMediaInfoLibrary();
    Tried = true;
    Library = std::make_unique<QLibrary>(FileName);
    if (!Library->load()) {
        Library.reset();
        return false;
    }
    auto& e = EntryPoints;
    Bind(e.MediaInfo_New, "MediaInfo_New");
    Bind(e.MediaInfo_Delete, "MediaInfo_Delete");
    Bind(e.MediaInfo_Open, "MediaInfo_Open");
    Bind(e.MediaInfo_Close, "MediaInfo_Close");
    Bind(e.MediaInfo_Inform, "MediaInfo_Inform");
    Bind(e.MediaInfo_GetI, "MediaInfo_GetI");
    Bind(e.MediaInfo_Get, "MediaInfo_Get");
    Bind(e.MediaInfo_Option, "MediaInfo_Option");
    Bind(e.MediaInfo_State_Get, "MediaInfo_State_Get");
    Bind(e.MediaInfo_Count_Get, "MediaInfo_Count_Get");
    Bind(e.MediaInfoA_New, "MediaInfoA_New");
    Bind(e.MediaInfoA_Delete, "MediaInfoA_Delete");
    Bind(e.MediaInfoA_Open, "MediaInfoA_Open");
    Bind(e.MediaInfoA_Close, "MediaInfoA_Close");
    Bind(e.MediaInfoA_Inform, "MediaInfoA_Inform");
    Bind(e.MediaInfoA_GetI, "MediaInfoA_GetI");
    Bind(e.MediaInfoA_Get, "MediaInfoA_Get");
    Bind(e.MediaInfoA_Option, "MediaInfoA_Option");
    Bind(e.MediaInfoA_State_Get, "MediaInfoA_State_Get");
    Bind(e.MediaInfoA_Count_Get, "MediaInfoA_Count_Get");
    EnsureUtf8CharacterType();
    Loaded = true;
    return true;
}

bool LoadMediaInfoLibrary() {
    std::lock_guard guard(Lock);
    if (Tried)
        return Loaded;
    const QString name = qEnvironmentVariable("LOOKWISE_MEDIAINFO_LIBRARY");
    return LoadMediaInfoLibraryFrom(name.isEmpty() ? QString::fromLatin1(DefaultLibraryName)
                                                   : name);
}

void UnloadMediaInfoLibrary() {
    std::lock_guard guard(Lock);
    if (Library)
        Library->unload();
    Library.reset();
    EntryPoints = {};
    Loaded = false;
}

bool MediaInfoLibraryLoaded() {
    std::lock_guard guard(Lock);
    return Loaded;
}

const TMediaInfoEntryPoints& MediaInfoEntryPoints() {
    return EntryPoints;
}

QStringList ReadMediaInformation(const QString& FileName, bool Complete) {
    // The library opens the file itself: a FIFO named like a picture would block it for good.
    if (!IsRegularFile(FileName))
        return {};
    std::lock_guard guard(Lock);
    if (!LoadMediaInfoLibrary())
        return {};
    const auto& e = EntryPoints;
    // A library without the entry points the report needs is treated as absent.
    if (!e.MediaInfo_New || !e.MediaInfo_Open || !e.MediaInfo_Option || !e.MediaInfo_Inform ||
        !e.MediaInfo_Close)
        return {};
    void* handle = e.MediaInfo_New();
    if (!handle)
        return {};
    e.MediaInfo_Open(handle, Wide(FileName).c_str());
    e.MediaInfo_Option(nullptr, L"Inform", L"1");
    // The option is global and sticks: switch it off again, or one complete report would make
    // every later report complete.
    e.MediaInfo_Option(nullptr, L"Complete", Complete ? L"1" : L"0");
    const wchar_t* report = e.MediaInfo_Inform(handle, 0);
    const QString text = report ? QString::fromWCharArray(report) : QString();
    e.MediaInfo_Close(handle);
    if (e.MediaInfo_Delete)
        e.MediaInfo_Delete(handle);
    if (text.isEmpty())
        return {};
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    QStringList lines = text.split(lineBreak);
    // A final line break ends the last line; it does not start another one.
    if (lines.size() > 1 && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}
