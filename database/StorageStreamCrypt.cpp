/*
 * Encrypts and decrypts whole frame payloads with AES-256-GCM under a key derived from the key
 * text by PBKDF2. SetKey drops both the cached derived keys and the encryption salt. Each later
 * Encrypt then reuses one salt, drawn at its first call, so derivation runs once, while every
 * payload gets a fresh nonce. Decrypt reads the salt back from the payload header and derives or
 * looks up the matching key. Output reaches the target stream only after every cipher step
 * succeeds; when decrypting, that includes the tag check.
 */
#include "database/StorageStreamCrypt.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

constexpr char kMagic[4] = {'L', 'K', 'G', '1'};
constexpr int kSaltSize = 16;
constexpr int kNonceSize = 12;
constexpr int kTagSize = 16;
// The header is 32 bytes, so a 100-byte payload encrypts to 32 + 100 + 16 = 148 bytes.
constexpr int kHeaderSize = 4 + kSaltSize + kNonceSize;

// Rewinds Input to its start and fails on a negative size or a short read.
bool ReadWhole(TStream& Input, QByteArray& Out) {
    const int64_t size = Input.Size();
    if (size < 0 || !Input.SetPosition(0))
        return false;
    Out.resize(qsizetype(size));
    return Input.Read(Out.data(), size) == size;
}

using TCipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

} // namespace

TStorageStreamCryptIndyDES::TStorageStreamCryptIndyDES() {
    EncryptionID = 255;
    EncryptionIDGUID = ClassGUID();
}

QUuid TStorageStreamCryptIndyDES::ClassGUID() {
    return QUuid(QStringLiteral("{9FDB63D2-560E-453C-984D-D2668BF1789F}"));
}

// The appended zero byte is part of the PBKDF2 password, so after any SetKey, even with empty
// text, Key is non-empty and sscrNoKey can only occur before the first call.
void TStorageStreamCryptIndyDES::SetKey(const QString& KeyText) {
    Key = KeyText.toUtf8();
    Key.append('\0');
    FKeys.clear();
    FEncryptSalt.clear();
}

// Returns a 32-byte key, or an empty array if PBKDF2 fails. The cache is emptied wholesale once it
// holds more than 64 salts, so it never exceeds 65 entries.
QByteArray TStorageStreamCryptIndyDES::DerivedKey(const QByteArray& Salt) {
    auto it = FKeys.find(Salt);
    if (it != FKeys.end())
        return it->second;
    QByteArray key(32, Qt::Uninitialized);
    if (PKCS5_PBKDF2_HMAC(Key.constData(), int(Key.size()),
                          reinterpret_cast<const unsigned char*>(Salt.constData()),
                          int(Salt.size()), kIterations, EVP_sha256(), int(key.size()),
                          reinterpret_cast<unsigned char*>(key.data())) != 1)
        return {};
    if (FKeys.size() > 64)
        FKeys.clear();
    FKeys.emplace(Salt, key);
    return key;
}

int32_t TStorageStreamCryptIndyDES::Encrypt(TStream& Input, TStream& Output) {
    if (Key.isEmpty())
        return sscrNoKey;
    QByteArray plain;
    if (!ReadWhole(Input, plain) || plain.size() > (qsizetype(1) << 40))
        return sscrBadInput;
    if (FEncryptSalt.isEmpty()) {
        // One salt per key text, so the costly derivation runs once for many payloads.
        QByteArray salt(kSaltSize, Qt::Uninitialized);
        if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), kSaltSize) != 1)
            return sscrCipherFailed;
        FEncryptSalt = salt;
    }
    const QByteArray key = DerivedKey(FEncryptSalt);
    QByteArray nonce(kNonceSize, Qt::Uninitialized);
    if (key.isEmpty() ||
        RAND_bytes(reinterpret_cast<unsigned char*>(nonce.data()), kNonceSize) != 1)
        return sscrCipherFailed;

    TCipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    // GCM emits one cipher byte per plain byte, so done ends equal to the plain size, and the tag
    // lands right after the cipher text.
    QByteArray out(qsizetype(kHeaderSize) + plain.size() + kTagSize, Qt::Uninitialized);
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    std::memcpy(o, kMagic, 4);
    std::memcpy(o + 4, FEncryptSalt.constData(), kSaltSize);
    std::memcpy(o + 4 + kSaltSize, nonce.constData(), kNonceSize);
    int len = 0;
    int64_t done = 0;
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr,
                                   reinterpret_cast<const unsigned char*>(key.constData()),
                                   reinterpret_cast<const unsigned char*>(nonce.constData())) != 1)
        return sscrCipherFailed;
    // EVP takes int lengths: feed the payload in pieces.
    for (int64_t pos = 0; pos < plain.size();) {
        const int piece = int(std::min<int64_t>(plain.size() - pos, 1 << 30));
        if (EVP_EncryptUpdate(ctx.get(), o + kHeaderSize + done, &len,
                              reinterpret_cast<const unsigned char*>(plain.constData()) + pos,
                              piece) != 1)
            return sscrCipherFailed;
        done += len;
        pos += piece;
    }
    // For GCM, the final step adds no bytes in practice, but len is still added so the offset
    // stays exact.
    if (EVP_EncryptFinal_ex(ctx.get(), o + kHeaderSize + done, &len) != 1)
        return sscrCipherFailed;
    done += len;
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, o + kHeaderSize + done) != 1)
        return sscrCipherFailed;
    try {
        // Writes at Output's current position; a stream error is reported as a cipher failure.
        Output.WriteBuffer(out.constData(), kHeaderSize + done + kTagSize);
    } catch (const EStreamError&) {
        return sscrCipherFailed;
    }
    return sscrOK;
}

int32_t TStorageStreamCryptIndyDES::Decrypt(TStream& Input, TStream& Output) {
    if (Key.isEmpty())
        return sscrNoKey;
    QByteArray in;
    // Anything shorter than 48 bytes or lacking the magic prefix is rejected before any key work.
    if (!ReadWhole(Input, in) || in.size() < kHeaderSize + kTagSize ||
        std::memcmp(in.constData(), kMagic, 4) != 0)
        return sscrBadInput;
    const QByteArray salt = in.mid(4, kSaltSize);
    const auto* nonce = reinterpret_cast<const unsigned char*>(in.constData()) + 4 + kSaltSize;
    const auto* cipher = reinterpret_cast<const unsigned char*>(in.constData()) + kHeaderSize;
    const int64_t cipherSize = in.size() - kHeaderSize - kTagSize;
    QByteArray tag = in.right(kTagSize);
    const QByteArray key = DerivedKey(salt);
    if (key.isEmpty())
        return sscrCipherFailed;

    TCipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    QByteArray plain(qsizetype(cipherSize), Qt::Uninitialized);
    auto* p = reinterpret_cast<unsigned char*>(plain.data());
    int len = 0;
    int64_t done = 0;
    if (!ctx ||
        EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr,
                           reinterpret_cast<const unsigned char*>(key.constData()), nonce) != 1)
        return sscrCipherFailed;
    for (int64_t pos = 0; pos < cipherSize;) {
        const int piece = int(std::min<int64_t>(cipherSize - pos, 1 << 30));
        if (EVP_DecryptUpdate(ctx.get(), p + done, &len, cipher + pos, piece) != 1)
            return sscrCipherFailed;
        done += len;
        pos += piece;
    }
    // The expected tag must be set before EVP_DecryptFinal_ex, which compares it.
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) != 1)
        return sscrCipherFailed;
    // A wrong key or altered bytes fail here, and since nothing has been written yet, Output
    // receives no unverified plain text.
    if (EVP_DecryptFinal_ex(ctx.get(), p + done, &len) != 1)
        return sscrAuthenticationFailed;
    try {
        Output.WriteBuffer(plain.constData(), done);
    } catch (const EStreamError&) {
        return sscrCipherFailed;
    }
    return sscrOK;
}
