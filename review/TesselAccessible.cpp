/*
 * Exposes the card list to screen readers: a factory installed once gives each TTessel a list
 * interface, and that interface makes one interface per card on demand. Each card interface is
 * registered with Qt, which owns it, and its id is stored on the card so later requests reuse it.
 * A card interface holds the list through a QPointer plus the card's address and GUID, and checks
 * all three before it touches the card. The notify functions raise events only while an assistive
 * client is active, and a card's interface is deleted through ReleaseTesselItemAccessible when the
 * card goes.
 */
#include "review/TesselAccessible.h"

#include "review/Tessel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFileInfo>
#include <QPointer>
#include <QWindow>

class TTesselItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    // The GUID is copied at creation, so a later entry at the same address can be told apart.
    TTesselItemAccessible(TTessel* List, TTesselItem& Item)
        : FList(List), FItem(&Item), FGUID(Item.GUID) {}

    bool isValid() const override {
        // The QPointer turns null once the list widget is destroyed, FLive tells whether the
        // address still names an entry, and the GUID check rejects a different entry that now
        // occupies the same freed address.
        return FList && FList->FLive.contains(FItem) && FItem->GUID == FGUID;
    }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return FList ? FList->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        return FList ? QAccessible::queryAccessibleInterface(FList.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text Kind) const override {
        if (!isValid())
            return QString();
        // Entries without a file record have no path, so the Name falls back to the first text
        // part and the Description is empty.
        const QString path = FItem->Data ? FItem->Data->FileName : QString();
        switch (Kind) {
        case QAccessible::Name:
            // For example, a path ending in "a.jpg" yields the name "a.jpg".
            if (!path.isEmpty())
                return QFileInfo(path).fileName();
            return FItem->TextItems.empty() ? QString() : FItem->TextItems.front()->Text;
        case QAccessible::Description:
            return path;
        default:
            return QString();
        }
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid())
            return QRect();
        // ItemRect is in viewport coordinates; Qt expects screen coordinates, so the top-left
        // corner is mapped to global coordinates and the size is kept.
        const QRect r = FList->ItemRect(FItem->Index);
        return QRect(FList->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.selectable = true;
        s.multiSelectable = true;
        s.focusable = true;
        s.selected = FItem->Selected;
        // A card counts as focused only while it is the current entry and the list itself has
        // keyboard focus.
        s.focused = FList->Selected() == FItem && FList->hasFocus();
        const QRect r = FList->ItemRect(FItem->Index);
        // An index out of range gives an empty rect, which intersects nothing, so such a card
        // reads as offscreen.
        s.offscreen = !r.intersects(FList->viewport()->rect());
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType Type) override {
        if (Type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }

    QStringList actionNames() const override {
        return {pressAction(), toggleAction(), setFocusAction()};
    }
    void doAction(const QString& Name) override {
        if (!isValid())
            return;
        // Press and set-focus both behave like a click: only this card stays selected, it becomes
        // current and it is scrolled into view.
        if (Name == pressAction() || Name == setFocusAction()) {
            FList->SelectOnly(FItem);
        } else if (Name == toggleAction()) {
            // Toggle flips this card alone and leaves the rest of the selection as it is.
            FList->SetItemSelected(FItem, !FItem->Selected);
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<TTessel> FList;
    TTesselItem* FItem;
    QUuid FGUID;
};

namespace {

QAccessibleInterface* ItemInterface(TTessel* List, TTesselItem& Item) {
    // An id whose interface Qt no longer holds makes the lookup fail, and a fresh interface
    // replaces it.
    if (Item.AccessibleId)
        if (QAccessibleInterface* known = QAccessible::accessibleInterface(Item.AccessibleId))
            return known;
    auto* iface = new TTesselItemAccessible(List, Item);
    // Qt takes ownership; the id stays on the card until ReleaseTesselItemAccessible deletes the
    // interface.
    Item.AccessibleId = QAccessible::registerAccessibleInterface(iface);
    return iface;
}

} // namespace

class TTesselAccessible : public QAccessibleWidget {
public:
    explicit TTesselAccessible(TTessel* List) : QAccessibleWidget(List, QAccessible::List) {}
    TTessel* List() const { return static_cast<TTessel*>(widget()); }

    // Children are the entries in display order, so child i is Item(i).
    int childCount() const override { return List()->ItemCount(); }
    QAccessibleInterface* child(int Index) const override {
        TTesselItem* item = List()->Item(Index);
        return item ? ItemInterface(List(), *item) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* Child) const override {
        const auto* item = dynamic_cast<const TTesselItemAccessible*>(Child);
        // Foreign or stale interfaces are rejected before any search.
        if (!item || !item->isValid())
            return -1;
        // A linear scan compares the registered interface of each card with Child, so the cost
        // grows with the number of entries.
        for (int32_t i = 0; i < List()->ItemCount(); ++i)
            if (List()->Item(i)->AccessibleId &&
                QAccessible::accessibleInterface(List()->Item(i)->AccessibleId) == Child)
                return i;
        return -1;
    }
    QAccessibleInterface* childAt(int X, int Y) const override {
        // Hit testing works in viewport coordinates, so the screen point is mapped first.
        TTesselItem* item = List()->ItemAt(List()->viewport()->mapFromGlobal(QPoint(X, Y)));
        return item ? ItemInterface(List(), *item) : nullptr;
    }
    QAccessibleInterface* focusChild() const override {
        TTesselItem* current = List()->Selected();
        return current && List()->hasFocus() ? ItemInterface(List(), *current) : nullptr;
    }
};

namespace {
QAccessibleInterface* TesselFactory(const QString&, QObject* Object) {
    // qobject_cast also matches subclasses such as TTesselFilesystem; the class name argument is
    // ignored.
    if (auto* list = qobject_cast<TTessel*>(Object))
        return new TTesselAccessible(list);
    return nullptr;
}

void Send(TTessel* List, TTesselItem& Item, QAccessible::Event Kind) {
    // Returning early also avoids creating and registering a card interface when no client would
    // receive the event.
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent event(ItemInterface(List, Item), Kind);
    QAccessible::updateAccessibility(&event);
}
} // namespace

void InstallTesselAccessibility() {
    static bool installed = false;
    // The static flag keeps the factory from being installed twice.
    if (!installed) {
        QAccessible::installFactory(TesselFactory);
        installed = true;
    }
}

void NotifyTesselChanged(TTessel* List) {
    if (!QAccessible::isActive())
        return;
    // ObjectReorder on the list tells clients to refetch its children after entries are added,
    // removed or moved.
    QAccessibleEvent event(List, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&event);
}

void NotifyTesselSelection(TTessel* List, TTesselItem& Item) {
    if (!QAccessible::isActive())
        return;
    QAccessible::State changed;
    // Only the selected flag is marked as changed; clients read the new value from state().
    changed.selected = true;
    QAccessibleStateChangeEvent event(ItemInterface(List, Item), changed);
    QAccessible::updateAccessibility(&event);
}

void NotifyTesselFocus(TTessel* List, TTesselItem& Item) {
    Send(List, Item, QAccessible::Focus);
}

void NotifyTesselNameChanged(TTessel* List, TTesselItem& Item) {
    Send(List, Item, QAccessible::NameChanged);
}

void ReleaseTesselItemAccessible(TTesselItem& Item) {
    if (Item.AccessibleId) {
        QAccessible::deleteAccessibleInterface(Item.AccessibleId);
        // The id is reset so that a later request registers a fresh interface instead of looking
        // up a deleted one.
        Item.AccessibleId = 0;
    }
}
