/*
 * Builds the picture cards of the results list and feeds them their thumbnails. AddItem checks and
 * probes a file, builds a card with its texts and a "Loading..." dimensions line, puts it on the
 * list's in-queue and posts a job to the loader pool, which EnsurePool creates on first use.
 * LoadThumbnail runs on the pool's threads and sends the decoded picture, its "W x H" text and the
 * EXIF lines back as parts through the in-queue; a reload job sends only the picture, through
 * FReloads, which ParseInQueue drains on the window's side. FNames counts entries per file name
 * and FQueuedEntries counts cards added but not yet taken in; the Item* hooks keep both in step.
 */
#include "review/TesselPictures.h"

#include "metadata/ExifList.h"
#include "metadata/ExifReader.h"
#include "metadata/ExifTexts.h"
#include "picture/FreeImageLibrary.h"
#include "picture/HeaderProbes.h"
#include "picture/PictureFileTypes.h"
#include "picture/PictureLoad.h"
#include "platform/FileInfo.h"
#include "platform/SystemInfo.h"
#include "search/ProgressTexts.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <cmath>

namespace {

// How each text of a card looks and where it sits (96-DPI pixels inside its layout column).
struct TTextProperty {
    TTesselFont Font;
    int32_t Column;
    int32_t X, Y;
    int32_t Padding;
    TTesselTextAlign Align;
};
const TTesselFont Tahoma(int32_t Points, bool Bold = false) {
    return TTesselFont{QStringLiteral("Tahoma"), Points, Bold};
}
// The name and folder lines sit in column 0 and span to the right; the rest stack down column 1,
// and the EXIF lines start at Y 123 and step down by EXIFRowIncrement.
const TTextProperty FileNameText{Tahoma(12, true), 0, 4, 2, 2, TTesselTextAlign::taSpanToRight};
const TTextProperty FolderNameText{Tahoma(10, true), 0, 4, 22, 2, TTesselTextAlign::taSpanToRight};
const TTextProperty DescriptionText{Tahoma(11), 1, 4, 44, 2, TTesselTextAlign::taColumnLeft};
const TTextProperty DimensionsText{Tahoma(10), 1, 4, 65, 2, TTesselTextAlign::taColumnLeft};
const TTextProperty SizeText{Tahoma(10), 1, 4, 84, 2, TTesselTextAlign::taColumnLeft};
const TTextProperty DateTimeText{Tahoma(10), 1, 4, 103, 2, TTesselTextAlign::taColumnLeft};
const TTextProperty EXIFText{Tahoma(9), 1, 4, 123, 2, TTesselTextAlign::taColumnLeft};
constexpr double EXIFRowIncrement = 24;
// The same box as TTesselGeometry's IconBox; EnsurePool scales it by the item scale for the
// decoder.
constexpr int32_t IconBox = 256;
constexpr int32_t IconX = 0, IconY = 21;
// The picture, the card texts and the loader's texts all appear over this one duration; the texts
// slide in across SlideDistance.
constexpr int32_t AppearDuration = 400;
constexpr int32_t SlideDistance = 250;
constexpr int32_t ThumbnailFilter = 3;
// Decoded thumbnails waiting in the queue before the loaders hold off.
constexpr int32_t PicturesInFlight = 32;

// Parent, ParentGUID and Index are left for the caller; AddItem's add lambda sets them when it
// appends the text to its card.
std::unique_ptr<TTesselItemText> MakeText(const TTextProperty& Property, const QString& Text) {
    auto text = std::make_unique<TTesselItemText>();
    text->Text = Text;
    text->Font = Property.Font;
    text->ColumnIndex = Property.Column;
    text->Position = QPoint(Property.X, Property.Y);
    text->PaddingX = text->PaddingY = Property.Padding;
    text->Align = Property.Align;
    text->Appear = TTesselAppear::SlideIn;
    text->AppearDistance = SlideDistance;
    text->AppearDuration = AppearDuration;
    return text;
}

// The system's short date and long time.
QString FileDateText(const QDateTime& Date) {
    // A default QLocale follows the application's default locale, which is the system's unless the
    // program sets another.
    const QLocale locale;
    return locale.toString(Date.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(Date.time(),
                           TimeFormatWithoutZone(locale.timeFormat(QLocale::LongFormat)));
}

// A part of the job's entry, for the given slot (-1 appends).
template <typename T>
std::unique_ptr<T> MakePart(const TPictureLoaderThreadWork& Job, int32_t Index) {
    // The part carries the parent pointer, GUID and listing ID copied from the job, so it names
    // the entry the job was made for even when it arrives later.
    auto part = std::make_unique<T>();
    part->Parent = Job.ParentTesselItem;
    part->ParentGUID = Job.ParentGUID;
    part->ListingID = Job.ListingID;
    part->Index = Index;
    return part;
}

} // namespace

TTesselPictures::TTesselPictures(TPrompts& Prompts, QWidget* Parent)
    : TTesselFilesystem(Prompts, Parent) {
    // Without the picture library the picture code falls back on Qt's readers; nothing here may
    // throw while the window is being built.
    LoadFreeImageLibrary();
}

// Stopping in the body ends the workers while every member and base is still whole; FPool is null
// when AddItem never ran.
TTesselPictures::~TTesselPictures() {
    if (FPool)
        FPool->Stop();
}

// ---- the entries as the window sees them

int32_t TTesselPictures::Count() const {
    return ItemCount();
}

const TTesselPictureData* TTesselPictures::PictureData(int32_t Index) const {
    const TTesselItem* item = Item(Index);
    return item ? item->PictureData() : nullptr;
}

TResultEntryData TTesselPictures::EntryData(int32_t Index) const {
    TResultEntryData data;
    if (const TTesselPictureData* record = PictureData(Index)) {
        data.FileName = record->FileName;
        data.Width = record->Width;
        data.Height = record->Height;
        data.DecodedWidth = record->DecodedWidth;
        data.DecodedHeight = record->DecodedHeight;
    }
    return data;
}

bool TTesselPictures::EntrySelected(int32_t Index) const {
    const TTesselItem* item = Item(Index);
    return item && item->Selected;
}

void TTesselPictures::SetEntrySelected(int32_t Index, bool Selected) {
    SetItemSelected(Item(Index), Selected);
}

int32_t TTesselPictures::SelCount() const {
    return TTessel::SelCount();
}

void TTesselPictures::ClearSelection() {
    TTessel::ClearSelection();
}

// The selected item's index, or -1 when nothing is selected.
int32_t TTesselPictures::CurrentIndex() const {
    return Selected() ? Selected()->Index : -1;
}

void TTesselPictures::DeleteEntry(int32_t Index) {
    DeleteItem(Index);
}

// Cards on the list plus those that AddItem queued and the list has not taken in yet.
int32_t TTesselPictures::CountWithQueued() const {
    return ItemCount() + FQueuedEntries;
}

bool TTesselPictures::ListedOrQueued(const QString& FileName) const {
    // QHash::value gives 0 for an absent name, so a count above 0 means at least one entry listed
    // or queued under this name.
    return FNames.value(FileName) > 0;
}

void TTesselPictures::Clear(bool Animate) {
    TTessel::Clear(Animate);
    // Jobs that are still waiting are dropped and the pool is woken; FReloads is then emptied, so
    // no reloaded picture outlives the clear.
    if (FPool) {
        // Every job left belongs to an entry that is going away.
        FPool->DropPendingWork();
        FPool->Wake();
    }
    for (auto& obj : FReloads.TakeAll())
        Discard(std::move(obj));
}

void TTesselPictures::ParseInQueue() {
    // Reloaded pictures go first. Each is released from its generic pointer and rewrapped as a
    // picture; any other object taken from FReloads is destroyed when obj goes out of scope.
    for (auto& obj : FReloads.TakeAll()) {
        if (auto* picture = dynamic_cast<TTesselItemPicture*>(obj.get())) {
            obj.release();
            AttachReloadedPicture(std::unique_ptr<TTesselItemPicture>(picture));
        }
    }
    // When the base call takes pictures off the queue, the pool is woken because its gate may now
    // let work through; for example, 32 held before and 30 after wakes it.
    const int32_t held = InQueue().PicturesHeld();
    TTessel::ParseInQueue();
    if (FPool && InQueue().PicturesHeld() < held)
        FPool->Wake();
}

void TTesselPictures::UpdateDisplay(bool Force) {
    TTessel::UpdateDisplay(Force);
}

// ---- bookkeeping of listed and queued names

void TTesselPictures::ItemSelectChanged(TTesselItem& Item, bool Selected) {
    if (OnItemSelect)
        OnItemSelect(Item.Index, Selected);
}

void TTesselPictures::ItemTakenIn(TTesselItem&) {
    // One queued card fewer once the list has taken it in.
    --FQueuedEntries;
}

void TTesselPictures::ItemFreed(TTesselItem& Item) {
    if (!Item.Parent)
        --FQueuedEntries;
    if (Item.Data) {
        // The name's count falls by one and the key goes at zero, so ListedOrQueued turns false
        // once the last entry with that name is freed.
        auto found = FNames.find(Item.Data->FileName);
        if (found != FNames.end() && --found.value() <= 0)
            FNames.erase(found);
    }
}

void TTesselPictures::ItemFileNameChanged(TTesselItem& Item, const QString& OldFileName) {
    // On a rename the old name loses one count and the new one gains one; Item.Data must be set
    // here.
    auto found = FNames.find(OldFileName);
    if (found != FNames.end() && --found.value() <= 0)
        FNames.erase(found);
    ++FNames[Item.Data->FileName];
}

// ---- adding a match

void TTesselPictures::EnsurePool() {
    if (FPool)
        return;
    // The decode box is trunc(256 x scale): at scale 1.5 it is 384 pixels square.
    FParameters.PictureWidth = FParameters.PictureHeight =
        int32_t(std::trunc(IconBox * ItemScale()));
    FParameters.DimensionsIndex = 3; // after name, folder and description
    FParameters.DimensionsFont = DimensionsText.Font;
    FParameters.DimensionsPosX = DimensionsText.X;
    FParameters.DimensionsPosY = DimensionsText.Y;
    FParameters.DimensionsPaddingX = FParameters.DimensionsPaddingY = DimensionsText.Padding;
    FParameters.DimensionsColumn = DimensionsText.Column;
    FParameters.EXIFFont = EXIFText.Font;
    FParameters.EXIFPosX = EXIFText.X;
    FParameters.EXIFPosY = EXIFText.Y;
    FParameters.EXIFPaddingX = FParameters.EXIFPaddingY = EXIFText.Padding;
    FParameters.EXIFColumn = EXIFText.Column;
    FParameters.EXIFRowIncrement = EXIFRowIncrement;
    // The workers capture a copy of the parameters, so FParameters can change later without
    // affecting jobs already running. The queues are captured by reference; FPool is declared
    // last, so it goes before them.
    const TPictureLoaderThreadParameters parameters = FParameters;
    TTesselThreadMessageQueue& parts = InQueue();
    TTesselThreadMessageQueue& reloads = FReloads;
    // One worker per processor; the third callback is true while fewer than PicturesInFlight
    // decoded pictures sit in the in-queue.
    FPool = std::make_unique<TPictureLoaderPool>(
        ProcessorCount(),
        [parameters, &parts, &reloads](const TPictureLoaderThreadWork& Job) {
            LoadThumbnail(Job, parameters, parts, reloads);
        },
        [&parts] { return parts.PicturesHeld() < PicturesInFlight; });
}

// The job keeps a pointer to the card and its GUID. DecodeRatio is the window's pixel ratio at the
// moment the job is made.
TPictureLoaderThreadWork TTesselPictures::MakeJob(const TTesselItem& Item) const {
    TPictureLoaderThreadWork job;
    job.FileName = Item.Data ? Item.Data->FileName : QString();
    job.ParentTesselItem = &Item;
    job.ParentGUID = Item.GUID;
    job.ListingID = CurrentListingID;
    job.X = IconX;
    job.Y = IconY;
    job.AnimationDuration = job.TextAnimationDuration = job.EXIFTextAnimationDuration =
        AppearDuration;
    job.TextAnimationX = job.EXIFTextAnimationX = SlideDistance;
    job.DecodeRatio = devicePixelRatioF();
    return job;
}

bool TTesselPictures::AddItem(const QString& FileName) {
    // Regular files (or links to them) only: opening a FIFO or a device to probe it could
    // block the window for good.
    const QFileInfo info(FileName);
    if (FileName.isEmpty() || !info.isFile())
        return false;
    // A negative format means the picture code does not know the file, and the file is refused.
    const int32_t format = GetFreeImageFileType(FileName);
    if (format < 0)
        return false;
    int32_t width = 0, height = 0;
    // Sides the header does not give stay 0, and EntryHeightForPicture then gives the 260-pixel
    // default height.
    ProbeHeaderDimensions(FileName, format, width, height);
    // The pool must exist before FPool->AddWork further down.
    EnsurePool();

    auto data = std::make_unique<TTesselPictureData>();
    data->ItemName = info.fileName();
    data->FileName = FileName;
    data->Width = width;
    data->Height = height;
    data->Format = format;
    data->SHAttributes = SFGAO_FILESYSTEM | SFGAO_CANRENAME | SFGAO_CANDELETE;
    data->Description = GetFileTypeString(format);
    const QString compression = GetCompressionModeString(format);
    if (!compression.isEmpty())
        data->Description += QLatin1Char(' ') + compression;
    data->Size = FileSizeOf(FileName);
    data->FileDate = FileDateOf(FileName);
    data->LastWriteTime = FileLastWriteTime(FileName);

    auto entry = std::make_unique<TTesselItem>();
    // The height comes from the header size alone, so the card keeps its place when the thumbnail
    // arrives.
    entry->Height = EntryHeightForPicture(width, height, ItemScale());
    // A text's Index is its position in TextItems, so leaving out the description moves every
    // later text up by one slot.
    const auto add = [&entry](std::unique_ptr<TTesselItemText> Text) {
        Text->Parent = entry.get();
        Text->ParentGUID = entry->GUID;
        Text->Index = int32_t(entry->TextItems.size());
        entry->TextItems.push_back(std::move(Text));
    };
    // The folder is the path up to and including the last slash: "/a/b.jpg" gives "/a/". With no
    // slash, lastIndexOf gives -1 and the folder is empty.
    const int32_t slash = FileName.lastIndexOf(QLatin1Char('/'));
    add(MakeText(FileNameText, info.fileName()));
    add(MakeText(FolderNameText, QDir::toNativeSeparators(FileName.left(slash + 1))));
    if (!data->Description.isEmpty())
        add(MakeText(DescriptionText, data->Description));
    add(MakeText(DimensionsText, QStringLiteral("Loading...")));
    add(MakeText(SizeText, FileSizeText(data->Size)));
    if (data->FileDate.isValid())
        add(MakeText(DateTimeText, FileDateText(data->FileDate)));
    entry->Data = std::move(data);

    // The job is made before the card moves into the queue; the card stays on the heap, so the
    // pointer stored in the job keeps naming it.
    TPictureLoaderThreadWork job = MakeJob(*entry);
    // Both counters rise before queueing; ItemTakenIn and ItemFreed bring them down again.
    ++FNames[FileName];
    ++FQueuedEntries;
    InQueue().Add(std::move(entry));
    FPool->AddWork(std::move(job));
    return true;
}

void TTesselPictures::ThumbnailNeeded(TTesselItem& Item) {
    // An urgent job for a card that needs its thumbnail again; nothing happens before the first
    // AddItem has created the pool.
    if (FPool && Item.Data)
        FPool->AddUrgentWork(MakeJob(Item));
}

// ---- on a loader thread

void TTesselPictures::LoadThumbnail(const TPictureLoaderThreadWork& Job,
                                    const TPictureLoaderThreadParameters& Parameters,
                                    TTesselThreadMessageQueue& Parts,
                                    TTesselThreadMessageQueue& Reloads) {
    // The box in device pixels, so the thumbnail is sharp on dense screens.
    const double ratio = std::max(Job.DecodeRatio, 1.0);
    // For example, a 256 box at pixel ratio 2 decodes into 512 x 512. The ratio is never taken
    // below 1, so the box never shrinks below its logical size.
    const int32_t boxWidth = int32_t(std::lround(Parameters.PictureWidth * ratio));
    const int32_t boxHeight = int32_t(std::lround(Parameters.PictureHeight * ratio));
    TBitmap32 bitmap;
    int32_t width = 0, height = 0, format = -1;
    // On failure nothing is sent for this card.
    if (!LoadPicture32Fit(Job.FileName, bitmap, boxWidth, boxHeight, ThumbnailFilter, width, height,
                          format))
        return;
    const QImage image = Bitmap32ToQImage(bitmap);
    if (image.isNull())
        return;

    auto picture = MakePart<TTesselItemPicture>(Job, -1);
    picture->Position = QPoint(Job.X, Job.Y);
    picture->Align = Job.Align;
    picture->Bitmap = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // LogicalSize fits the width and height that LoadPicture32Fit reports into the unscaled box,
    // so a thumbnail decoded at high density is drawn at its logical size.
    picture->LogicalSize =
        FitIntoBox(width, height, Parameters.PictureWidth, Parameters.PictureHeight);
    picture->DecodedSize = QSize(width, height);
    // A reload sends only the new picture, through FReloads, and never the texts.
    if (Job.Reload) {
        picture->Reload = true;
        Reloads.Add(std::move(picture));
        return;
    }
    picture->Appear = Job.Animation;
    picture->AppearDuration = Job.AnimationDuration;
    Parts.Add(std::move(picture));

    // Sent for slot DimensionsIndex, as in "4000 x 3000".
    if (Job.DimensionsVisible) {
        auto text = MakePart<TTesselItemText>(Job, Parameters.DimensionsIndex);
        text->Text = QStringLiteral("%1 x %2").arg(width).arg(height);
        text->Font = Parameters.DimensionsFont;
        text->ColumnIndex = Parameters.DimensionsColumn;
        text->Position = QPoint(Parameters.DimensionsPosX, Parameters.DimensionsPosY);
        text->PaddingX = Parameters.DimensionsPaddingX;
        text->PaddingY = Parameters.DimensionsPaddingY;
        text->Appear = Job.TextAnimation;
        text->AppearDistance = Job.TextAnimationX;
        text->AppearDuration = Job.TextAnimationDuration;
        Parts.Add(std::move(text));
    }

    if (Job.EXIFVisible) {
        TExifData exif;
        // A file without readable EXIF data still keeps the picture and dimensions already sent.
        if (exif.LoadFromFile(Job.FileName) != TExifFileResult::efrOK || exif.Empty())
            return;
        const QString summary = EXIFSummaryText(exif);
        if (summary.isEmpty())
            return;
        auto lines = MakePart<TTesselItemTextMultiLine>(Job, -1);
        // The summary's CR LF breaks make one row per line, each RowIncrement below the one
        // before.
        lines->Text = summary.split(QStringLiteral("\r\n"));
        lines->ActualLineCount = int32_t(lines->Text.size());
        lines->Font = Parameters.EXIFFont;
        lines->ColumnIndex = Parameters.EXIFColumn;
        lines->Position = QPoint(Parameters.EXIFPosX, Parameters.EXIFPosY);
        lines->PaddingX = Parameters.EXIFPaddingX;
        lines->PaddingY = Parameters.EXIFPaddingY;
        lines->RowIncrement = Parameters.EXIFRowIncrement;
        lines->Appear = Job.EXIFTextAnimation;
        lines->AppearDistance = Job.EXIFTextAnimationX;
        lines->AppearDuration = Job.EXIFTextAnimationDuration;
        Parts.Add(std::move(lines));
    }
}
