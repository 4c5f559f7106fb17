#include "review/TesselPictures.h"

#include <QFileInfo>
#include <QItemSelectionModel>

TTesselPictures::TTesselPictures(TPrompts& Prompts, QWidget* Parent)
    : QListWidget(Parent), FPrompts(Prompts) {
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setAccessibleName(QStringLiteral("Similar pictures"));
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& Selected, const QItemSelection& Deselected) {
                if (!OnItemSelect)
                    return;
                for (const QModelIndex& i : Deselected.indexes())
                    OnItemSelect(i.row(), false);
                for (const QModelIndex& i : Selected.indexes())
                    OnItemSelect(i.row(), true);
            });
}

int32_t TTesselPictures::Count() const {
    return count();
}

TResultEntryData TTesselPictures::EntryData(int32_t Index) const {
    TResultEntryData data;
    if (Index >= 0 && Index < count())
        data.FileName = item(Index)->data(Qt::UserRole).toString();
    return data;
}

bool TTesselPictures::EntrySelected(int32_t Index) const {
    return Index >= 0 && Index < count() && item(Index)->isSelected();
}

void TTesselPictures::SetEntrySelected(int32_t Index, bool Selected) {
    if (Index >= 0 && Index < count())
        item(Index)->setSelected(Selected);
}

int32_t TTesselPictures::SelCount() const {
    return int32_t(selectedItems().size());
}

void TTesselPictures::ClearSelection() {
    clearSelection();
}

int32_t TTesselPictures::CurrentIndex() const {
    return currentRow();
}

void TTesselPictures::DeleteEntry(int32_t Index) {
    if (Index >= 0 && Index < count())
        delete takeItem(Index);
}

int32_t TTesselPictures::CountWithQueued() const {
    return count() + int32_t(FQueue.size());
}

bool TTesselPictures::ListedOrQueued(const QString& FileName) const {
    if (FQueue.contains(FileName))
        return true;
    for (int i = 0; i < count(); ++i)
        if (item(i)->data(Qt::UserRole).toString() == FileName)
            return true;
    return false;
}

bool TTesselPictures::AddItem(const QString& FileName) {
    if (!QFileInfo(FileName).isFile())
        return false;
    FQueue.append(FileName);
    return true;
}

void TTesselPictures::Clear(bool) {
    FQueue.clear();
    clear();
}

void TTesselPictures::ParseInQueue() {
    if (FQueue.isEmpty())
        return;
    const QString file = FQueue.takeFirst();
    auto* entry = new QListWidgetItem(QFileInfo(file).fileName(), this);
    entry->setData(Qt::UserRole, file);
    entry->setToolTip(file);
}

void TTesselPictures::UpdateDisplay(bool) {}
