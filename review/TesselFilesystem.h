#pragma once
// The results list's layer for entries that stand for files: renaming a card's file in place,
// with refusals and failures shown to the user, and the file menu on the right button.

#include "review/Tessel.h"

class TPrompts;

class TTesselFilesystem : public TTessel {
    Q_OBJECT
public:
    explicit TTesselFilesystem(TPrompts& Prompts, QWidget* Parent = nullptr);

    // Gives an entry's file a new name in its folder; on failure the user is told why and the
    // entry stays as it was. True when renamed.
    bool RenameItem(TTesselItem& Item, const QString& NewName);

protected:
    bool CanRename(const TTesselItem& Item) const override;
    bool ApplyEdit(TTesselItem& Item, const QString& Text) override;
    void ShowItemContextMenu(TTesselItem& Item, const QPoint& GlobalPos) override;
    // The entry now stands for another path.
    virtual void ItemFileNameChanged(TTesselItem& Item, const QString& OldFileName);
    TPrompts& Prompts() const { return FPrompts; }

private:
    void FollowRename(TTesselItem& Item, const QString& NewFileName);

    TPrompts& FPrompts;
};
