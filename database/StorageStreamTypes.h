#pragma once
// Value types, enumerations and result codes of the storage container file format.

#include <QString>
#include <QUuid>

#include <array>
#include <cstdint>
#include <functional>
#include <stdexcept>

class TStorageStream;
class TStorageStreamFrame;

using TSSFID = std::array<uint8_t, 4>; // sub-format ID as stored
using TLanguageID = std::array<uint8_t, 3>;

enum TStorageStreamFrameType : uint8_t {
    ssftUnknown = 0,
    ssftText = 1,
    ssftTextWithDescription = 2,
    ssftTextWithDescriptionAndLangugageID = 3,
    ssftTextUFID = 4,
    ssftURL = 5,
    ssftUserDefinedURL = 6,
    ssftInteger = 7,
    ssftFloat = 8,
    ssftDateTime = 9,
    ssftBinaryGEOB = 10,
    ssftBinary = 11,
    ssftInteger8 = 12,
    ssftIntegerU8 = 13,
    ssftInteger16 = 14,
    ssftIntegerU16 = 15,
    ssftInteger32 = 16,
    ssftIntegerU32 = 17,
    ssftInteger64 = 18,
    ssftIntegerU64 = 19,
};

enum TStorageStreamFrameNameEncoding { ssfneUnicode, ssfneUTF8 };
enum TStorageStreamCRCStatus { sscrcsUnknown, sscrcsValid, sscrcsInvalid };
enum TStorageStreamCRCStatusScan { sscrcssOmit, sscrcssValidate };
enum TStorageStreamCRCErrorAction { sscrceaContinueLoading, sscrceaAbortLoading };
enum TStorageStreamProgressType { ssptLoad, ssptSave };

using TStorageStreamProgressEvent = std::function<void(
    TStorageStream* Sender, TStorageStreamProgressType ProgressType, double Progress)>;
using TStorageStreamFrameCRC32ErrorEvent =
    std::function<void(TStorageStream* Sender, TStorageStreamFrame* Frame)>;

// Result codes of the load and save operations.
enum : int32_t {
    ssrSuccess = 0,
    ssrUnknownError = 1,
    ssrEmpty = 2,
    ssrOnlyEmptyFrames = 3,
    ssrErrorOpeningFile = 4,
    ssrErrorReadingFile = 5,
    ssrErrorWritingFile = 6,
    ssrCorruptFile = 7,
    ssrNotSupportedVersion = 8,
    ssrNotSupportedFileFormat = 9,
    ssrDoesNotFit = 10,
    ssrFileLocked = 11,
    ssrSameFiles = 12,
    ssrCRCMismatch = 13,
    ssrUnexpectedSubFormat = 14,
    ssrNotValidStorageStream = 15,
};

QString StorageStreamResultText(int32_t Code);

// Raised by AddFrame, the crypting operations and other refusals that are no result code.
class EStorageStreamError : public std::runtime_error {
public:
    explicit EStorageStreamError(const QString& Message)
        : std::runtime_error(Message.toStdString()), Text(Message) {}
    QString Text;
};

// Parts of the structured payloads.
struct TStorageStreamTextInformation {
    TLanguageID Language{};
    QString Description;
    QString Text;
};

struct TStorageStreamUFID {
    QString OwnerIdentifier;
    QByteArray Identifier;
};

struct TStorageStreamGEOB {
    QString MIMEType;
    QString FileName;
    QString Description;
    QByteArray Object;
};

// The four low bytes of an ID such as "LKWD".
TSSFID StorageStreamSSFID(const char (&ID)[5]);
TSSFID StorageStreamSSFID(const QString& ID);
