/*
 * Wraps QSaveFile: the data goes to a temporary file that commit renames over the target.
 * Destroying or cancelling an open file discards the temporary.
 */
#include "platform/AtomicFile.h"

#include <QSaveFile>

TAtomicFile::TAtomicFile(const QString& FileName) : FFile(std::make_unique<QSaveFile>(FileName)) {
    // With the fallback off, a folder where no temporary can be made fails Open instead of writing
    // the target in place.
    FFile->setDirectWriteFallback(false);
}

TAtomicFile::~TAtomicFile() {
    if (FFile->isOpen())
        FFile->cancelWriting();
}

bool TAtomicFile::Open() {
    return FFile->open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

QIODevice* TAtomicFile::Device() const {
    return FFile.get();
}

bool TAtomicFile::Commit() {
    return FFile->isOpen() && FFile->commit();
}

void TAtomicFile::Cancel() {
    if (FFile->isOpen())
        FFile->cancelWriting();
}

QString TAtomicFile::ErrorString() const {
    return FFile->errorString();
}

bool TAtomicFile::HasError() const {
    return FFile->error() != QFileDevice::NoError;
}

bool WriteFileAtomically(const QString& FileName, const QByteArray& Data) {
    TAtomicFile file(FileName);
    // A short write counts as failure too.
    if (!file.Open() || file.Device()->write(Data) != Data.size()) {
        file.Cancel();
        return false;
    }
    return file.Commit();
}
