/*
 * Converts file names between system bytes and QString so that any byte sequence survives the
 * round trip. Valid UTF-8 decodes normally. Each byte that starts no valid sequence becomes a lone
 * unit U+DC80..U+DCFF, which EncodeFileName turns back into that byte. The opening functions use
 * the encoded bytes and accept regular files only.
 */
#include "platform/FileNames.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Bytes below 0x80 are always valid one-byte UTF-8, so only 0x80..0xFF are ever kept this way.
constexpr char16_t KeptByteBase = 0xDC00; // a kept byte b is U+DC00 + b, b >= 0x80

bool IsKeptByte(char16_t Unit) {
    return Unit >= 0xDC80 && Unit <= 0xDCFF;
}

// The length of the valid UTF-8 sequence at P (at most End - P bytes), or 0.
int Utf8SequenceLength(const uint8_t* P, const uint8_t* End) {
    const uint8_t b = P[0];
    int length = 0;
    uint32_t min = 0, code = 0;
    if (b < 0x80)
        return 1;
    // 0xC0 and 0xC1 are left out because they can only start overlong two-byte forms.
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2, min = 0x80, code = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3, min = 0x800, code = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4, min = 0x10000, code = b & 0x07;
    } else {
        return 0;
    }
    if (End - P < length)
        return 0;
    for (int i = 1; i < length; ++i) {
        if ((P[i] & 0xC0) != 0x80)
            return 0;
        code = code << 6 | (P[i] & 0x3F);
    }
    // Overlong forms, surrogates and values beyond Unicode are not valid UTF-8.
    if (code < min || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
        return 0;
    return length;
}

} // namespace

QString DecodeFileName(const QByteArray& Bytes) {
    QStringDecoder strict(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString name = strict(Bytes);
    if (!strict.hasError())
        return name;
    name.clear();
    const auto* p = reinterpret_cast<const uint8_t*>(Bytes.constData());
    const auto* end = p + Bytes.size();
    while (p < end) {
        const int length = Utf8SequenceLength(p, end);
        if (length == 0) {
            // For example, byte 0xE9 followed by an ASCII letter fails the continuation check and
            // becomes U+DCE9.
            name.append(QChar(char16_t(KeptByteBase + *p)));
            ++p;
        } else {
            name.append(QString::fromUtf8(reinterpret_cast<const char*>(p), length));
            p += length;
        }
    }
    return name;
}

QString DecodeFileName(const char* Bytes) {
    return DecodeFileName(QByteArray::fromRawData(Bytes, qsizetype(std::strlen(Bytes))));
}

QByteArray EncodeFileName(const QString& FileName) {
    const char16_t* units = reinterpret_cast<const char16_t*>(FileName.utf16());
    const qsizetype size = FileName.size();
    bool kept = false;
    for (qsizetype i = 0; i < size && !kept; ++i)
        kept = IsKeptByte(units[i]) && (i == 0 || !QChar::isHighSurrogate(units[i - 1]));
    if (!kept)
        return QFile::encodeName(FileName);
    QByteArray bytes;
    QStringEncoder utf8(QStringConverter::Utf8);
    qsizetype run = 0; // start of the text not yet encoded
    for (qsizetype i = 0; i < size; ++i) {
        if (IsKeptByte(units[i]) && (i == 0 || !QChar::isHighSurrogate(units[i - 1]))) {
            // The text between kept bytes is encoded as one run, then the kept unit is written as
            // its single byte, so U+DCE9 becomes 0xE9.
            bytes += utf8(QStringView(units + run, i - run));
            bytes += char(units[i] - KeptByteBase);
            run = i + 1;
        }
    }
    bytes += utf8(QStringView(units + run, size - run));
    return bytes;
}

QString DisplayFileName(const QString& FileName) {
    QString shown = FileName;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const char16_t u = shown.at(i).unicode();
        // A kept byte shows as the Latin-1 character of the same value; that form no longer
        // encodes back to the original byte.
        if (IsKeptByte(u) && (i == 0 || !shown.at(i - 1).isHighSurrogate()))
            shown[i] = QChar(char16_t(u - KeptByteBase));
    }
    return shown;
}

int OpenRegularFile(const QString& FileName) {
    if (FileName.isEmpty())
        return -1;
    // Without O_NONBLOCK, opening a FIFO waits for a writer.
    const int fd = ::open(EncodeFileName(FileName).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    // Once the file is known to be regular, blocking mode returns so that later reads wait for
    // data as usual.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

bool OpenRegularFile(QFile& File, const QString& FileName) {
    const int fd = OpenRegularFile(FileName);
    if (fd < 0)
        return false;
    // AutoCloseHandle gives fd to the QFile; fd is closed here only when that open fails.
    if (!File.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

bool IsRegularFile(const QString& FileName) {
    struct stat st {};
    return !FileName.isEmpty() && ::stat(EncodeFileName(FileName).constData(), &st) == 0 &&
           S_ISREG(st.st_mode);
}
