/*
 * A scrolling list of animated cards laid out in columns. Objects arrive in a queue and are taken
 * in on the window's tick: entries become cards, and parts such as texts and pictures attach to a
 * live card found by address and GUID. FRects holds each card's layout rectangle in step with
 * FItems, and each card's Index is its position in both. All animations run on a replaceable
 * millisecond clock, and FAnimatingUntil tells the tick how long repaints must go on. Deletion
 * fades a card first and frees it on a later tick. Rendered text layers and thumbnails are counted
 * in bytes and dropped for cards far from view once a budget is passed.
 */
#include "review/Tessel.h"

#include "review/TesselAccessible.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

// Durations of the delete fade, the glide to a new place and the height change, in milliseconds;
// FindResetMs is the typing pause after which type-to-find starts a new prefix.
constexpr int32_t DeleteDuration = 300;
constexpr int32_t GlideDuration = 300;
constexpr int32_t ExpandDuration = 400;
constexpr int32_t FindResetMs = 2000;
// Used when an entry arrives with Height 0, before the item scale is applied.
constexpr int32_t DefaultEntryHeight = 124;
// The scroll bars' single step, in pixels.
constexpr int32_t ScrollSmallStep = 122;
// 48 MiB for rendered text layers, counted in FLayerBytes.
constexpr int64_t LayerBudget = 48ll << 20;

// The marks: frame, gradient top and bottom, and the master alpha of selection and hot-track.
constexpr QRgb MarkFrame = 0xEE0000FF;
constexpr QRgb MarkTop = 0xAA4444FF;
constexpr QRgb MarkBottom = 0xDD0000FF;
// Out of 255 and multiplied into the card's opacity, so a selected card's mark is drawn at 96/255,
// about 0.38, of its fade.
constexpr int32_t SelectionAlpha = 96;
constexpr int32_t HotTrackAlpha = 32;

// Returns the elapsed fraction clamped to 0..1: 150 ms of 300 gives 0.5, a negative elapsed gives
// 0, and a duration of 0 or less is finished at once.
double Progress(int64_t Elapsed, int32_t Duration) {
    if (Duration <= 0)
        return 1.0;
    return std::clamp(double(Elapsed) / double(Duration), 0.0, 1.0);
}

// Cubic ease-out, fast at first and slow at the end: EaseOut(0.5) is 1 - 0.125 = 0.875.
double EaseOut(double P) {
    const double q = 1.0 - P;
    return 1.0 - q * q * q;
}

// A monotonic clock, so animations are unaffected by changes to the wall clock.
int64_t SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Example: 9 points become 9 * 96 / 72 = 12 pixels whatever the screen's density; the sans-serif
// hint guides the fallback when the family is missing.
QFont MakeFont(const TTesselFont& Font) {
    QFont font(Font.Family);
    font.setStyleHint(QFont::SansSerif);
    // Points at 96 list pixels per inch, so the card's fixed rows hold their texts everywhere.
    font.setPixelSize(std::max(1, int(std::lround(Font.PointSize * 96.0 / 72.0))));
    font.setBold(Font.Bold);
    return font;
}

// The span alignments map to the same horizontal alignment as their column counterparts; every
// other value is left aligned.
Qt::Alignment TextAlignment(TTesselTextAlign Align) {
    switch (Align) {
    case TTesselTextAlign::taColumnRight:
    case TTesselTextAlign::taSpanToLeft:
        return Qt::AlignRight;
    case TTesselTextAlign::taColumnCenter:
    case TTesselTextAlign::taSpanToLeftCenter:
    case TTesselTextAlign::taSpanToRightCenter:
        return Qt::AlignHCenter;
    default:
        return Qt::AlignLeft;
    }
}

// A null image counts 0 bytes, so adding and subtracting around replacements keeps the counters
// balanced.
int64_t ImageBytes(const QImage& Image) {
    return Image.isNull() ? 0 : int64_t(Image.sizeInBytes());
}

} // namespace

// The paint event fills its whole rectangle, which is why the viewport can be opaque; mouse
// tracking lets hot-tracking follow the mouse with no button held.
TTessel::TTessel(QWidget* Parent) : QAbstractScrollArea(Parent) {
    FClock = SteadyMs;
    FGeometry = TTesselGeometry::ForScale(FItemScale);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setMouseTracking(true);
    verticalScrollBar()->setSingleStep(ScrollSmallStep);
    horizontalScrollBar()->setSingleStep(ScrollSmallStep);
    setAccessibleName(QStringLiteral("Similar pictures"));
    InstallTesselAccessibility();
}

// The editor is closed and each card's accessible object released before the cards go.
TTessel::~TTessel() {
    CloseEditor();
    for (auto& item : FItems)
        ReleaseTesselItemAccessible(*item);
}

// A scale of 0 or less falls back to 1.0; the column count comes from the new geometry, and the
// cached marks are dropped because card sizes change. The cards jump to their new places without
// gliding.
void TTessel::SetItemScale(double Scale) {
    FItemScale = Scale > 0 ? Scale : 1.0;
    FGeometry = TTesselGeometry::ForScale(FItemScale);
    FColumnCount = ::MultiColumnCount(viewport()->width(), FGeometry);
    FMarks.clear();
    Relayout(false);
}

// The font scale is applied to parts only as they are taken in, so parts already shown keep their
// size.
void TTessel::SetFontScale(double Scale) {
    FFontScale = Scale > 0 ? Scale : 1.0;
}

// A null clock restores the steady clock; any other clock, such as a test's, drives all animation
// timing.
void TTessel::SetClock(TClock Clock) {
    FClock = Clock ? std::move(Clock) : TClock(SteadyMs);
}

int64_t TTessel::Now() const {
    return FClock();
}

// Null for an index out of range, which lets loops walk with Item(i) until it fails.
TTesselItem* TTessel::Item(int32_t Index) const {
    return Index >= 0 && Index < ItemCount() ? FItems[size_t(Index)].get() : nullptr;
}

int32_t TTessel::TopPosition() const {
    return verticalScrollBar()->value();
}

int32_t TTessel::LeftPosition() const {
    return horizontalScrollBar()->value();
}

// ---- taking queued objects in

void TTessel::ParseInQueue() {
    // While paused the queue keeps its objects for a later tick.
    if (PauseAddingNewItems)
        return;
    bool took = false;
    // One object per tick, or the whole queue when ItemParseMode is sipmAll; the scroll ranges are
    // updated once afterwards.
    do {
        std::unique_ptr<TTesselItemCustom> obj = FInQueue.Pop();
        if (!obj)
            break;
        TakeIn(std::move(obj));
        took = true;
    } while (ItemParseMode == sipmAll);
    if (took)
        UpdateScrollBars();
}

// FLive holds the addresses of the cards now in the list.
TTesselItem* TTessel::LiveItem(const TTesselItem* Item, const QUuid& GUID) const {
    // The address alone could belong to a newer entry; the GUID tells them apart.
    if (!Item || !FLive.contains(Item) || Item->GUID != GUID)
        return nullptr;
    return const_cast<TTesselItem*>(Item);
}

TTesselItem* TTessel::FindParent(const TTesselItemData& Part) const {
    return LiveItem(Part.Parent, Part.ParentGUID);
}

// An object with ListingID 0 is stamped with the current listing; one from another listing belongs
// to an earlier search and is discarded. A part needs a live card that is not being deleted;
// anything that is neither a part nor an entry is discarded.
void TTessel::TakeIn(std::unique_ptr<TTesselItemCustom> Obj) {
    if (Obj->ListingID == 0)
        Obj->ListingID = CurrentListingID;
    else if (Obj->ListingID != CurrentListingID) {
        Discard(std::move(Obj));
        return;
    }
    if (auto* part = dynamic_cast<TTesselItemData*>(Obj.get())) {
        TTesselItem* entry = FindParent(*part);
        if (!entry || entry->Deleting()) {
            Discard(std::move(Obj));
            return;
        }
        // Ownership is released before being re-wrapped in the typed pointer, so the object is
        // owned once.
        Obj.release();
        AttachPart(*entry, std::unique_ptr<TTesselItemData>(part));
        return;
    }
    if (auto* entry = dynamic_cast<TTesselItem*>(Obj.get())) {
        Obj.release();
        TakeInEntry(std::unique_ptr<TTesselItem>(entry));
        return;
    }
    Discard(std::move(Obj));
}

// The point size is truncated: 9 points at a font scale of 1.25 give 11.25, so 11. The row pitch
// is scaled without rounding.
void TTessel::ScalePart(TTesselItemData& Part) const {
    if (FFontScale == 1.0)
        return;
    if (auto* text = dynamic_cast<TTesselItemTextCustom*>(&Part))
        text->Font.PointSize = int32_t(std::trunc(text->Font.PointSize * FFontScale));
    if (auto* lines = dynamic_cast<TTesselItemTextMultiLine*>(&Part))
        lines->RowIncrement *= FFontScale;
}

// The end only moves later, so a short animation started during a long one never cuts the repaints
// short.
void TTessel::StartAnimation(int64_t End) {
    FAnimatingUntil = std::max(FAnimatingUntil, End);
    FRepaint = true;
}

// Example: Height 0 at an item scale of 1.5 becomes 124 * 1.5 = 186. HeightOriginal keeps this as
// the height to collapse back to. The card's rectangle is appended after the last one, so taking
// in a card needs no full layout.
void TTessel::TakeInEntry(std::unique_ptr<TTesselItem> Entry) {
    const int64_t now = Now();
    TTesselItem& e = *Entry;
    e.Parent = this;
    e.Height = int32_t(std::trunc((e.Height == 0 ? DefaultEntryHeight : e.Height) * FItemScale));
    e.HeightOriginal = e.Height;
    e.Index = ItemCount();
    e.AnimStart = now;
    e.AnimState = TTesselAnimState::asAppearing;
    const auto start = [&](TTesselItemData& Part) {
        ScalePart(Part);
        Part.AnimStart = now;
        Part.AnimState = TTesselAnimState::asStarting;
        StartAnimation(now + Part.AppearDuration);
    };
    for (auto& t : e.TextItems)
        start(*t);
    for (auto& t : e.TextMultiLineItems)
        start(*t);
    for (auto& p : e.PictureItems) {
        start(*p);
        FThumbnailBytes += ImageBytes(p->Bitmap);
    }
    FLive.insert(&e);
    FRects.push_back(NextCardRect(FRects, e.Height, FColumnCount, FGeometry));
    FItems.push_back(std::move(Entry));
    FRepaint = true;
    // The hook runs only once the card is fully in the lists, before accessibility is told of the
    // change.
    ItemTakenIn(e);
    NotifyTesselChanged(this);
}

// A part replaces the one at its Index in its list, or is appended when that index is out of
// range; the bytes of a replaced layer or bitmap are subtracted from their counter.
void TTessel::AttachPart(TTesselItem& Entry, std::unique_ptr<TTesselItemData> Part) {
    const int64_t now = Now();
    ScalePart(*Part);
    Part->AnimStart = now;
    StartAnimation(now + Part->AppearDuration);
    Entry.AnimState = TTesselAnimState::asStarting;
    const auto place = [](auto& List, auto Obj, auto&& Freed) {
        // Example: in a list of 2 a part with Index 5 gets Index 2 and is appended.
        if (Obj->Index < 0 || Obj->Index >= int32_t(List.size())) {
            Obj->Index = int32_t(List.size());
            List.push_back(std::move(Obj));
        } else {
            Freed(*List[size_t(Obj->Index)]);
            List[size_t(Obj->Index)] = std::move(Obj);
        }
    };
    const auto freedLayer = [this](auto& Old) { FLayerBytes -= ImageBytes(Old.Layer); };
    TTesselItemData* raw = Part.release();
    if (auto* text = dynamic_cast<TTesselItemText*>(raw)) {
        place(Entry.TextItems, std::unique_ptr<TTesselItemText>(text), freedLayer);
    } else if (auto* lines = dynamic_cast<TTesselItemTextMultiLine*>(raw)) {
        place(Entry.TextMultiLineItems, std::unique_ptr<TTesselItemTextMultiLine>(lines),
              freedLayer);
    } else if (auto* picture = dynamic_cast<TTesselItemPicture*>(raw)) {
        // The decoded size is copied into the card's picture data, and the thumbnail flags are
        // reset because a fresh bitmap has arrived.
        FThumbnailBytes += ImageBytes(picture->Bitmap);
        if (TTesselPictureData* data = Entry.PictureData()) {
            data->DecodedWidth = picture->DecodedSize.width();
            data->DecodedHeight = picture->DecodedSize.height();
        }
        Entry.ThumbnailDropped = false;
        Entry.ThumbnailRequested = false;
        place(Entry.PictureItems, std::unique_ptr<TTesselItemPicture>(picture),
              [this](TTesselItemPicture& Old) { FThumbnailBytes -= ImageBytes(Old.Bitmap); });
    } else {
        // A part of no known kind is destroyed here.
        delete raw;
    }
}

// A reloaded thumbnail fills the card's first picture only while that picture has no bitmap;
// otherwise it is dropped, though the request flag is still cleared so a later trim can ask again.
void TTessel::AttachReloadedPicture(std::unique_ptr<TTesselItemPicture> Picture) {
    TTesselItem* entry = FindParent(*Picture);
    if (!entry || entry->Deleting() || entry->PictureItems.empty()) {
        Discard(std::move(Picture));
        return;
    }
    TTesselItemPicture& shown = *entry->PictureItems.front();
    entry->ThumbnailRequested = false;
    if (!shown.Bitmap.isNull())
        return;
    shown.Bitmap = std::move(Picture->Bitmap);
    shown.LogicalSize = Picture->LogicalSize;
    FThumbnailBytes += ImageBytes(shown.Bitmap);
    entry->ThumbnailDropped = false;
    FRepaint = true;
}

// Only an entry gets the ItemFreed hook; the object itself is destroyed when the pointer goes out
// of scope.
void TTessel::Discard(std::unique_ptr<TTesselItemCustom> Obj) {
    if (auto* entry = dynamic_cast<TTesselItem*>(Obj.get()))
        ItemFreed(*entry);
}

// ---- the window's tick and removal

void TTessel::UpdateDisplay(bool Force) {
    // Finished deletions go first, so freed cards are never painted. Repaints go on 20 ms past the
    // last animation's end, so the final frame is drawn at the end state.
    const int64_t now = Now();
    FinishDeletes(now);
    if (Force || FRepaint || now <= FAnimatingUntil + 20) {
        FRepaint = false;
        viewport()->update();
    }
    TrimMemory();
}

// Calling this again on a card already fading does nothing, so the count of cards being deleted
// stays exact. The card is unselected through SetItemSelected, so the selection hooks see it
// leave.
void TTessel::StartDelete(TTesselItem& Item, int64_t Now) {
    if (Item.Deleting())
        return;
    // A card on its way out is no longer part of the selection.
    if (Item.Selected)
        SetItemSelected(&Item, false);
    if (FSelected == &Item)
        FSelected = nullptr;
    if (FHot == &Item)
        FHot = nullptr;
    if (FEditItem == &Item)
        CloseEditor();
    Item.DeleteStart = Now;
    Item.AnimState = TTesselAnimState::asDeleting;
    ++FDeleting;
    StartAnimation(Now + DeleteDuration);
}

// Walking from the end keeps the indices still to be visited unchanged.
void TTessel::DeleteSelected() {
    const int64_t now = Now();
    for (int32_t i = ItemCount() - 1; i >= 0; --i)
        if (TTesselItem* item = Item(i); item && item->Selected)
            StartDelete(*item, now);
    FSelected = nullptr;
    FRepaint = true;
    viewport()->update();
}

void TTessel::DeleteItem(int32_t Index) {
    if (TTesselItem* item = Item(Index))
        StartDelete(*item, Now());
}

// Undoes what taking in counted, drops the card's pointers from the current and hot fields, and
// runs the hook; the card itself is destroyed when this returns.
void TTessel::FreeItem(std::unique_ptr<TTesselItem> Item) {
    if (Item->Deleting())
        --FDeleting;
    for (auto& p : Item->PictureItems)
        FThumbnailBytes -= ImageBytes(p->Bitmap);
    for (auto& t : Item->TextItems)
        FLayerBytes -= ImageBytes(t->Layer);
    for (auto& t : Item->TextMultiLineItems)
        FLayerBytes -= ImageBytes(t->Layer);
    FLive.remove(Item.get());
    if (FSelected == Item.get())
        FSelected = nullptr;
    if (FHot == Item.get())
        FHot = nullptr;
    ReleaseTesselItemAccessible(*Item);
    ItemFreed(*Item);
}

// The positions of the surviving cards are taken before removal, so they glide from where they are
// shown to their new places.
void TTessel::FinishDeletes(int64_t Now) {
    // Every tick asks; with many cards and none fading, the answer must not visit each.
    if (FDeleting == 0)
        return;
    const auto done = [&](const TTesselItem& Item) {
        return Item.Deleting() && Now - Item.DeleteStart >= DeleteDuration;
    };
    if (std::none_of(FItems.begin(), FItems.end(), [&](const auto& I) { return done(*I); }))
        return;
    std::vector<std::unique_ptr<TTesselItem>> kept;
    std::vector<QPoint> shown;
    kept.reserve(FItems.size());
    shown.reserve(FItems.size());
    for (auto& item : FItems) {
        if (done(*item)) {
            FreeItem(std::move(item));
        } else {
            shown.push_back(DisplayedRect(*item, Now).topLeft());
            kept.push_back(std::move(item));
        }
    }
    FItems = std::move(kept);
    // Index must match the position again, because FRects and DisplayedRect are indexed by it.
    for (int32_t i = 0; i < ItemCount(); ++i)
        FItems[size_t(i)]->Index = i;
    ApplyLayout(shown, Now);
    NotifyTesselChanged(this);
}

// Queued objects are always discarded. An animated clear fades each card and leaves the freeing to
// FinishDeletes; an immediate clear frees everything now and scrolls back to the top left.
void TTessel::Clear(bool Animate) {
    CloseEditor();
    for (auto& obj : FInQueue.TakeAll())
        Discard(std::move(obj));
    if (Animate) {
        const int64_t now = Now();
        for (int32_t i = 0; i < ItemCount(); ++i)
            StartDelete(*FItems[size_t(i)], now);
    } else {
        // The list is emptied before the cards are freed, so the hooks never see a half-freed
        // list.
        std::vector<std::unique_ptr<TTesselItem>> items = std::move(FItems);
        FItems.clear();
        FRects.clear();
        for (auto& item : items)
            FreeItem(std::move(item));
        verticalScrollBar()->setValue(0);
        horizontalScrollBar()->setValue(0);
        UpdateScrollBars();
        NotifyTesselChanged(this);
    }
    FSelected = nullptr;
    FHot = nullptr;
    FRepaint = true;
    viewport()->update();
}

// ---- layout

void TTessel::Relayout(bool Glide) {
    const int64_t now = Now();
    std::vector<QPoint> shown;
    if (Glide && FRects.size() == FItems.size())
        for (auto& item : FItems)
            shown.push_back(DisplayedRect(*item, now).topLeft());
    ApplyLayout(shown, now);
}

// Every rectangle is recomputed from the cards' current heights; a card whose new top-left differs
// from its shown one gets a glide.
void TTessel::ApplyLayout(const std::vector<QPoint>& Shown, int64_t Now) {
    std::vector<int32_t> heights;
    heights.reserve(FItems.size());
    for (auto& item : FItems)
        heights.push_back(item->Height);
    FRects = LayoutCards(heights, FColumnCount, FGeometry);
    // Cards shown elsewhere glide from there to their new place.
    if (Shown.size() == FItems.size())
        for (size_t i = 0; i < FItems.size(); ++i)
            if (FRects[i].topLeft() != Shown[i]) {
                FItems[i]->GlideFrom = Shown[i];
                FItems[i]->GlideStart = Now;
                StartAnimation(Now + GlideDuration);
            }
    UpdateScrollBars();
    FRepaint = true;
}

// The page step is at least 1, even while the viewport has no size.
void TTessel::UpdateScrollBars() {
    const QSize extent = ContentExtent(FRects, FGeometry);
    const QSize page = viewport()->size();
    const TScrollRange v = ScrollRangeFor(extent.height(), page.height());
    verticalScrollBar()->setRange(0, v.Maximum);
    verticalScrollBar()->setPageStep(std::max(page.height(), 1));
    const TScrollRange h = ScrollRangeFor(extent.width(), page.width());
    horizontalScrollBar()->setRange(0, h.Maximum);
    horizontalScrollBar()->setPageStep(std::max(page.width(), 1));
}

// A start time below 0 means no animation of that kind. Example: a glide from y 0 to 200 at
// progress 0.5 eases to 0.875, so the card is drawn at y 175. The width is always the layout
// width.
QRect TTessel::DisplayedRect(const TTesselItem& Item, int64_t Now) const {
    const QRect& target = FRects[size_t(Item.Index)];
    int32_t height = Item.Height;
    if (Item.HeightStart >= 0) {
        const double p = Progress(Now - Item.HeightStart, ExpandDuration);
        if (p < 1.0)
            height = Item.HeightFrom +
                     int32_t(std::lround((Item.Height - Item.HeightFrom) * EaseOut(p)));
    }
    QPoint pos = target.topLeft();
    if (Item.GlideStart >= 0) {
        const double p = Progress(Now - Item.GlideStart, GlideDuration);
        if (p < 1.0) {
            const double e = EaseOut(p);
            pos = QPoint(Item.GlideFrom.x() + int(std::lround((pos.x() - Item.GlideFrom.x()) * e)),
                         Item.GlideFrom.y() + int(std::lround((pos.y() - Item.GlideFrom.y()) * e)));
        }
    }
    return QRect(pos, QSize(target.width(), height));
}

// The layout rectangle, not the animated one, moved into viewport coordinates.
QRect TTessel::ItemRect(int32_t Index) const {
    if (!Item(Index))
        return QRect();
    return FRects[size_t(Index)].translated(-LeftPosition(), -TopPosition());
}

// Cards on their way out cannot be hit.
TTesselItem* TTessel::ItemAt(const QPoint& ViewportPos) const {
    const QPoint content = ViewportPos + QPoint(LeftPosition(), TopPosition());
    const int32_t i =
        CardAt(FRects, content, [this](int32_t I) { return !FItems[size_t(I)]->Deleting(); });
    return Item(i);
}

// Example: with a page 500 high at value 0, a card spanning 600..723 sets the value to min(600,
// 723 + 1 - 500) = 224, so its bottom meets the view's bottom.
void TTessel::ScrollIntoView(const TTesselItem* Item) {
    if (!Item || Item->Index < 0 || Item->Index >= ItemCount())
        return;
    const QRect r = FRects[size_t(Item->Index)];
    const QSize page = viewport()->size();
    QScrollBar* v = verticalScrollBar();
    if (r.top() < v->value())
        v->setValue(r.top());
    else if (r.bottom() >= v->value() + page.height())
        v->setValue(std::min(r.top(), r.bottom() + 1 - page.height()));
    QScrollBar* h = horizontalScrollBar();
    if (r.left() < h->value())
        h->setValue(r.left());
    else if (r.right() >= h->value() + page.width())
        h->setValue(std::min(r.left(), r.right() + 1 - page.width()));
}

// ---- selection

void TTessel::SetItemSelected(TTesselItem* Item, bool Value) {
    // A card being deleted cannot be selected. The guard counter stops SetSelected from clearing
    // the others, so several cards can be selected at once.
    if (!Item || Item->Selected == Value || (Value && Item->Deleting()))
        return;
    ++FNoClearSelection;
    Item->Selected = Value;
    if (Value)
        SetSelected(Item);
    else
        FSelected = nullptr;
    --FNoClearSelection;
    FRepaint = true;
    viewport()->update();
    // Both notifications follow the change.
    NotifyTesselSelection(this, *Item);
    ItemSelectChanged(*Item, Value);
}

// Without the guard, making a card current first clears the whole selection.
void TTessel::SetSelected(TTesselItem* Item) {
    if (FNoClearSelection == 0)
        ClearSelection();
    FSelected = Item;
}

void TTessel::ClearSelection() {
    // A handler may remove entries; look the list up again each time.
    for (int32_t i = 0; i < ItemCount(); ++i)
        if (TTesselItem* item = this->Item(i); item->Selected)
            SetItemSelected(item, false);
    FSelected = nullptr;
    FRepaint = true;
    viewport()->update();
}

int32_t TTessel::SelCount() const {
    return int32_t(
        std::count_if(FItems.begin(), FItems.end(), [](const auto& I) { return I->Selected; }));
}

// Each card selected becomes current in turn, so the last card not being deleted ends as the
// current one.
void TTessel::SelectAll() {
    if (FItems.empty())
        return;
    SetSelected(FItems.back().get());
    for (int32_t i = 0; i < ItemCount(); ++i)
        SetItemSelected(Item(i), true);
}

// A null card leaves the selection empty.
void TTessel::SelectOnly(TTesselItem* Item) {
    ClearSelection();
    if (!Item)
        return;
    SetItemSelected(Item, true);
    ScrollIntoView(Item);
}

// ---- mouse

void TTessel::mousePressEvent(QMouseEvent* Event) {
    // An open rename box is cancelled, not applied, before the click acts.
    setFocus(Qt::MouseFocusReason);
    if (FEditor)
        FinishEdit(false);
    const QPoint pos = Event->position().toPoint();
    TTesselItem* hit = ItemAt(pos);
    const Qt::KeyboardModifiers mods = Event->modifiers();
    if (!hit) {
        ClearSelection();
    } else if (mods & Qt::ShiftModifier) {
        // Cards are selected from the clicked one toward the current one until the current card's
        // GUID is met. Example: current 2, click on 5 selects 5, 4 and 3. The loop stops at the
        // end of the list if that GUID is never met.
        if (FSelected && FSelected != hit) {
            const int32_t step = hit->Index < FSelected->Index ? 1 : -1;
            const QUuid current = FSelected->GUID;
            for (int32_t i = hit->Index; Item(i) && Item(i)->GUID != current; i += step)
                SetItemSelected(Item(i), true);
        } else if (!FSelected) {
            ClearSelection();
            SetItemSelected(hit, true);
        }
    } else if (mods & Qt::ControlModifier) {
        SetItemSelected(hit, !hit->Selected);
    } else {
        ClearSelection();
        SetItemSelected(hit, true);
    }
    // The clicked card becomes current only if it is still live and selected, since the selection
    // changes above may have removed it.
    if (hit && FLive.contains(hit) && hit->Selected) {
        ++FNoClearSelection;
        SetSelected(hit);
        --FNoClearSelection;
        NotifyTesselFocus(this, *hit);
    }

    // Buttons are handled after the selection, so the middle and right buttons act on the card the
    // click made current.
    switch (Event->button()) {
    case Qt::LeftButton:
        if (hit && FLive.contains(hit) && ExpandButtonRect(hit->Index).contains(pos))
            ToggleExpanded(hit);
        break;
    case Qt::MiddleButton:
        // Only a card that is current after the click is renamed; a click that left no
        // current entry starts nothing.
        if (FSelected)
            DoRename(FSelected);
        break;
    case Qt::RightButton:
        if (FSelected)
            ShowItemContextMenu(*FSelected, Event->globalPosition().toPoint());
        break;
    default:
        break;
    }
    Event->accept();
}

// Accepting keeps the event from reaching the parent widgets.
void TTessel::mouseDoubleClickEvent(QMouseEvent* Event) {
    Event->accept();
}

void TTessel::mouseReleaseEvent(QMouseEvent* Event) {
    Event->accept();
}

void TTessel::mouseMoveEvent(QMouseEvent* Event) {
    UpdateHot(ItemAt(Event->position().toPoint()));
}

void TTessel::leaveEvent(QEvent* Event) {
    UpdateHot(nullptr);
    QAbstractScrollArea::leaveEvent(Event);
}

// Events for the viewport arrive here: leaving it clears the hot card, and the context menu is
// handled directly and reported as handled.
bool TTessel::viewportEvent(QEvent* Event) {
    switch (Event->type()) {
    case QEvent::Leave:
        UpdateHot(nullptr);
        break;
    case QEvent::ContextMenu:
        contextMenuEvent(static_cast<QContextMenuEvent*>(Event));
        return true;
    default:
        break;
    }
    return QAbstractScrollArea::viewportEvent(Event);
}

void TTessel::contextMenuEvent(QContextMenuEvent* Event) {
    // The right button is handled on press; the menu key opens the menu of the current entry
    // over its card.
    if (Event->reason() == QContextMenuEvent::Keyboard && FSelected)
        ShowItemContextMenu(*FSelected,
                            viewport()->mapToGlobal(ItemRect(FSelected->Index).center()));
    Event->accept();
}

void TTessel::UpdateHot(TTesselItem* Item) {
    if (FHot == Item)
        return;
    FHot = Item;
    FRepaint = true;
    viewport()->update();
}

// Example: deltas of 40, 40 and 40 make one notch; a delta of 200 makes one notch and keeps 80.
// Division truncates toward zero, so -130 gives -1 notch and keeps -10. A change of direction
// drops what was kept.
void TTessel::wheelEvent(QWheelEvent* Event) {
    const int32_t delta = Event->angleDelta().y();
    if (delta == 0) {
        Event->ignore();
        return;
    }
    // High-resolution wheels send parts of a notch; a notch is 120.
    if ((delta > 0) != (FWheelRemainder > 0))
        FWheelRemainder = 0;
    FWheelRemainder += delta;
    const int32_t notches = FWheelRemainder / 120;
    FWheelRemainder -= notches * 120;
    if (notches != 0) {
        QScrollBar* v = verticalScrollBar();
        v->setValue(WheelScroll(v->value(), v->maximum(), viewport()->height(), notches));
    }
    Event->accept();
}

void TTessel::scrollContentsBy(int Dx, int Dy) {
    // The rename box stays over its card.
    if (FEditor)
        FEditor->move(FEditor->pos() + QPoint(Dx, Dy));
    viewport()->update();
}

// The cards glide only when the column count changes; otherwise only the scroll ranges follow the
// new size.
void TTessel::resizeEvent(QResizeEvent* Event) {
    QAbstractScrollArea::resizeEvent(Event);
    const int32_t count = ::MultiColumnCount(viewport()->width(), FGeometry);
    if (count != FColumnCount) {
        FColumnCount = count;
        Relayout(true);
    } else {
        UpdateScrollBars();
    }
}

// ---- keys

void TTessel::keyPressEvent(QKeyEvent* Event) {
    const Qt::KeyboardModifiers mods = Event->modifiers();
    switch (Event->key()) {
    case Qt::Key_A:
        if (mods & Qt::ControlModifier) {
            SelectAll();
            return;
        }
        break;
    case Qt::Key_Left:
        MoveSelection(TTesselDirection::Left);
        return;
    case Qt::Key_Up:
        MoveSelection(TTesselDirection::Up);
        return;
    case Qt::Key_Right:
        MoveSelection(TTesselDirection::Right);
        return;
    case Qt::Key_Down:
        MoveSelection(TTesselDirection::Down);
        return;
    case Qt::Key_Home:
    case Qt::Key_End: {
        ClearSelection();
        const bool home = Event->key() == Qt::Key_Home;
        for (int32_t n = 0; n < ItemCount(); ++n) {
            TTesselItem* item = Item(home ? n : ItemCount() - 1 - n);
            if (!item->Deleting()) {
                SelectOnly(item);
                break;
            }
        }
        return;
    }
    case Qt::Key_PageUp:
        PageSelection(false);
        return;
    case Qt::Key_PageDown:
        PageSelection(true);
        return;
    case Qt::Key_Delete:
        DeleteSelected();
        return;
    case Qt::Key_F2:
        if (FSelected)
            DoRename(FSelected);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Backspace:
        return;
    default:
        break;
    }
    const QString text = Event->text();
    if (!text.isEmpty() && text.at(0).isPrint() && !(mods & Qt::ControlModifier)) {
        TypeToFind(text);
        return;
    }
    QAbstractScrollArea::keyPressEvent(Event);
}

// NeighbourPoints gives a point to probe and possibly a second one, which is tried only when the
// first hits no usable card.
void TTessel::MoveSelection(TTesselDirection To) {
    if (!FSelected)
        return;
    const auto usable = [this](int32_t I) { return !FItems[size_t(I)]->Deleting(); };
    const auto [first, second] = NeighbourPoints(FRects[size_t(FSelected->Index)], To, FGeometry);
    int32_t i = CardAt(FRects, first, usable);
    if (i < 0 && second)
        i = CardAt(FRects, *second, usable);
    if (i >= 0)
        SelectOnly(Item(i));
}

// The probe sits in the current card's column, just below the view when going down or one pixel
// above it when going up. With no card there, the last usable card is chosen going down and the
// first going up.
void TTessel::PageSelection(bool Down) {
    const int32_t x = FSelected ? FRects[size_t(FSelected->Index)].left() : LeftPosition();
    const int32_t y = Down ? TopPosition() + viewport()->height() : TopPosition() - 1;
    ClearSelection();
    const auto usable = [this](int32_t I) { return !FItems[size_t(I)]->Deleting(); };
    int32_t i = CardAt(FRects, QPoint(x, y), usable);
    for (int32_t n = 0; i < 0 && n < ItemCount(); ++n) {
        const int32_t j = Down ? ItemCount() - 1 - n : n;
        if (usable(j))
            i = j;
    }
    if (i >= 0)
        SelectOnly(Item(i));
}

// Keys within 2000 ms of each other extend the prefix. A fresh prefix starts after the current
// card, while a longer one starts at it, so a card that matched "a" stays current while it still
// matches "ab". Example: 5 cards, current index 4, fresh prefix starts at (4 + 1) % 5 = 0.
void TTessel::TypeToFind(const QString& Text) {
    const int64_t now = Now();
    if (FFindLastKey < 0 || now - FFindLastKey >= FindResetMs)
        FFindText.clear();
    FFindLastKey = now;
    const bool fresh = FFindText.isEmpty();
    FFindText += Text;
    const int32_t n = ItemCount();
    if (n == 0)
        return;
    const int32_t start = FSelected ? (FSelected->Index + (fresh ? 1 : 0)) % n : 0;
    for (int32_t k = 0; k < n; ++k) {
        TTesselItem* item = Item((start + k) % n);
        if (item->Deleting())
            continue;
        QString label;
        if (!item->TextItems.empty())
            label = item->TextItems.front()->Text;
        else if (!item->TextMultiLineItems.empty() &&
                 !item->TextMultiLineItems.front()->Text.isEmpty())
            label = item->TextMultiLineItems.front()->Text.front();
        if (label.startsWith(FFindText, Qt::CaseInsensitive)) {
            SelectOnly(item);
            return;
        }
    }
}

// ---- rename

bool TTessel::CanRename(const TTesselItem&) const {
    return true;
}

bool TTessel::ApplyEdit(TTesselItem& Item, const QString& Text) {
    RenameItemText(Item, Text);
    return true;
}

// The text's layer is dropped so the next paint renders the new name.
void TTessel::RenameItemText(TTesselItem& Item, const QString& Name) {
    if (Item.TextItems.empty())
        return;
    TTesselItemText& text = *Item.TextItems.front();
    text.Text = Name;
    FLayerBytes -= ImageBytes(text.Layer);
    text.Layer = QImage();
    NotifyTesselNameChanged(this, Item);
    FRepaint = true;
    viewport()->update();
}

// The box covers the first text's rectangle in viewport coordinates and is at least as tall as its
// hint. The selection stops before the last dot, so "photo.jpg" selects "photo". The GUID is kept
// to tell later whether the card is still the same.
void TTessel::DoRename(TTesselItem* Item) {
    if (!Item || !FLive.contains(Item) || Item->Deleting() || Item->TextItems.empty() ||
        !CanRename(*Item))
        return;
    CloseEditor();
    ScrollIntoView(Item);
    const TTesselItemText& text = *Item->TextItems.front();
    QRect r = TextRect(*Item, text, FRects[size_t(Item->Index)])
                  .translated(-LeftPosition(), -TopPosition());
    auto* editor = new QLineEdit(viewport());
    editor->setFont(MakeFont(text.Font));
    editor->setText(text.Text);
    r.setHeight(std::max(r.height(), editor->sizeHint().height()));
    editor->setGeometry(r);
    const int32_t dot = text.Text.lastIndexOf(QLatin1Char('.'));
    editor->setSelection(0, dot < 0 ? int(text.Text.size()) : dot);
    editor->installEventFilter(this);
    FEditor = editor;
    FEditItem = Item;
    FEditGUID = Item->GUID;
    editor->show();
    editor->setFocus(Qt::OtherFocusReason);
}

// Return and Enter apply, Escape cancels, and losing focus cancels; the handled keys go no
// further.
bool TTessel::eventFilter(QObject* Watched, QEvent* Event) {
    if (FEditor && Watched == FEditor) {
        if (Event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(Event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                FinishEdit(true);
                return true;
            }
            if (key == Qt::Key_Escape) {
                FinishEdit(false);
                return true;
            }
        } else if (Event->type() == QEvent::FocusOut) {
            FinishEdit(false);
        }
    }
    return QAbstractScrollArea::eventFilter(Watched, Event);
}

// Text and card are read before the editor is closed, which clears them; the text is applied only
// to a card still live under the same GUID.
void TTessel::FinishEdit(bool Apply) {
    if (!FEditor)
        return;
    const QString text = FEditor->text();
    TTesselItem* item = FEditItem;
    const bool alive = item && FLive.contains(item) && item->GUID == FEditGUID;
    CloseEditor();
    setFocus(Qt::OtherFocusReason);
    if (Apply && alive)
        ApplyEdit(*item, text);
}

// The filter is removed and the fields cleared before hiding, so the focus loss that hiding can
// cause does not re-enter FinishEdit. The editor is deleted later because this can run during one
// of its own events.
void TTessel::CloseEditor() {
    if (!FEditor)
        return;
    QLineEdit* editor = FEditor;
    FEditor = nullptr;
    FEditItem = nullptr;
    editor->removeEventFilter(this);
    editor->hide();
    editor->deleteLater();
}

// These hooks do nothing here; the card list behaves the same without them.
void TTessel::ShowItemContextMenu(TTesselItem&, const QPoint&) {}

// ---- hooks

void TTessel::ItemSelectChanged(TTesselItem&, bool) {}
void TTessel::ItemTakenIn(TTesselItem&) {}
void TTessel::ItemFreed(TTesselItem&) {}
void TTessel::ThumbnailNeeded(TTesselItem&) {}

// ---- expanding the EXIF text

int32_t TTessel::TextLineHeight(const TTesselFont& Font) const {
    return QFontMetrics(MakeFont(Font)).height();
}

int32_t TTessel::VisibleLines(const TTesselItem& Item, const TTesselItemTextMultiLine& Text,
                              int32_t CardHeight) const {
    (void)Item;
    const int32_t count = int32_t(Text.Text.size());
    if (Text.VisibleMode == TTesselTextVisibleMode::vmFull)
        return count;
    const int32_t top = int32_t(std::trunc(Text.Position.y() * FItemScale)) +
                        int32_t(std::trunc(Text.PaddingY * FItemScale));
    const int32_t line = TextLineHeight(Text.Font);
    const double pitch = std::max(1.0, Text.RowIncrement);
    if (CardHeight - top < line)
        return 0;
    return std::min(count, int32_t((CardHeight - top - line) / pitch) + 1);
}

int32_t TTessel::ExpandedHeight(const TTesselItem& Item,
                                const TTesselItemTextMultiLine& Text) const {
    const int32_t count = int32_t(Text.Text.size());
    if (count == 0)
        return Item.HeightOriginal;
    const int32_t top = int32_t(std::trunc(Text.Position.y() * FItemScale)) +
                        int32_t(std::trunc(Text.PaddingY * FItemScale));
    const int32_t needed = top + int32_t(std::ceil((count - 1) * Text.RowIncrement)) +
                           TextLineHeight(Text.Font) + int32_t(std::trunc(22 * FItemScale));
    return std::max(Item.HeightOriginal, needed);
}

// An expanded card stays expandable so that it can collapse; a collapsed one is expandable only
// while some lines do not fit.
bool TTessel::Expandable(const TTesselItem& Item) const {
    if (Item.TextMultiLineItems.empty())
        return false;
    const TTesselItemTextMultiLine& text = *Item.TextMultiLineItems.front();
    return text.Expanded ||
           VisibleLines(Item, text, Item.HeightOriginal) < int32_t(text.Text.size());
}

// Example at scale 1: a card with right edge 299 and bottom edge 123 gets a 16-pixel square at x
// 280, y 104.
QRect TTessel::ButtonRectIn(const QRect& Card) const {
    const int32_t side = int32_t(std::trunc(16 * FItemScale));
    const int32_t gap = int32_t(std::trunc(4 * FItemScale));
    return QRect(Card.right() - gap - side + 1, Card.bottom() - gap - side + 1, side, side);
}

// The button is placed in viewport coordinates, on the layout rectangle.
QRect TTessel::ExpandButtonRect(int32_t Index) const {
    const TTesselItem* item = Item(Index);
    if (!item || !Expandable(*item))
        return QRect();
    return ButtonRectIn(ItemRect(Index));
}

// The height animation starts from the card's currently shown height, so toggling in mid-animation
// carries on from where the card is. An expansion that would not grow the card does nothing. The
// relayout makes the cards below glide.
void TTessel::ToggleExpanded(TTesselItem* Item) {
    if (!Item || Item->TextMultiLineItems.empty() || Item->Deleting())
        return;
    TTesselItemTextMultiLine& text = *Item->TextMultiLineItems.front();
    const int64_t now = Now();
    int32_t target;
    if (text.Expanded) {
        target = Item->HeightOriginal;
        text.Expanded = false;
        Item->ExpandedIndex = -1;
        Item->AnimState = TTesselAnimState::asCollapsing;
    } else {
        target = ExpandedHeight(*Item, text);
        if (target <= Item->Height)
            return;
        Item->HeightExpanded = target;
        text.Expanded = true;
        Item->ExpandedIndex = 0;
        Item->AnimState = TTesselAnimState::asExpanding;
    }
    Item->HeightPrevious = Item->Height;
    Item->HeightFrom = DisplayedRect(*Item, now).height();
    Item->HeightStart = now;
    Item->Height = target;
    StartAnimation(now + ExpandDuration);
    Relayout(true);
}

// ---- drawing

QRect TTessel::TextRect(const TTesselItem& Item, const TTesselItemData& Part,
                        const QRect& Card) const {
    (void)Item;
    const int32_t columnLeft = Part.ColumnIndex == 0 ? 0 : FGeometry.Column1Left;
    const int32_t x =
        Card.left() + columnLeft + int32_t(std::trunc(Part.Position.x() * FItemScale));
    const int32_t y = Card.top() + int32_t(std::trunc(Part.Position.y() * FItemScale));
    int32_t right = Card.left() + FGeometry.CardWidth;
    const auto* text = dynamic_cast<const TTesselItemText*>(&Part);
    const bool spans = text && (text->Align == TTesselTextAlign::taSpanToRight ||
                                text->Align == TTesselTextAlign::taSpanToRightCenter);
    if (Part.ColumnIndex == 0 && !spans)
        right = Card.left() + FGeometry.Column1Left;
    int32_t height = 0;
    const int32_t pad = 2 * int32_t(std::trunc(Part.PaddingY * FItemScale));
    if (text)
        height = TextLineHeight(text->Font) + pad;
    else if (const auto* lines = dynamic_cast<const TTesselItemTextMultiLine*>(&Part))
        height = int32_t(std::ceil(std::max<qsizetype>(lines->Text.size() - 1, 0) *
                                   lines->RowIncrement)) +
                 TextLineHeight(lines->Font) + pad;
    return QRect(x, y, std::max(right - x, 1), height);
}

// The text is shortened with an ellipsis on the chosen side to fit the room inside the padding.
// The layer is sized in device pixels for the viewport's pixel ratio so it stays sharp.
QImage TTessel::RenderText(const TTesselItemText& Text, int32_t Width) const {
    const QFont font = MakeFont(Text.Font);
    const QFontMetrics metrics(font);
    const int32_t padX = int32_t(std::trunc(Text.PaddingX * FItemScale));
    const int32_t padY = int32_t(std::trunc(Text.PaddingY * FItemScale));
    const int32_t room = std::max(Width - 2 * padX, 1);
    const QString shown = metrics.elidedText(
        Text.Text, Text.Truncate == TTesselTruncate::ttLeft ? Qt::ElideLeft : Qt::ElideRight, room);
    // Only as wide as the text needs, unless it is aligned inside the full width.
    const Qt::Alignment align = TextAlignment(Text.Align);
    const int32_t width = align == Qt::AlignLeft
                              ? std::min(Width, metrics.horizontalAdvance(shown) + 2 * padX + 2)
                              : Width;
    const qreal ratio = viewport()->devicePixelRatioF();
    QImage layer(QSize(std::max(width, 1), metrics.height() + 2 * padY) * ratio,
                 QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    layer.fill(Qt::transparent);
    QPainter p(&layer);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QRect(padX, padY, std::max(width - 2 * padX, 1), metrics.height()),
               int(align | Qt::AlignVCenter), shown);
    return layer;
}

// Each line is shortened on its own; the layer is as wide as the widest shortened line, capped at
// the given width.
QImage TTessel::RenderLines(const TTesselItemTextMultiLine& Text, int32_t Width) const {
    const QFont font = MakeFont(Text.Font);
    const QFontMetrics metrics(font);
    const int32_t padX = int32_t(std::trunc(Text.PaddingX * FItemScale));
    const int32_t padY = int32_t(std::trunc(Text.PaddingY * FItemScale));
    const int32_t room = std::max(Width - 2 * padX, 1);
    int32_t width = 1;
    QStringList shown;
    for (const QString& line : Text.Text) {
        shown << metrics.elidedText(line, Qt::ElideRight, room);
        width = std::max(width, metrics.horizontalAdvance(shown.back()) + 2 * padX + 2);
    }
    width = std::min(width, Width);
    const int32_t height =
        int32_t(std::ceil(std::max<qsizetype>(shown.size() - 1, 0) * Text.RowIncrement)) +
        metrics.height() + 2 * padY;
    const qreal ratio = viewport()->devicePixelRatioF();
    QImage layer(QSize(width, height) * ratio, QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    layer.fill(Qt::transparent);
    QPainter p(&layer);
    p.setFont(font);
    p.setPen(Qt::black);
    for (qsizetype i = 0; i < shown.size(); ++i)
        p.drawText(QRectF(padX, padY + i * Text.RowIncrement, width - 2 * padX, metrics.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, shown[i]);
    return layer;
}

// The key packs the width from bit 33, the height from bit 1 and the selection flag in bit 0. A
// cached mark made at another pixel ratio is rebuilt. Source mode makes the frame replace the
// gradient, and the four corner pixels stay transparent.
const QImage& TTessel::MarkLayer(const QSize& Size, bool Selection) {
    const qreal ratio = viewport()->devicePixelRatioF();
    const quint64 key =
        (quint64(Size.width()) << 33) | (quint64(Size.height()) << 1) | (Selection ? 1u : 0u);
    auto found = FMarks.find(key);
    if (found != FMarks.end() && found->devicePixelRatio() == ratio)
        return *found;
    // Cards come in a few heights; a handful of marks covers the cards in view.
    if (FMarks.size() >= 12)
        FMarks.clear();
    QImage layer(Size * ratio, QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    layer.fill(Qt::transparent);
    {
        QPainter p(&layer);
        const int32_t w = Size.width(), h = Size.height();
        QLinearGradient gradient(0, 0, 0, h);
        gradient.setColorAt(0, QColor::fromRgba(MarkTop));
        gradient.setColorAt(1, QColor::fromRgba(MarkBottom));
        p.fillRect(QRect(1, 0, std::max(w - 2, 0), h), gradient);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        const QColor frame = QColor::fromRgba(MarkFrame);
        p.fillRect(QRect(1, 0, std::max(w - 2, 0), 1), frame);
        p.fillRect(QRect(1, h - 1, std::max(w - 2, 0), 1), frame);
        p.fillRect(QRect(0, 1, 1, std::max(h - 2, 0)), frame);
        p.fillRect(QRect(w - 1, 1, 1, std::max(h - 2, 0)), frame);
    }
    return *FMarks.insert(key, layer);
}

// A deleting card fades out and is skipped once fully faded. The hot and selection marks are drawn
// under the contents, clipped to the card.
void TTessel::DrawItem(QPainter& Painter, TTesselItem& Item, const QRect& Card, int64_t Now) {
    double opacity = 1.0;
    if (Item.Deleting())
        opacity = 1.0 - Progress(Now - Item.DeleteStart, DeleteDuration);
    if (opacity <= 0.0)
        return;
    Painter.save();
    Painter.setClipRect(Card, Qt::IntersectClip);
    if (FHot == &Item) {
        Painter.setOpacity(opacity * HotTrackAlpha / 255.0);
        Painter.drawImage(Card.topLeft(), MarkLayer(Card.size(), false));
    }
    if (Item.Selected) {
        Painter.setOpacity(opacity * SelectionAlpha / 255.0);
        Painter.drawImage(Card.topLeft(), MarkLayer(Card.size(), true));
    }
    Painter.setOpacity(opacity);

    for (auto& picture : Item.PictureItems) {
        // A thumbnail dropped to save memory is asked for once, when its card is next drawn.
        if (picture->Bitmap.isNull()) {
            if (Item.ThumbnailDropped && !Item.ThumbnailRequested) {
                Item.ThumbnailRequested = true;
                ThumbnailNeeded(Item);
            }
            continue;
        }
        const QSize size = picture->LogicalSize.isValid()
                               ? picture->LogicalSize
                               : picture->Bitmap.deviceIndependentSize().toSize();
        const int32_t columnLeft = picture->ColumnIndex == 0 ? 0 : FGeometry.Column1Left;
        const int32_t columnWidth = picture->ColumnIndex == 0
                                        ? FGeometry.Column1Left
                                        : FGeometry.CardWidth - FGeometry.Column1Left;
        int32_t x =
            Card.left() + columnLeft + int32_t(std::trunc(picture->Position.x() * FItemScale));
        // Pictures other than custom ones are centred in their column; vertically they are centred
        // in the original card height.
        if (picture->Align != TTesselPictureAlign::paCustom)
            x = Card.left() + columnLeft + (columnWidth - size.width()) / 2;
        const int32_t y = Card.top() + int32_t(std::trunc(picture->Position.y() * FItemScale)) +
                          (Item.HeightOriginal - size.height()) / 2;
        QRectF target(x, y, size.width(), size.height());
        // A zooming picture grows from its centre, from at least 1% of its size.
        if (picture->Appear == TTesselAppear::Zoom) {
            const double p = Progress(Now - picture->AnimStart, picture->AppearDuration);
            if (p < 1.0) {
                const double e = std::max(EaseOut(p), 0.01);
                const QPointF centre = target.center();
                target.setSize(target.size() * e);
                target.moveCenter(centre);
            }
        }
        Painter.drawImage(target, picture->Bitmap);
    }

    // A layer is rebuilt when it is missing, when the width has changed or when the pixel ratio
    // has changed, and the byte count follows.
    for (auto& text : Item.TextItems) {
        const QRect r = TextRect(Item, *text, Card);
        if (text->Layer.isNull() || text->LayerAvailable != r.width() ||
            text->Layer.devicePixelRatio() != viewport()->devicePixelRatioF()) {
            FLayerBytes -= ImageBytes(text->Layer);
            text->Layer = RenderText(*text, r.width());
            text->LayerAvailable = r.width();
            FLayerBytes += ImageBytes(text->Layer);
        }
        int32_t dx = 0;
        if (text->Appear == TTesselAppear::SlideIn) {
            const double p = Progress(Now - text->AnimStart, text->AppearDuration);
            dx = int32_t(std::lround(text->AppearDistance * FItemScale * (1.0 - EaseOut(p))));
        }
        Painter.drawImage(r.topLeft() + QPoint(dx, 0), text->Layer);
    }

    for (size_t k = 0; k < Item.TextMultiLineItems.size(); ++k) {
        TTesselItemTextMultiLine& lines = *Item.TextMultiLineItems[k];
        const QRect r = TextRect(Item, lines, Card);
        // Room on the right for the expand control.
        const int32_t available = r.width() - int32_t(std::trunc(20 * FItemScale));
        if (lines.Layer.isNull() || lines.LayerAvailable != available ||
            lines.Layer.devicePixelRatio() != viewport()->devicePixelRatioF()) {
            FLayerBytes -= ImageBytes(lines.Layer);
            lines.Layer = RenderLines(lines, available);
            lines.LayerAvailable = available;
            lines.ActualLineCount = int32_t(lines.Text.size());
            FLayerBytes += ImageBytes(lines.Layer);
        }
        // Only the lines that fit the card's current height are drawn, so a card growing or
        // shrinking reveals or hides lines. The source rectangle is given in device pixels.
        const int32_t visible = VisibleLines(Item, lines, Card.height());
        if (visible <= 0)
            continue;
        const int32_t padY = int32_t(std::trunc(lines.PaddingY * FItemScale));
        const int32_t shownHeight =
            std::min(int32_t(lines.Layer.deviceIndependentSize().height()),
                     padY + int32_t(std::ceil((visible - 1) * lines.RowIncrement)) +
                         TextLineHeight(lines.Font) + padY);
        int32_t dx = 0;
        if (lines.Appear == TTesselAppear::SlideIn) {
            const double p = Progress(Now - lines.AnimStart, lines.AppearDuration);
            dx = int32_t(std::lround(lines.AppearDistance * FItemScale * (1.0 - EaseOut(p))));
        }
        const qreal ratio = lines.Layer.devicePixelRatio();
        Painter.drawImage(QRectF(r.left() + dx, r.top(),
                                 lines.Layer.deviceIndependentSize().width(), shownHeight),
                          lines.Layer, QRectF(0, 0, lines.Layer.width(), shownHeight * ratio));
    }

    // The chevron points up on an expanded card and down on a collapsed one.
    if (Expandable(Item)) {
        const QRect b = ButtonRectIn(Card);
        const bool expanded = Item.TextMultiLineItems.front()->Expanded;
        Painter.setRenderHint(QPainter::Antialiasing);
        Painter.setPen(QPen(QColor(0x44, 0x44, 0xCC), std::max(1.5, 1.5 * FItemScale)));
        const QPointF c = QRectF(b).center();
        const double d = b.width() / 4.0;
        QPolygonF chevron;
        if (expanded)
            chevron << QPointF(c.x() - d, c.y() + d / 2) << QPointF(c.x(), c.y() - d / 2)
                    << QPointF(c.x() + d, c.y() + d / 2);
        else
            chevron << QPointF(c.x() - d, c.y() - d / 2) << QPointF(c.x(), c.y() + d / 2)
                    << QPointF(c.x() + d, c.y() - d / 2);
        Painter.drawPolyline(chevron);
        Painter.setPen(QPen(QColor(0x44, 0x44, 0xCC, 0x80), 1));
        Painter.drawRoundedRect(QRectF(b).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    }
    Painter.restore();
}

// The background is filled first, which is why the viewport can be opaque. While nothing moves,
// cards are culled by their layout rectangles; while anything moves, each card's animated
// rectangle is tested.
void TTessel::paintEvent(QPaintEvent* Event) {
    QPainter painter(viewport());
    painter.fillRect(Event->rect(), Qt::white);
    const int64_t now = Now();
    const QPoint offset(LeftPosition(), TopPosition());
    const QRect view = Event->rect().translated(offset);
    // While nothing glides or grows every card is where the layout put it, and the layout's
    // rectangles are looked through without visiting the cards themselves.
    const bool moving = now <= FAnimatingUntil;
    for (size_t i = 0; i < FItems.size(); ++i) {
        if (!moving && !FRects[i].intersects(view))
            continue;
        TTesselItem& item = *FItems[i];
        const QRect card = moving ? DisplayedRect(item, now) : FRects[i];
        if (card.intersects(view))
            DrawItem(painter, item, card.translated(-offset), now);
    }
}

// ---- memory

void TTessel::TrimMemory() {
    if (FThumbnailBytes <= FThumbnailBudget && FLayerBytes <= LayerBudget)
        return;
    const int64_t now = Now();
    const QRect view(QPoint(LeftPosition(), TopPosition()), viewport()->size());
    if (now - FLastTrim < 200 && view == FLastTrimView)
        return;
    FLastTrim = now;
    FLastTrimView = view;
    // Cards within two pages of the view keep everything.
    const QRect keep =
        view.adjusted(-view.width(), -2 * view.height(), view.width(), 2 * view.height());
    const auto distance = [&](const QRect& R) {
        if (R.bottom() < keep.top())
            return int64_t(keep.top() - R.bottom());
        if (R.top() > keep.bottom())
            return int64_t(R.top() - keep.bottom());
        return int64_t(0);
    };
    if (FLayerBytes > LayerBudget)
        for (size_t i = 0; i < FItems.size(); ++i) {
            if (distance(FRects[i]) == 0)
                continue;
            for (auto& t : FItems[i]->TextItems) {
                FLayerBytes -= ImageBytes(t->Layer);
                t->Layer = QImage();
            }
            for (auto& t : FItems[i]->TextMultiLineItems) {
                FLayerBytes -= ImageBytes(t->Layer);
                t->Layer = QImage();
            }
        }
    if (FThumbnailBytes > FThumbnailBudget) {
        std::vector<std::pair<int64_t, TTesselItem*>> far;
        for (size_t i = 0; i < FItems.size(); ++i) {
            const int64_t d = distance(FRects[i]);
            if (d > 0 && !FItems[i]->PictureItems.empty() &&
                !FItems[i]->PictureItems.front()->Bitmap.isNull())
                far.emplace_back(d, FItems[i].get());
        }
        std::sort(far.begin(), far.end(),
                  [](const auto& A, const auto& B) { return A.first > B.first; });
        // A little below the budget, so the next few thumbnails coming back do not start
        // another pass over every card at once.
        const int64_t target = FThumbnailBudget - FThumbnailBudget / 8;
        for (auto& [d, item] : far) {
            if (FThumbnailBytes <= target)
                break;
            for (auto& p : item->PictureItems) {
                FThumbnailBytes -= ImageBytes(p->Bitmap);
                p->Bitmap = QImage();
            }
            item->ThumbnailDropped = true;
            item->ThumbnailRequested = false;
        }
    }
}
