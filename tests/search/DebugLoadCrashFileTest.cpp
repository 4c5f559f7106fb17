/*
 * Checks that ReadDebugLoadCrashFile returns only the first line of a crash file, whether the file
 * was written by AppendDebugLine or filled with raw bytes, and an empty string when there is
 * nothing to read.
 */
#include "search/DebugLoadCrashFile.h"

#include "TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(DebugLoadCrashFile, TheFirstLineNamesThePicture) {
    QTemporaryDir dir;
    const QString file = dir.filePath("crash.txt");
    // The path holds non-ASCII characters and a space, and the expected result is the identical
    // string, so writer and reader must agree on the encoding.
    AppendDebugLine(file, "/p/\u6f22\u5b57 \u00e9.jpg");
    AppendDebugLine(file, "/p/later.jpg");
    EXPECT_EQ(ReadDebugLoadCrashFile(file), "/p/\u6f22\u5b57 \u00e9.jpg");

    struct TCase {
        const char* Name;
        QByteArray Bytes;
        QString FirstLine;
    } const cases[] = {
        // The process died halfway through the path: what was written is all there is.
        {"cut short", QByteArray("\xFF\xFE/\0p\0/\0a\0", 10), "/p/a"},
        {"mark only", QByteArray("\xFF\xFE", 2), ""},
        {"empty", QByteArray(), ""},
        {"no mark", QByteArray("/p/\xC3\xA9.jpg\r\n/q.jpg"), "/p/\u00e9.jpg"},
    };
    // WriteAll replaces the whole file for each case, so no line from an earlier case can reach
    // the next check.
    for (const TCase& c : cases) {
        WriteAll(file, c.Bytes);
        EXPECT_EQ(ReadDebugLoadCrashFile(file), c.FirstLine) << c.Name;
    }
    // A file that does not exist reads as an empty string rather than failing.
    EXPECT_EQ(ReadDebugLoadCrashFile(dir.filePath("missing.txt")), "");
}
