#pragma once
// The MediaInfo library, bound by name at run time (libmediainfo.so.0, MediaInfo.dll; the
// environment variable LOOKWISE_MEDIAINFO_LIBRARY names another file), and the reader of its
// text report that feeds the details list.

#include <QString>
#include <QStringList>

#include <cstddef>

// The library's entry points: the wide-character set and the MediaInfoA_ set. The stream and
// info kinds are C enums, passed as int.
struct TMediaInfoEntryPoints {
    using TNew = void* (*)();
    using TDelete = void (*)(void*);
    using TOpen = size_t (*)(void*, const wchar_t*);
    using TClose = void (*)(void*);
    using TInform = const wchar_t* (*)(void*, size_t);
    using TGetI = const wchar_t* (*)(void*, int, size_t, size_t, int);
    using TGet = const wchar_t* (*)(void*, int, size_t, const wchar_t*, int, int);
    using TOption = const wchar_t* (*)(void*, const wchar_t*, const wchar_t*);
    using TStateGet = size_t (*)(void*);
    using TCountGet = size_t (*)(void*, int, size_t);
    using TOpenA = size_t (*)(void*, const char*);
    using TInformA = const char* (*)(void*, size_t);
    using TGetIA = const char* (*)(void*, int, size_t, size_t, int);
    using TGetA = const char* (*)(void*, int, size_t, const char*, int, int);
    using TOptionA = const char* (*)(void*, const char*, const char*);

    TNew MediaInfo_New = nullptr;
    TDelete MediaInfo_Delete = nullptr;
    TOpen MediaInfo_Open = nullptr;
    TClose MediaInfo_Close = nullptr;
    TInform MediaInfo_Inform = nullptr;
    TGetI MediaInfo_GetI = nullptr;
    TGet MediaInfo_Get = nullptr;
    TOption MediaInfo_Option = nullptr;
    TStateGet MediaInfo_State_Get = nullptr;
    TCountGet MediaInfo_Count_Get = nullptr;
    TNew MediaInfoA_New = nullptr;
    TDelete MediaInfoA_Delete = nullptr;
    TOpenA MediaInfoA_Open = nullptr;
    TClose MediaInfoA_Close = nullptr;
    TInformA MediaInfoA_Inform = nullptr;
    TGetIA MediaInfoA_GetI = nullptr;
    TGetA MediaInfoA_Get = nullptr;
    TOptionA MediaInfoA_Option = nullptr;
    TStateGet MediaInfoA_State_Get = nullptr;
    TCountGet MediaInfoA_Count_Get = nullptr;
};

// Loads the library once (the default name, or the file the environment variable names);
// true when the module loaded. Later calls return the first answer.
bool LoadMediaInfoLibrary();
// Replaces the binding with the library in FileName (tests, portable use).
bool LoadMediaInfoLibraryFrom(const QString& FileName);
void UnloadMediaInfoLibrary();
// The flag: the module loaded (it says nothing about single entry points).
bool MediaInfoLibraryLoaded();
const TMediaInfoEntryPoints& MediaInfoEntryPoints();

// The library's text report on a file as lines (Complete: every field); no lines when the
// library did not load. Loads the library on first use.
QStringList ReadMediaInformation(const QString& FileName, bool Complete);
