/*
 * Handles renaming of the files behind cards and carries file context menu outcomes back into the
 * list. The rename box (through ApplyEdit) and the menu both end in FollowRename, which updates
 * the file record and the card's first text, then calls ItemFileNameChanged with the old path so
 * subclasses can follow.
 */
#include "review/TesselFilesystem.h"

#include "review/FileContextMenu.h"
#include "review/Prompts.h"

#include <QFileInfo>

TTesselFilesystem::TTesselFilesystem(TPrompts& Prompts, QWidget* Parent)
    : TTessel(Parent), FPrompts(Prompts) {}

bool TTesselFilesystem::CanRename(const TTesselItem& Item) const {
    // Entries without a file record, or whose attributes lack SFGAO_CANRENAME, cannot be edited.
    return Item.Data && (Item.Data->SHAttributes & SFGAO_CANRENAME);
}

bool TTesselFilesystem::ApplyEdit(TTesselItem& Item, const QString& Text) {
    return RenameItem(Item, Text);
}

bool TTesselFilesystem::RenameItem(TTesselItem& Item, const QString& NewName) {
    if (!Item.Data)
        return false;
    QString renamed, error;
    // On failure the error goes to the user and the record and card text stay as they were.
    if (!RenamePictureFile(Item.Data->FileName, NewName, renamed, &error)) {
        FPrompts.MessageBox(error, TMessageKind::Error, mbOK);
        return false;
    }
    FollowRename(Item, renamed);
    return true;
}

void TTesselFilesystem::FollowRename(TTesselItem& Item, const QString& NewFileName) {
    const QString old = Item.Data->FileName;
    // An unchanged path causes no text update and no ItemFileNameChanged call.
    if (old == NewFileName)
        return;
    Item.Data->FileName = NewFileName;
    Item.Data->ItemName = QFileInfo(NewFileName).fileName();
    RenameItemText(Item, Item.Data->ItemName);
    ItemFileNameChanged(Item, old);
}

void TTesselFilesystem::ItemFileNameChanged(TTesselItem&, const QString&) {}

void TTesselFilesystem::ShowItemContextMenu(TTesselItem& Item, const QPoint& GlobalPos) {
    if (!Item.Data)
        return;
    const TTesselItem* address = &Item;
    const QUuid guid = Item.GUID;
    const TFileMenuOutcome outcome =
        ShowFileContextMenu(this, Item.Data->FileName, GlobalPos, FPrompts);
    // The menu ran its own event loop; the entry may have gone meanwhile.
    TTesselItem* entry = LiveItem(address, guid);
    if (!entry)
        return;
    // Outcomes other than Renamed and Trashed leave the entry untouched.
    if (outcome.Kind == TFileMenuOutcome::Renamed)
        FollowRename(*entry, outcome.NewFileName);
    else if (outcome.Kind == TFileMenuOutcome::Trashed)
        DeleteItem(entry->Index);
}
