#pragma once
// The crypting objects behind frame encryption. A class is identified in files by its ID byte
// and GUID; what runs behind them is free as long as Decrypt restores what Encrypt was given.

#include "database/StorageStreamStreams.h"

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <map>

class TStorageStreamCryptBase {
public:
    virtual ~TStorageStreamCryptBase() = default;
    uint8_t EncryptionID = 0;
    QUuid EncryptionIDGUID;
    QByteArray Key;

    virtual void SetKey(const QString& KeyText) = 0;
    // The whole of Input (from its start) into Output at its position; 0 = success.
    virtual int32_t Encrypt(TStream& Input, TStream& Output) = 0;
    virtual int32_t Decrypt(TStream& Input, TStream& Output) = 0;
};

// Codes of TStorageStreamCryptIndyDES.
enum : int32_t {
    sscrOK = 0,
    sscrNoKey = 1,
    sscrCipherFailed = 2,
    sscrBadInput = 3,
    sscrAuthenticationFailed = 4,
};

// Keeps the file format's ID 255 and GUID {9FDB63D2-560E-453C-984D-D2668BF1789F}, but
// encrypts with AES-256-GCM: the key comes from the key text through PBKDF2-HMAC-SHA256 over a
// random salt. Output: "LKG1", salt (16), nonce (12), cipher text, tag (16). Decrypt refuses
// a payload that was changed.
class TStorageStreamCryptIndyDES : public TStorageStreamCryptBase {
public:
    TStorageStreamCryptIndyDES();
    static QUuid ClassGUID();
    static constexpr int kIterations = 100000;

    // Stores the UTF-8 bytes of the key text followed by one zero byte.
    void SetKey(const QString& KeyText) override;
    int32_t Encrypt(TStream& Input, TStream& Output) override;
    int32_t Decrypt(TStream& Input, TStream& Output) override;

private:
    QByteArray DerivedKey(const QByteArray& Salt);
    QByteArray FEncryptSalt;
    std::map<QByteArray, QByteArray> FKeys; // salt -> derived key, for the current Key
};
