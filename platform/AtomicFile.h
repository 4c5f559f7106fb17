#pragma once
// Writes a file through a temporary file beside it that replaces the target only when every
// byte was written, so a failure never leaves a half-written or truncated file behind.

#include <QByteArray>
#include <QString>

#include <memory>

class QSaveFile;
class QIODevice;

class TAtomicFile {
public:
    explicit TAtomicFile(const QString& FileName);
    ~TAtomicFile(); // without Commit the target stays as it was
    TAtomicFile(const TAtomicFile&) = delete;
    TAtomicFile& operator=(const TAtomicFile&) = delete;

    bool Open();
    // The open temporary file; write, seek and read back through it.
    QIODevice* Device() const;
    // Replaces the target with what was written; false when anything failed.
    bool Commit();
    void Cancel();
    // The system's reason for the last failure; HasError tells whether there was one.
    QString ErrorString() const;
    bool HasError() const;

private:
    std::unique_ptr<QSaveFile> FFile;
};

// The whole of Data as the new content of FileName; false when the target was not replaced.
bool WriteFileAtomically(const QString& FileName, const QByteArray& Data);
