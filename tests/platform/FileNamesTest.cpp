#include "platform/FileNames.h"
#include "platform/FileInfo.h"

#include "TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TEST(FileNames, EveryByteSequenceSurvivesATripThroughQString) {
    const QByteArray names[] = {
        "plain.jpg",
        "caf\xC3\xA9 \xE5\x86\x99\xE7\x9C\x9F \xF0\x9F\x93\xB7.jpg", // valid UTF-8
        "caf\xE9.jpg",                                               // Latin-1
        "\xFF\xFE\x80",
        "a\xC3",                // cut short
        "\xC0\xAF",             // overlong "/"
        "\xED\xA0\x80",         // an encoded surrogate
        "\xF4\x90\x80\x80",     // beyond U+10FFFF
        "\xF0\x9F\x93\xB7\xE9", // a pair, then a kept byte
    };
    for (const QByteArray& bytes : names) {
        const QString name = DecodeFileName(bytes);
        EXPECT_EQ(EncodeFileName(name), bytes) << bytes.toHex().constData();
        EXPECT_EQ(DecodeFileName(bytes.constData()), name);
    }
    // Valid UTF-8 reads as Qt reads it; a kept byte shows as its Latin-1 character.
    EXPECT_EQ(DecodeFileName(names[1]), QString::fromUtf8(names[1]));
    EXPECT_EQ(DecodeFileName(names[2]), QString("caf") + QChar(0xDCE9) + ".jpg");
    EXPECT_EQ(DisplayFileName(DecodeFileName(names[2])), "caf\u00e9.jpg");
    EXPECT_EQ(DisplayFileName(DecodeFileName(names[1])), QString::fromUtf8(names[1]));
}

TEST(FileNames, ANameThatIsNotUtf8IsFoundAndOpened) {
    QTemporaryDir dir;
    const QByteArray bytes = QFile::encodeName(dir.path()) + "/caf\xE9.jpg";
    const int fd = ::open(bytes.constData(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "12345", 5), 5);
    ::close(fd);
    const QString name = DecodeFileName(bytes);
    EXPECT_TRUE(IsRegularFile(name));
    EXPECT_EQ(FileSizeOf(name), 5);
    EXPECT_GT(FileLastWriteTime(name), 0u);
    QFile file;
    ASSERT_TRUE(OpenRegularFile(file, name));
    EXPECT_EQ(file.readAll(), "12345");
    // What Qt makes of the name finds nothing.
    EXPECT_FALSE(QFile::exists(QFile::decodeName(bytes)));
    EXPECT_FALSE(IsRegularFile(dir.path()));
    EXPECT_EQ(OpenRegularFile(dir.path()), -1);
    ::unlink(bytes.constData()); // Qt could not remove it with the folder
}
