#pragma once
// Every setting the program keeps in its configuration file ("lookwise.ini" in the configuration
// folder): the main window's parameters, location and window state, the settings dialog's
// resampler, file types, automatic database and display scaling. One plain struct of values;
// the window and lookwise-cli read and write the file only through it.
//
//   TSettings s;                     // first-start defaults
//   s.Load(SettingsFileName());      // stored values replace them, clamped to their ranges
//   s.ResampleX = 64;
//   s.Save(SettingsFileName());      // writes every key, keeps the keys of others
//
// Sections and keys:
//   [Display]          Scaling (0 automatic, otherwise the interface DPI 48..480)
//   [Options]          Location My Pictures, Location My Documents, Location Computer,
//                      Location databases, Location specified folder, Find folder, Find picture
//   [Compare options]  Resample X, Resample Y, Pixel difference tolerance, Alpha tolerance,
//                      Red tolerance, Green tolerance, Blue tolerance, Resampler,
//                      Fast JPEG loading, Mirrored and rotated copies, Brightness only,
//                      Cropped copies
//   [Window]           State, X, Y, Width, Height, Information panel width,
//                      Reference information panel width
//   [Global options]   Automatically load and save picture database, Maximum picture megapixels
//   [File types]       File type 0 .. File type 46 (rows of PictureFileTypes())
// Booleans are stored as 1 and 0 and read as true for any non-zero number; a value that does
// not parse counts as missing.

#include "engine/LumoTypes.h"
#include "engine/MatchOptions.h"
#include "search/PictureFileFilter.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <optional>
#include <vector>

class TProfileFile;

struct TSettings {
    TSettings();

    // [Display]
    int32_t Scaling = 0;

    // [Options]: the location dialog's choice (one is true) and folder, the search picture.
    bool LocationMyPictures = true;
    bool LocationMyDocuments = false;
    bool LocationComputer = false;
    bool LocationDatabases = false;
    bool LocationSpecifiedFolder = false;
    QString FindFolder; // the Documents folder at first
    QString FindPicture;

    // [Compare options], each clamped to its control's range on loading.
    int32_t ResampleX = 50;                 // 1..10000
    int32_t ResampleY = 50;                 // 1..10000
    int32_t PixelDifferenceTolerance = 150; // tenths of a percent, 10..900
    int32_t AlphaTolerance = 35;            // 0..100 each
    int32_t RedTolerance = 35;
    int32_t GreenTolerance = 35;
    int32_t BlueTolerance = 35;
    int32_t Resampler = 2; // 0..5; a stored value outside gives 2
    bool FastJPEGLoading = false;
    // The compare options, all off at first (TMatchOptions), with their check boxes' captions.
    // Cropped copies cost little beside loading picture files, but over a picture database,
    // where nothing is loaded, each picture takes some 50 times as long to compare.
    bool FindOrientations = false;
    bool BrightnessOnly = false;
    bool FindCrops = false;
    static constexpr const char* FindOrientationsCaption = "Also find mirrored and rotated copies";
    static constexpr const char* BrightnessOnlyCaption = "Compare brightness only";
    static constexpr const char* FindCropsCaption =
        "Also find cropped copies (slow on picture databases)";

    // [Window]: State 0 maximized, 1 normal. The others are unset until stored; X and Y are
    // screen pixels, the widths and heights pixels at 96 DPI.
    int32_t WindowState = 0;
    std::optional<int32_t> WindowX, WindowY, WindowWidth, WindowHeight;
    std::optional<int32_t> InformationPanelWidth, ReferenceInformationPanelWidth;

    // [Global options]
    bool AutoLoadSaveDatabase = false;
    // Pictures whose header claims more pixels are refused (JPEGs decode reduced instead), so a
    // few tiny files claiming huge sizes cannot exhaust the memory. 0 (the default) chooses a
    // limit from the memory and processor count; otherwise 1..100000.
    int32_t MaximumPictureMegapixels = 0;

    // [File types]: the rows of the file type list, all checked at first.
    TFileTypeRows FileTypes;

    // Reads every key. The values held stand as the defaults of missing keys, so a caller that
    // first copies its controls' current states keeps them where the file says nothing. File
    // type rows default to checked whatever they held. A missing file changes nothing.
    void Load(const QString& FileName);
    void Load(const TProfileFile& File);
    // Writes every key (window keys only when set) into the file, keeping the keys of others;
    // false when the file could not be written.
    bool Save(const QString& FileName) const;
    void Save(TProfileFile& File) const;

    // Every key with its value (bool, int or QString) in the order above; unset window keys are
    // left out.
    struct TValue {
        QString Section;
        QString Key;
        QVariant Value;
    };
    std::vector<TValue> Values() const;

    // What a search takes from the settings.
    TLumoLoadParameters LoadParameters() const;       // Mode 2 with fast JPEG loading
    TLumoProcessParameters ProcessParameters() const; // ARGB tolerances and the pixel ceiling
    TMatchOptions MatchOptions() const;
    QStringList Extensions() const; // of the checked file types
    // The picture size limit in pixels for SetMaximumPicturePixels (0: automatic).
    int64_t MaximumPicturePixels() const { return int64_t(MaximumPictureMegapixels) * 1000000; }
};

// The configuration file (ConfigFileName()); also works before a Qt application object exists.
QString SettingsFileName();

// "Scaling" of the file alone, clamped as TSettings clamps it, for the start of the program
// before the application object is made.
int32_t ReadScalingSetting(const QString& FileName);
