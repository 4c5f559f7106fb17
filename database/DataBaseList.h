#pragma once
// The list of known picture databases: one row per database file, each owning the database read
// from it, with the check box that takes it into a search over the selected databases. The
// list survives between runs in "Picture database list.ini" in the configuration folder.

#include "database/PictureDataBase.h"
#include "search/SearchDatabases.h"

#include <memory>
#include <vector>

class TDataBaseListEntry : public TSearchDatabase {
public:
    explicit TDataBaseListEntry(std::unique_ptr<TPictureDataBase> DataBase, bool Checked)
        : DataBase(std::move(DataBase)), Checked(Checked) {}

    std::unique_ptr<TPictureDataBase> DataBase;
    bool Checked = false;

    // The row's texts: caption, "Pictures", "Dimensions", "Folder".
    QString Caption() const { return DataBase->DataBaseName; }
    QString PicturesText() const { return QString::number(DataBase->PictureObjects.size()); }
    QString DimensionsText() const {
        return QString::number(DataBase->Dimensions.Width) + QStringLiteral(" x ") +
               QString::number(DataBase->Dimensions.Height);
    }
    QString FolderText() const { return DataBase->RootFolder; }

    TLumoDimensions ProcessingDimensions() const override { return DataBase->Dimensions; }
    const TFileNames& FileNames() const override { return DataBase->FileNames; }
    const TPictureObjects& PictureObjects() const override { return DataBase->PictureObjects; }
};

// One line of the list file: a database file and its check box.
struct TDataBaseListFileEntry {
    QString FileName;
    bool Selected = false;
};

// Reads the list file: sections "0", "1", ... up to the first missing one.
std::vector<TDataBaseListFileEntry> ReadDataBaseListFile(const QString& ListFileName);
// Writes the list file anew, one section per entry without gaps; an empty list leaves no file.
bool WriteDataBaseListFile(const QString& ListFileName,
                           const std::vector<TDataBaseListFileEntry>& Entries);

// "Picture database list.ini" and "Last used picture database.lkwdb" in the configuration
// folder; empty when the folder cannot be had.
QString DataBaseListFileName();
QString LastUsedDatabaseFileName();
