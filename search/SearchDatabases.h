#pragma once
// How the session sees the picture databases of a database search: the checked entries of the
// database list, each lending its file names and compare objects, and the saving of the held
// pictures as a new listed database. The database list implements it.

#include "search/SearchTypes.h"

#include <vector>

class TSearchDatabase {
public:
    virtual ~TSearchDatabase() = default;
    // The size at which the database's pictures were loaded.
    virtual TLumoDimensions ProcessingDimensions() const = 0;
    // Index-aligned; the objects stay owned by the database.
    virtual const TFileNames& FileNames() const = 0;
    virtual const TPictureObjects& PictureObjects() const = 0;
};

class TSearchDatabaseList {
public:
    virtual ~TSearchDatabaseList() = default;
    // The checked databases in list order.
    virtual std::vector<const TSearchDatabase*> CheckedDatabases() const = 0;
    // Saves the session's held pictures as a new database and adds it to the list (the answer
    // Yes to the save question after a folder search).
    virtual void SaveDataBase(bool AddToList) = 0;
};
