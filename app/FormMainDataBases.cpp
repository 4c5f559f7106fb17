// The picture database list of the main window and the commands on the current picture
// database. The rows live in the database commands; the list view shows them and hands the
// user's check boxes, selection and renames back.

#include "app/FormMain.h"

#include <QApplication>
#include <QMenu>
#include <QSignalBlocker>
#include <QTreeWidget>

void TFormMain::RunDataBaseCommand(const std::function<void()>& Command) {
    if (Busy()) {
        // A rename finished after a search began shows the name the database still has.
        UpdateDataBaseListView();
        return;
    }
    ++FDataBaseCommandDepth;
    UpdateCommandStates();
    Guarded(Command);
    --FDataBaseCommandDepth;
    UpdateDataBaseListView();
    UpdateCommandStates();
}

void TFormMain::UpdateDataBaseListView() {
    const QSignalBlocker block(ListViewDataBases);
    const auto& rows = FDataBases->Rows;
    while (ListViewDataBases->topLevelItemCount() > int(rows.size()))
        delete ListViewDataBases->takeTopLevelItem(ListViewDataBases->topLevelItemCount() - 1);
    for (size_t i = 0; i < rows.size(); ++i) {
        QTreeWidgetItem* item = ListViewDataBases->topLevelItem(int(i));
        if (!item) {
            item = new QTreeWidgetItem(ListViewDataBases);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable |
                           Qt::ItemIsEditable);
            item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        }
        const TDataBaseListEntry& row = *rows[i];
        item->setText(0, row.Caption());
        item->setText(1, row.PicturesText());
        item->setText(2, row.DimensionsText());
        item->setText(3, row.FolderText());
        item->setToolTip(3, row.DataBase->FileName);
        item->setCheckState(0, row.Checked ? Qt::Checked : Qt::Unchecked);
        item->setSelected(int(i) == FDataBases->SelectedRow);
    }
}

void TFormMain::ListViewDataBasesItemChanged(QTreeWidgetItem* Item, int Column) {
    if (Column != 0)
        return;
    const int row = ListViewDataBases->indexOfTopLevelItem(Item);
    if (row < 0 || size_t(row) >= FDataBases->Rows.size())
        return;
    TDataBaseListEntry& entry = *FDataBases->Rows[size_t(row)];
    entry.Checked = Item->checkState(0) == Qt::Checked;
    // A finished rename: the name is written into the database's file.
    if (Item->text(0) != entry.Caption()) {
        const QString name = Item->text(0);
        RunDataBaseCommand([this, row, name] { FDataBases->ListViewDataBasesEdited(row, name); });
    }
}

void TFormMain::ListViewDataBasesSelectionChanged() {
    const QList<QTreeWidgetItem*> selected = ListViewDataBases->selectedItems();
    FDataBases->SelectedRow =
        selected.isEmpty() ? -1 : ListViewDataBases->indexOfTopLevelItem(selected.first());
}

void TFormMain::ListViewDataBasesContextMenu(const QPoint& Pos) {
    const bool onRow = FDataBases->SelectedRow >= 0;
    const bool busy = Busy();
    DeleteDatabase1->setEnabled(onRow && !busy);
    RescanDatabasesFolder1->setEnabled(onRow && !busy);
    PopupMenuDataBases->exec(ListViewDataBases->viewport()->mapToGlobal(Pos));
    UpdateCommandStates();
}

void TFormMain::AddDatabaseFile1Click() {
    RunDataBaseCommand([this] { FDataBases->AddDatabaseFile1Click(); });
}

void TFormMain::DeleteDatabase1Click() {
    RunDataBaseCommand([this] { FDataBases->DeleteDatabase1Click(); });
}

void TFormMain::RescanDatabasesFolder1Click() {
    if (Busy())
        return;
    ApplySettingsDialog();
    // A refresh is a stage with workers: Stop ends it, so it does not count as a database
    // command that blocks Stop.
    FRefreshing = true;
    UpdateCommandStates();
    QApplication::setOverrideCursor(Qt::BusyCursor);
    Guarded([this] { FDataBases->RescanDatabasesFolder1Click(); });
    QApplication::restoreOverrideCursor();
    FRefreshing = false;
    UpdateDataBaseListView();
    UpdateCommandStates();
}

void TFormMain::LoadDataBase1Click() {
    RunDataBaseCommand([this] { FDataBases->LoadDataBase1Click(); });
}

void TFormMain::SaveDataBase1Click() {
    RunDataBaseCommand([this] { FDataBases->SaveDataBase1Click(); });
}

void TFormMain::AppendDatabase1Click() {
    RunDataBaseCommand([this] { FDataBases->AppendDatabase1Click(); });
}

void TFormMain::ClearDatabase1Click() {
    RunDataBaseCommand([this] { FDataBases->ClearDatabase1Click(); });
}
