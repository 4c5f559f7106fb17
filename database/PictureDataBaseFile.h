#pragma once
// Picture database files (.lkwdb): a storage container of sub-format "LKWD", version 3.2, holding
// a database's name, root folder, processing size and, per picture, its path, resampled bitmap,
// sizes and last-write time.

#include "search/SearchTypes.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <stdexcept>

// Kind 0 while reading, 1 while writing; Index is the entry about to be processed and Last is
// N - 1. Returning false stops the operation.
using TPictureDataBaseProgress =
    std::function<bool(uint8_t Kind, int32_t Index, int32_t Last, const QString& FileName)>;

// A refusal or failure of reading or writing, with the text shown to the user.
class EPictureDataBaseError : public std::runtime_error {
public:
    explicit EPictureDataBaseError(const QString& Message)
        : std::runtime_error(Message.toStdString()), FMessage(Message) {}
    const QString& Message() const { return FMessage; }

private:
    QString FMessage;
};

// The text of a failure for the user: a database error's own message, else what() as UTF-8.
inline QString ExceptionText(const std::exception& Error) {
    if (const auto* e = dynamic_cast<const EPictureDataBaseError*>(&Error))
        return e->Message();
    return QString::fromUtf8(Error.what());
}

// Writes the database; false when the progress callback stopped it (nothing is written then).
// The file is replaced atomically, so a failure leaves any previous file whole. Throws
// EPictureDataBaseError.
bool WritePictureDataBase(const QString& FileName, const QString& DataBaseName,
                          const TFileNames& FileNames, const TPictureObjects& PictureObjects,
                          int32_t Width, int32_t Height, const QString& RootFolder,
                          const TPictureDataBaseProgress& Progress);

// Reads a database into empty arrays; false when the callback stopped it, with the arrays
// filled so far. NeededWidth and NeededHeight of 0 accept any processing size. The records'
// FileName is nil; the caller owns the image objects. Throws EPictureDataBaseError.
bool ReadPictureDataBase(const QString& FileName, QString& DataBaseName, TFileNames& FileNames,
                         TPictureObjects& PictureObjects, int32_t NeededWidth, int32_t NeededHeight,
                         QString& RootFolder, int32_t& Width, int32_t& Height,
                         const TPictureDataBaseProgress& Progress);

// The name shown for a database whose stored name is blank.
extern const char* const UnnamedPictureDataBase;
