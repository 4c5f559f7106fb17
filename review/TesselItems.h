#pragma once
// The results list's entries, the parts they are drawn from (texts, multi-line texts, pictures)
// and the file record each entry carries. Loader threads build parts and hand them to the list
// through its queue; a part names its entry only by address and GUID, and the list checks both
// before it attaches anything.

#include <QDateTime>
#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

enum class TTesselAnimState {
    asStarting,
    asActive,
    asFinished,
    asExpanding,
    asCollapsing,
    asDeleting,
    asDeleted,
    asReposition,
    asAppearing
};

enum class TTesselTextAlign {
    taColumnLeft,
    taColumnRight,
    taColumnCenter,
    taSpanToLeft,
    taSpanToLeftCenter,
    taSpanToRight,
    taSpanToRightCenter
};
enum class TTesselTruncate { ttRight, ttLeft };
enum class TTesselPictureAlign { paCenter, paCenterDynamic, paCustom };
enum class TTesselTextVisibleMode { vmFit, vmFull };
// How a part comes into view: texts slide in from the right, pictures zoom in.
enum class TTesselAppear { None, SlideIn, Zoom };

// A font as parts carry it; parts are made on loader threads, fonts belong to the GUI thread.
struct TTesselFont {
    QString Family = QStringLiteral("Tahoma");
    int32_t PointSize = 10;
    bool Bold = false;
};

class TTesselItem;

// Anything that passes through the list's queue.
class TTesselItemCustom {
public:
    virtual ~TTesselItemCustom() = default;
    int32_t ListingID = 0; // 0: the current listing
    TTesselAnimState AnimState = TTesselAnimState::asStarting;
    int64_t AnimStart = 0; // on the list's clock, milliseconds
    QPoint Position;       // inside its column, 96-DPI pixels
};

// A part of an entry.
class TTesselItemData : public TTesselItemCustom {
public:
    int32_t ColumnIndex = 0;
    // Identity of the entry the part was made for; never dereferenced before the list found
    // this very entry with this GUID among its entries.
    const TTesselItem* Parent = nullptr;
    QUuid ParentGUID;
    int32_t Index = -1; // slot in the entry's list of this kind; -1 appends
    int32_t PaddingX = 0;
    int32_t PaddingY = 0;
    TTesselAppear Appear = TTesselAppear::None;
    int32_t AppearDistance = 0; // pixels a sliding text starts to the right
    int32_t AppearDuration = 0; // milliseconds
};

// What one-line and multi-line texts share: their look and their rendered layer.
class TTesselItemTextCustom : public TTesselItemData {
public:
    TTesselFont Font;
    TTesselTextAlign Align = TTesselTextAlign::taColumnLeft;
    TTesselTruncate Truncate = TTesselTruncate::ttRight;
    bool AllowEdit = false;
    bool WordWrap = false;

    // The rendered text, made on the main thread when first drawn and dropped far off screen,
    // and the width it was made for.
    QImage Layer;
    int32_t LayerAvailable = 0;
};

class TTesselItemText : public TTesselItemTextCustom {
public:
    QString Text;
    int32_t MaxLines = 3;
    bool AdjustItemHeightToFit = false;
};

class TTesselItemTextMultiLine : public TTesselItemTextCustom {
public:
    QStringList Text;
    double RowIncrement = 24; // line pitch in pixels
    TTesselTextVisibleMode VisibleMode = TTesselTextVisibleMode::vmFit;
    int32_t ActualLineCount = 0;
    bool Expanded = false;
};

class TTesselItemPicture : public TTesselItemData {
public:
    // Premultiplied ARGB at the screen's pixel ratio; empty while dropped to save memory.
    QImage Bitmap;
    QSize LogicalSize;   // the size it is drawn at, in list pixels
    QSize DecodedSize;   // the size of the picture the thumbnail was made from
    bool Reload = false; // a thumbnail decoded again after it was dropped
    TTesselPictureAlign Align = TTesselPictureAlign::paCenter;
    int32_t ImageListIndex = -1;
};

// The file record of an entry that stands for a file.
class TTesselFileData {
public:
    virtual ~TTesselFileData() = default;
    QString ItemName; // display name
    QString FileName; // full path
    uint32_t SHAttributes = 0;
    bool IsFolder = false;
    bool IsArchive = false;
    bool IsDrive = false;
    int64_t Size = 0;           // bytes when the entry was made, -1 when unreadable
    QDateTime FileDate;         // local last-write time, invalid when unavailable
    uint64_t LastWriteTime = 0; // FILETIME
};

// Attribute bits of TTesselFileData::SHAttributes.
enum : uint32_t {
    SFGAO_CANRENAME = 0x10,
    SFGAO_CANDELETE = 0x20,
    SFGAO_FOLDER = 0x20000000,
    SFGAO_FILESYSTEM = 0x40000000,
    SFGAO_FILESYSANCESTOR = 0x10000000,
};

class TTesselPictureData : public TTesselFileData {
public:
    QString Description;
    // From the header probe when the entry was made: 0 without a probe, -1 when it failed.
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Format = -1;
    // The picture's own size, once its thumbnail was decoded.
    int32_t DecodedWidth = 0;
    int32_t DecodedHeight = 0;
};

class TTesselItem : public TTesselItemCustom {
public:
    TTesselItem() : GUID(QUuid::createUuid()) {}
    TTesselItem(const TTesselItem&) = delete;
    TTesselItem& operator=(const TTesselItem&) = delete;

    const QUuid GUID;
    int32_t Index = -1;
    int32_t Height = 0; // pixels once taken in (96-DPI pixels before)
    int32_t HeightOriginal = 0;
    int32_t HeightExpanded = 0;
    int32_t HeightPrevious = 0;
    int32_t ExpandedIndex = -1;
    bool Selected = false;
    int64_t User = 0;
    std::unique_ptr<TTesselFileData> Data;

    std::vector<std::unique_ptr<TTesselItemText>> TextItems;
    std::vector<std::unique_ptr<TTesselItemTextMultiLine>> TextMultiLineItems;
    std::vector<std::unique_ptr<TTesselItemPicture>> PictureItems;

    // The list's bookkeeping.
    const void* Parent = nullptr; // the list, once taken in
    int64_t DeleteStart = -1;     // start of the fade-out, -1 while not being removed
    QPoint GlideFrom;             // where a glide to the card's place started
    int64_t GlideStart = -1;
    int32_t HeightFrom = 0; // height when an expansion or collapse started
    int64_t HeightStart = -1;
    bool ThumbnailDropped = false;   // decoded once, dropped far off screen
    bool ThumbnailRequested = false; // decoding it again
    uint32_t AccessibleId = 0;       // its accessibility interface, 0 before anyone asked

    bool Deleting() const { return DeleteStart >= 0; }
    TTesselPictureData* PictureData() const {
        return dynamic_cast<TTesselPictureData*>(Data.get());
    }
};

// The first-in first-out hand-over of entries and parts from any thread to the list. It keeps
// count of the pictures it holds, so loaders can wait while too many are on their way.
class TTesselThreadMessageQueue {
public:
    void Add(std::unique_ptr<TTesselItemCustom> Obj);
    // The oldest object; empty when there is none.
    std::unique_ptr<TTesselItemCustom> Pop();
    int32_t Count() const;
    // Everything queued, oldest first; the queue is empty afterwards.
    std::vector<std::unique_ptr<TTesselItemCustom>> TakeAll();
    int32_t PicturesHeld() const { return FPictures.load(std::memory_order_acquire); }

private:
    mutable std::mutex FLock;
    std::deque<std::unique_ptr<TTesselItemCustom>> FItems;
    std::atomic<int32_t> FPictures{0};
};
