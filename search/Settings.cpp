/*
 * Reads and writes TSettings through a profile file by walking one table of section, key and
 * member pointer. Load and Values therefore cover the same keys in the same order, and a new
 * setting needs one table row and its member. Load uses each member's current value as the default
 * for a missing key and clamps everything afterwards. Save goes through Values and picks the
 * writer by each value's type. The file type rows follow the table under numbered keys, and the
 * conversion methods hand the values on to loading and comparing.
 */
#include "search/Settings.h"

#include "picture/PictureLoad.h"
#include "platform/ProfileFile.h"
#include "platform/SpecialFolders.h"
#include "search/SearchSession.h"

#include <algorithm>
#include <variant>

namespace {

const QString DisplaySection = QStringLiteral("Display");
const QString OptionsSection = QStringLiteral("Options");
const QString CompareOptionsSection = QStringLiteral("Compare options");
const QString WindowSection = QStringLiteral("Window");
const QString GlobalOptionsSection = QStringLiteral("Global options");
const QString FileTypesSection = QStringLiteral("File types");

using TMember = std::variant<bool TSettings::*, int32_t TSettings::*, QString TSettings::*,
                             std::optional<int32_t> TSettings::*>;

// Section refers to one of the section strings above, which live as long as the program.
struct TKey {
    const QString& Section;
    const char* Key;
    TMember Member;
};

// Every key but the file types, in the order the file lists them.
const TKey Keys[] = {
    {DisplaySection, "Scaling", &TSettings::Scaling},
    {OptionsSection, "Location My Pictures", &TSettings::LocationMyPictures},
    {OptionsSection, "Location My Documents", &TSettings::LocationMyDocuments},
    {OptionsSection, "Location Computer", &TSettings::LocationComputer},
    {OptionsSection, "Location databases", &TSettings::LocationDatabases},
    {OptionsSection, "Location specified folder", &TSettings::LocationSpecifiedFolder},
    {OptionsSection, "Find folder", &TSettings::FindFolder},
    {OptionsSection, "Find picture", &TSettings::FindPicture},
    {CompareOptionsSection, "Resample X", &TSettings::ResampleX},
    {CompareOptionsSection, "Resample Y", &TSettings::ResampleY},
    {CompareOptionsSection, "Pixel difference tolerance", &TSettings::PixelDifferenceTolerance},
    {CompareOptionsSection, "Alpha tolerance", &TSettings::AlphaTolerance},
    {CompareOptionsSection, "Red tolerance", &TSettings::RedTolerance},
    {CompareOptionsSection, "Green tolerance", &TSettings::GreenTolerance},
    {CompareOptionsSection, "Blue tolerance", &TSettings::BlueTolerance},
    {CompareOptionsSection, "Resampler", &TSettings::Resampler},
    {CompareOptionsSection, "Fast JPEG loading", &TSettings::FastJPEGLoading},
    {CompareOptionsSection, "Mirrored and rotated copies", &TSettings::FindOrientations},
    {CompareOptionsSection, "Brightness only", &TSettings::BrightnessOnly},
    {CompareOptionsSection, "Cropped copies", &TSettings::FindCrops},
    {WindowSection, "State", &TSettings::WindowState},
    {WindowSection, "X", &TSettings::WindowX},
    {WindowSection, "Y", &TSettings::WindowY},
    {WindowSection, "Width", &TSettings::WindowWidth},
    {WindowSection, "Height", &TSettings::WindowHeight},
    {WindowSection, "Information panel width", &TSettings::InformationPanelWidth},
    {WindowSection, "Reference information panel width",
     &TSettings::ReferenceInformationPanelWidth},
    {GlobalOptionsSection, "Automatically load and save picture database",
     &TSettings::AutoLoadSaveDatabase},
    {GlobalOptionsSection, "Maximum picture megapixels", &TSettings::MaximumPictureMegapixels},
};

// Row 3 gives the key "File type 3"; rows are numbered from 0 in the order of FileTypes.
QString FileTypeKey(size_t Row) {
    return QStringLiteral("File type %1").arg(Row);
}

int32_t ClampedScaling(int32_t Value) {
    // 0 means automatic. 96 stays 96, while 40 or 500 become 0, not the nearest bound.
    return Value == 0 || (Value >= 48 && Value <= 480) ? Value : 0;
}

// The ranges of the window's controls, which clamp what they are given.
void Clamp(TSettings& S) {
    S.Scaling = ClampedScaling(S.Scaling);
    // A ResampleX of 0 becomes 1, and a PixelDifferenceTolerance of 5 becomes 10.
    S.ResampleX = std::clamp(S.ResampleX, 1, 10000);
    S.ResampleY = std::clamp(S.ResampleY, 1, 10000);
    S.PixelDifferenceTolerance = std::clamp(S.PixelDifferenceTolerance, 10, 900);
    for (int32_t* t : {&S.AlphaTolerance, &S.RedTolerance, &S.GreenTolerance, &S.BlueTolerance})
        *t = std::clamp(*t, 0, 100);
    // Unlike the other ranges, an out-of-range resampler is reset to 2 rather than clamped: 7
    // gives 2, not 5.
    if (S.Resampler < 0 || S.Resampler > 5)
        S.Resampler = 2;
    S.MaximumPictureMegapixels = std::clamp(S.MaximumPictureMegapixels, 0, 100000);
}

} // namespace

TSettings::TSettings()
    : FindFolder(SpecialFolderPath(CSIDL_PERSONAL)), FindPicture(NoSearchPictureText),
      FileTypes(DefaultFileTypeRows()) {}

void TSettings::Load(const QString& FileName) {
    Load(TProfileFile(FileName));
}

void TSettings::Load(const TProfileFile& File) {
    for (const TKey& k : Keys) {
        const QString key = QLatin1String(k.Key);
        // The visitor picks the reader from the member's type at compile time. Each reader gets
        // the field itself as its default, so a missing key leaves the field unchanged.
        std::visit(
            [&](auto Member) {
                using T = std::remove_reference_t<decltype(this->*Member)>;
                T& field = this->*Member;
                if constexpr (std::is_same_v<T, bool>) {
                    field = File.ReadBool(k.Section, key, field);
                } else if constexpr (std::is_same_v<T, int32_t>) {
                    field = File.ReadInteger(k.Section, key, field);
                } else if constexpr (std::is_same_v<T, QString>) {
                    field = File.ReadString(k.Section, key, field);
                } else {
                    // An optional window key is read as text. "120" sets it to 120, while a
                    // missing or unparsable value leaves it as it was, set or unset.
                    bool ok = false;
                    const int32_t v = File.ReadString(k.Section, key, QString()).toInt(&ok);
                    if (ok)
                        field = v;
                }
            },
            k.Member);
    }
    for (size_t row = 0; row < FileTypes.size(); ++row)
        FileTypes[row].Checked = File.ReadBool(FileTypesSection, FileTypeKey(row), true);
    // Clamping runs once, after every key is read, so no out-of-range stored value is left in the
    // fields.
    Clamp(*this);
}

std::vector<TSettings::TValue> TSettings::Values() const {
    std::vector<TValue> values;
    for (const TKey& k : Keys) {
        const QString key = QLatin1String(k.Key);
        std::visit(
            [&](auto Member) {
                const auto& field = this->*Member;
                using T = std::remove_cvref_t<decltype(field)>;
                // Unset optionals are left out, so Save writes no window position that was never
                // stored.
                if constexpr (std::is_same_v<T, std::optional<int32_t>>) {
                    if (field)
                        values.push_back({k.Section, key, QVariant(*field)});
                } else {
                    // bool, int32_t and QString become QVariants of those types, which Save tells
                    // apart by type id.
                    values.push_back({k.Section, key, QVariant::fromValue(field)});
                }
            },
            k.Member);
    }
    for (size_t row = 0; row < FileTypes.size(); ++row)
        values.push_back({FileTypesSection, FileTypeKey(row), QVariant(FileTypes[row].Checked)});
    return values;
}

bool TSettings::Save(const QString& FileName) const {
    // An empty name writes nothing and reports failure.
    if (FileName.isEmpty())
        return false;
    TProfileFile file(FileName);
    Save(file);
    return file.Save();
}

void TSettings::Save(TProfileFile& File) const {
    for (const TValue& v : Values()) {
        // Each value goes to the writer for its type. Anything neither Bool nor Int, which here
        // means QString, goes through WriteString.
        if (v.Value.typeId() == QMetaType::Bool)
            File.WriteBool(v.Section, v.Key, v.Value.toBool());
        else if (v.Value.typeId() == QMetaType::Int)
            File.WriteInteger(v.Section, v.Key, v.Value.toInt());
        else
            File.WriteString(v.Section, v.Key, v.Value.toString());
    }
}

TLumoLoadParameters TSettings::LoadParameters() const {
    TLumoLoadParameters p;
    // Fast JPEG loading selects lmFastResampled; the resample size becomes the target width and
    // height.
    p.Mode = FastJPEGLoading ? lmFastResampled : lmResampled;
    p.Width = ResampleX;
    p.Height = ResampleY;
    p.Resampler = Resampler;
    return p;
}

TMatchOptions TSettings::MatchOptions() const {
    TMatchOptions o;
    o.Orientations = FindOrientations;
    o.BrightnessOnly = BrightnessOnly;
    o.Crops = FindCrops;
    return o;
}

TLumoProcessParameters TSettings::ProcessParameters() const {
    TLumoProcessParameters p;
    p.CompareType = ctARGBTolerance;
    // After Load the tolerances lie in 0..100, so they fit in a byte.
    p.ARGBATolerance = uint8_t(AlphaTolerance);
    p.ARGBRTolerance = uint8_t(RedTolerance);
    p.ARGBGTolerance = uint8_t(GreenTolerance);
    p.ARGBBTolerance = uint8_t(BlueTolerance);
    p.DifferenceTolerance = DifferenceToleranceFor(ResampleX, ResampleY, PixelDifferenceTolerance);
    return p;
}

QStringList TSettings::Extensions() const {
    return CreateExtensionList(FileTypes);
}

QString SettingsFileName() {
    return ConfigFileName();
}

int32_t ReadScalingSetting(const QString& FileName) {
    // Reads only this one key without building TSettings. A missing key gives 0, the automatic
    // scaling.
    return ClampedScaling(
        TProfileFile(FileName).ReadInteger(DisplaySection, QStringLiteral("Scaling"), 0));
}
