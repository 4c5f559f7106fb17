// Per-frame compression, encryption and payload CRC-32, and their forms over a whole tree.

#include "database/StorageStream.h"

#include <zlib.h>

#include <algorithm>

namespace {

// deflate never expands beyond about 1:1032; a larger claimed length is a lie.
constexpr int64_t kMaxInflateRatio = 1032;

// Returns true only when the stream ends and exactly ExpectedSize bytes come out; any shortfall,
// surplus or truncated input gives false. The whole output is allocated up front, so the size is
// capped first at (input size + 64) × 1032 and at 2^40; for a 10-byte input that allows at most 74
// × 1032 = 76368 bytes. An ExpectedSize of zero stops the loop before inflate runs, so it returns
// false.
bool Inflate(const QByteArray& In, int64_t ExpectedSize, QByteArray& Out) {
    if (ExpectedSize < 0 || ExpectedSize > (int64_t(In.size()) + 64) * kMaxInflateRatio ||
        ExpectedSize > (int64_t(1) << 40))
        return false;
    Out = QByteArray(qsizetype(ExpectedSize), Qt::Uninitialized);
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return false;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(In.constData()));
    z.next_out = reinterpret_cast<Bytef*>(Out.data());
    int64_t inLeft = In.size();
    int64_t outLeft = ExpectedSize;
    int rc = Z_OK;
    // avail_in and avail_out are uInt, so input and output are handed to zlib in windows of at
    // most 2^30 bytes.
    while (rc == Z_OK) {
        if (z.avail_in == 0 && inLeft > 0) {
            z.avail_in = uInt(std::min<int64_t>(inLeft, 1 << 30));
            inLeft -= z.avail_in;
        }
        if (z.avail_out == 0) {
            // One spare byte shows a stream that holds more than it claims.
            z.avail_out = outLeft > 0 ? uInt(std::min<int64_t>(outLeft, 1 << 30)) : 0;
            outLeft -= z.avail_out;
            // The output is full but the stream has not reported its end, so rc stays Z_OK and the
            // result is false.
            if (z.avail_out == 0)
                break;
        }
        rc = inflate(&z, Z_NO_FLUSH);
        // No progress is possible and no input is left, so the stream is truncated; leaving here
        // keeps the loop from spinning.
        if (rc == Z_BUF_ERROR && z.avail_in == 0 && inLeft == 0)
            break;
    }
    const bool ok = rc == Z_STREAM_END && int64_t(z.total_out) == ExpectedSize;
    inflateEnd(&z);
    return ok;
}

// Compresses at level 9 in a single Z_FINISH call. The buffer is sized by deflateBound, so one
// call can finish. Callers must keep In below 2^32 bytes because avail_in is a uInt.
bool Deflate(const QByteArray& In, QByteArray& Out) {
    z_stream z{};
    if (deflateInit(&z, 9) != Z_OK)
        return false;
    Out = QByteArray(qsizetype(deflateBound(&z, uLong(In.size()))), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(In.constData()));
    z.avail_in = uInt(In.size());
    z.next_out = reinterpret_cast<Bytef*>(Out.data());
    z.avail_out = uInt(Out.size());
    const int rc = deflate(&z, Z_FINISH);
    Out.truncate(qsizetype(z.total_out));
    deflateEnd(&z);
    return rc == Z_STREAM_END;
}

// Walks the tree depth first, visiting each frame before its own child frames.
template <class Fn> void ForEachFrame(TStorageStreamFramesBase& List, Fn&& Do) {
    for (const auto& f : List.Frames) {
        Do(*f);
        ForEachFrame(*f, Do);
    }
}

} // namespace

// Feeds the payload to crc32 in 100 KiB pieces; an empty payload yields crc32's initial value.
uint32_t TStorageStreamFrame::CalculateCRC32() const {
    uLong crc = crc32(0, nullptr, 0);
    const QByteArray p = Payload();
    for (qsizetype done = 0; done < p.size();) {
        const uInt piece = uInt(std::min<qsizetype>(p.size() - done, 102400));
        crc = crc32(crc, reinterpret_cast<const Bytef*>(p.constData()) + done, piece);
        done += piece;
    }
    return uint32_t(crc);
}

// An empty payload counts as success and is left unchanged. An already compressed payload, or one
// of 2^32 bytes or more, returns false.
bool TStorageStreamFrame::Compress() {
    try {
        const QByteArray plain = Payload();
        if (plain.isEmpty() || Compressed || plain.size() >= (qsizetype(1) << 32))
            return plain.isEmpty();
        QByteArray packed;
        if (!Deflate(plain, packed))
            return false;
        const bool encrypted = Encrypted;
        SetPayload(std::move(packed));
        // Encrypted is saved across SetPayload and put back, so compressing keeps the encryption
        // mark.
        Encrypted = encrypted;
        Compressed = DataLengthIndicator = true;
        // The uncompressed length is recorded because Inflate later demands exactly this many
        // bytes.
        DataLengthIndicatorValue = plain.size();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Writes the inflated bytes to Target and leaves the frame itself untouched.
bool TStorageStreamFrame::DeCompressToStream(TStream& Target) const {
    try {
        if (!Compressed)
            return false;
        QByteArray plain;
        if (!Inflate(Payload(), DataLengthIndicatorValue, plain))
            return false;
        Target.WriteBuffer(plain.constData(), plain.size());
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Replaces the payload with its inflated bytes. Only Encrypted is restored after SetPayload.
bool TStorageStreamFrame::DeCompress() {
    try {
        if (!Compressed)
            return false;
        QByteArray plain;
        if (!Inflate(Payload(), DataLengthIndicatorValue, plain))
            return false;
        const bool encrypted = Encrypted;
        SetPayload(std::move(plain));
        Encrypted = encrypted;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Throws instead of returning a code when the frame has no root or the root has no crypting
// object.
static TStorageStreamCryptBase& CryptOf(const TStorageStreamFrame& Frame) {
    if (!Frame.Root || !Frame.Root->Crypt)
        throw EStorageStreamError(QStringLiteral("Crypting class object not assigned."));
    return *Frame.Root->Crypt;
}

// On a nonzero code from the crypting object, the payload is left as it was. On success the
// Compressed state and length are carried over, and the object's ID and GUID are stamped on the
// frame for the check in DecryptToStream.
int32_t TStorageStreamFrame::EncryptFromStream(TStream& Source) {
    TStorageStreamCryptBase& crypt = CryptOf(*this);
    TMemoryStream out;
    const int32_t rc = crypt.Encrypt(Source, out);
    if (rc != 0)
        return rc;
    const bool compressed = Compressed;
    const int64_t length = DataLengthIndicatorValue;
    SetPayload(out.Bytes());
    Compressed = DataLengthIndicator = compressed;
    DataLengthIndicatorValue = length;
    Encrypted = true;
    EncryptionMethod = crypt.EncryptionID;
    EncryptionIDGUID = crypt.EncryptionIDGUID;
    return 0;
}

int32_t TStorageStreamFrame::Encrypt() {
    TMemoryStream plain(Payload());
    return EncryptFromStream(plain);
}

// Throws when the frame was encrypted by a different class GUID; cipher failures come back as the
// crypting object's codes.
int32_t TStorageStreamFrame::DecryptToStream(TStream& Target) const {
    TStorageStreamCryptBase& crypt = CryptOf(*this);
    if (EncryptionIDGUID != crypt.EncryptionIDGUID)
        throw EStorageStreamError(
            QStringLiteral("Crypting class object GUID not equal to frame crypting GUID."));
    TMemoryStream cipher(Payload());
    return crypt.Decrypt(cipher, Target);
}

// A frame that is not encrypted succeeds at once and is left unchanged.
int32_t TStorageStreamFrame::Decrypt() {
    if (!Encrypted)
        return 0;
    TMemoryStream out;
    const int32_t rc = DecryptToStream(out);
    if (rc != 0)
        return rc;
    const bool compressed = Compressed;
    const int64_t length = DataLengthIndicatorValue;
    SetPayload(out.Bytes());
    Compressed = DataLengthIndicator = compressed;
    DataLengthIndicatorValue = length;
    EncryptionMethod = 0;
    EncryptionIDGUID = QUuid();
    return 0;
}

// Only a virtual stream is replaced. detach forces a private copy of the bytes, so the new memory
// stream no longer shares its data.
void TStorageStreamFrame::Deflash() {
    if (!Stream->IsVirtual())
        return;
    QByteArray bytes = Stream->Bytes();
    bytes.detach();
    auto own = std::make_unique<TMemoryStream>(std::move(bytes));
    Stream = std::move(own);
}

bool TStorageStreamFramesBase::CompressAllFrames() {
    bool ok = true;
    ForEachFrame(*this, [&](TStorageStreamFrame& f) {
        if (!f.Compressed && f.PayloadSize() > 0)
            ok = f.Compress() && ok;
    });
    return ok;
}

bool TStorageStreamFramesBase::DeCompressAllFrames() {
    bool ok = true;
    ForEachFrame(*this, [&](TStorageStreamFrame& f) {
        if (f.Compressed)
            ok = f.DeCompress() && ok;
    });
    return ok;
}

int32_t TStorageStreamFramesBase::EncryptAllFrames() {
    int32_t result = 0;
    ForEachFrame(*this, [&](TStorageStreamFrame& f) {
        // Stops at the first nonzero code; frames after it stay unencrypted, so the tree can end
        // up partly encrypted.
        if (!f.Encrypted && result == 0)
            result = f.Encrypt();
    });
    return result;
}

int32_t TStorageStreamFramesBase::DecryptAllFrames() {
    int32_t result = 0;
    ForEachFrame(*this, [&](TStorageStreamFrame& f) {
        // As with encryption, the first failing frame stops the walk and leaves later frames
        // encrypted.
        if (f.Encrypted && result == 0)
            result = f.Decrypt();
    });
    return result;
}

void TStorageStreamFramesBase::DeflashAllFrames() {
    ForEachFrame(*this, [](TStorageStreamFrame& f) { f.Deflash(); });
}

void TStorageStreamFramesBase::SetWriteCRC32ForFrames(bool Write) {
    ForEachFrame(*this, [&](TStorageStreamFrame& f) { f.CRCWrite = Write; });
}
