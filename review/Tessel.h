#pragma once
// The custom-painted, animated card list under the results list: entries taken in from a
// locked queue one per tick, laid out as cards in columns, selected by mouse and keys, renamed
// in place and removed with a fade. Each text, picture and mark is drawn once into a layer and
// then only placed, faded or slid. Animations follow a clock that tests replace.

#include "review/TesselItems.h"
#include "review/TesselLayout.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QImage>
#include <QSet>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QLineEdit;

class TTessel : public QAbstractScrollArea {
    Q_OBJECT
public:
    // Milliseconds of a steady clock.
    using TClock = std::function<int64_t()>;
    enum TItemParseMode { sipmOne, sipmAll };

    explicit TTessel(QWidget* Parent = nullptr);
    ~TTessel() override;

    // Scales set once at start-up: ItemScale multiplies every size of the look, FontScale the
    // point sizes of texts taken in afterwards (points are drawn at 96 list pixels per inch).
    void SetItemScale(double Scale);
    double ItemScale() const { return FItemScale; }
    void SetFontScale(double Scale);
    double FontScale() const { return FFontScale; }
    const TTesselGeometry& Geometry() const { return FGeometry; }

    void SetClock(TClock Clock);
    int64_t Now() const;

    TTesselThreadMessageQueue& InQueue() { return FInQueue; }
    bool PauseAddingNewItems = false;
    TItemParseMode ItemParseMode = sipmOne;
    int32_t CurrentListingID = 1;

    // Entries taken in, in display order; an entry's Index is its position.
    int32_t ItemCount() const { return int32_t(FItems.size()); }
    TTesselItem* Item(int32_t Index) const;

    // The window's tick: take in queued objects, then advance animations and repaint.
    void ParseInQueue();
    void UpdateDisplay(bool Force);
    // Empties the list; with Animate the cards fade out first.
    void Clear(bool Animate);

    // The current entry (nullptr for none) and the selection.
    TTesselItem* Selected() const { return FSelected; }
    void SetItemSelected(TTesselItem* Item, bool Value);
    // Makes an entry the current one; clears the selection first unless that is held off.
    void SetSelected(TTesselItem* Item);
    void ClearSelection();
    int32_t SelCount() const;
    void SelectAll();
    // Clears the selection, then selects the entry, makes it current and scrolls it into view.
    void SelectOnly(TTesselItem* Item);
    // Starts removing the selected entries (their files stay).
    virtual void DeleteSelected();
    // Starts removing one entry; indices out of range are ignored.
    void DeleteItem(int32_t Index);

    // A card's place in the viewport (where it is heading while it glides), empty out of range.
    QRect ItemRect(int32_t Index) const;
    TTesselItem* ItemAt(const QPoint& ViewportPos) const;
    // The entry at this address if it is still in the list and still has this GUID.
    TTesselItem* LiveItem(const TTesselItem* Item, const QUuid& GUID) const;
    int32_t MultiColumnCount() const { return FColumnCount; }
    int32_t TopPosition() const;
    int32_t LeftPosition() const;
    void ScrollIntoView(const TTesselItem* Item);
    // The expand/collapse control of an entry's EXIF text, in viewport coordinates; empty when
    // every line fits.
    QRect ExpandButtonRect(int32_t Index) const;
    void ToggleExpanded(TTesselItem* Item);

    // Opens the rename box over an entry's first text.
    virtual void DoRename(TTesselItem* Item);
    QLineEdit* RenameEditor() const { return FEditor; }
    TTesselItem* HotItem() const { return FHot; }

    // Memory of decoded thumbnails the list keeps beyond the ones near the view, in bytes.
    void SetThumbnailBudget(int64_t Bytes) { FThumbnailBudget = Bytes; }
    int64_t ThumbnailBytes() const { return FThumbnailBytes; }
    int64_t LayerBytes() const { return FLayerBytes; }

protected:
    // Raised after every change of an entry's selection.
    virtual void ItemSelectChanged(TTesselItem& Item, bool Selected);
    virtual void ItemTakenIn(TTesselItem& Item);
    // An entry object is about to be freed, whether it was taken in or not.
    virtual void ItemFreed(TTesselItem& Item);
    virtual bool CanRename(const TTesselItem& Item) const;
    // Applies a typed name; true when the entry now carries it.
    virtual bool ApplyEdit(TTesselItem& Item, const QString& Text);
    virtual void ShowItemContextMenu(TTesselItem& Item, const QPoint& GlobalPos);
    // A card whose thumbnail was dropped is near the view again.
    virtual void ThumbnailNeeded(TTesselItem& Item);
    // Frees an object the list does not attach.
    void Discard(std::unique_ptr<TTesselItemCustom> Obj);
    // Takes in pictures decoded again; they bypass the one-per-tick queue.
    void AttachReloadedPicture(std::unique_ptr<TTesselItemPicture> Picture);
    // The live entry a part names, or nullptr.
    TTesselItem* FindParent(const TTesselItemData& Part) const;
    void RenameItemText(TTesselItem& Item, const QString& Name);

    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void scrollContentsBy(int Dx, int Dy) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;
    void leaveEvent(QEvent* Event) override;
    void contextMenuEvent(QContextMenuEvent* Event) override;
    void wheelEvent(QWheelEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    bool viewportEvent(QEvent* Event) override;

private:
    void TakeIn(std::unique_ptr<TTesselItemCustom> Obj);
    void TakeInEntry(std::unique_ptr<TTesselItem> Entry);
    void AttachPart(TTesselItem& Entry, std::unique_ptr<TTesselItemData> Part);
    void ScalePart(TTesselItemData& Part) const;
    void StartAnimation(int64_t End);
    void Relayout(bool Glide);
    // Places every card; those shown elsewhere (Shown, by index, when given) glide.
    void ApplyLayout(const std::vector<QPoint>& Shown, int64_t Now);
    void UpdateScrollBars();
    void FinishDeletes(int64_t Now);
    void FreeItem(std::unique_ptr<TTesselItem> Item);
    void StartDelete(TTesselItem& Item, int64_t Now);
    void CloseEditor();
    void FinishEdit(bool Apply);
    void MoveSelection(TTesselDirection To);
    void PageSelection(bool Down);
    void TypeToFind(const QString& Text);
    void UpdateHot(TTesselItem* Item);
    void TrimMemory();

    // A card's rectangle in content coordinates as drawn at a time (gliding, growing).
    QRect DisplayedRect(const TTesselItem& Item, int64_t Now) const;
    QRect TextRect(const TTesselItem& Item, const TTesselItemData& Part, const QRect& Card) const;
    void DrawItem(QPainter& Painter, TTesselItem& Item, const QRect& Card, int64_t Now);
    const QImage& MarkLayer(const QSize& Size, bool Selection);
    bool Expandable(const TTesselItem& Item) const;
    QRect ButtonRectIn(const QRect& Card) const;
    int32_t VisibleLines(const TTesselItem& Item, const TTesselItemTextMultiLine& Text,
                         int32_t CardHeight) const;
    int32_t ExpandedHeight(const TTesselItem& Item, const TTesselItemTextMultiLine& Text) const;
    QImage RenderText(const TTesselItemText& Text, int32_t Width) const;
    QImage RenderLines(const TTesselItemTextMultiLine& Text, int32_t Width) const;
    int32_t TextLineHeight(const TTesselFont& Font) const;

    std::vector<std::unique_ptr<TTesselItem>> FItems;
    std::vector<QRect> FRects; // target rectangles in content coordinates, by index
    QSet<const TTesselItem*> FLive;
    TTesselThreadMessageQueue FInQueue;
    TTesselItem* FSelected = nullptr;
    TTesselItem* FHot = nullptr;
    int32_t FNoClearSelection = 0;
    int32_t FColumnCount = 1;
    double FItemScale = 1.0;
    double FFontScale = 1.0;
    TTesselGeometry FGeometry;
    TClock FClock;
    int64_t FAnimatingUntil = 0;
    int32_t FDeleting = 0; // cards fading out
    bool FRepaint = false;
    int32_t FWheelRemainder = 0;

    QString FFindText;
    int64_t FFindLastKey = -1;

    QLineEdit* FEditor = nullptr;
    TTesselItem* FEditItem = nullptr;
    QUuid FEditGUID;

    QHash<quint64, QImage> FMarks;
    int64_t FThumbnailBudget = 192ll << 20;
    int64_t FThumbnailBytes = 0;
    int64_t FLayerBytes = 0;
    int64_t FLastTrim = 0;
    QRect FLastTrimView;

    friend class TTesselAccessible;
    friend class TTesselItemAccessible;
};
