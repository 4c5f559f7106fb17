/*
 * Sets an environment variable for one scope and puts back its old state afterwards, including
 * whether it was set at all. TWithoutFreeImage uses that to point the library path at a file that
 * does not exist while it lives. WriteCameraJpeg tags a test picture with exiftool.
 */
#include "PanesTestSupport.h"

#include "picture/FreeImageLibrary.h"

#include <QProcess>
#include <gtest/gtest.h>

TEnvironmentVariable::TEnvironmentVariable(const char* Name, const QByteArray& Value)
    : FName(Name) {
    // Keeps the old value only if the variable was set, so the destructor unsets it rather than
    // setting it empty.
    if (qEnvironmentVariableIsSet(Name))
        FSaved = qgetenv(Name);
    qputenv(Name, Value);
}

TEnvironmentVariable::~TEnvironmentVariable() {
    if (FSaved)
        qputenv(FName, *FSaved);
    else
        qunsetenv(FName);
}

TWithoutFreeImage::TWithoutFreeImage() {
    UnloadFreeImageLibrary();
    // The name points into an empty temporary folder, so the load that follows must fail.
    FLibrary.emplace("LOOKWISE_FREEIMAGE_LIBRARY",
                     QFile::encodeName(FDir.filePath(QStringLiteral("libmissing.so.3"))));
    EXPECT_FALSE(LoadFreeImageLibrary());
}

TWithoutFreeImage::~TWithoutFreeImage() {
    // The variable is restored before the library loads again, so that load finds the real
    // library.
    FLibrary.reset();
    EXPECT_TRUE(LoadFreeImageLibrary());
}

QString WriteCameraJpeg(const QString& FileName, int Width, int Height) {
    WriteTestPicture(FileName, Width, Height, 1);
    QProcess exiftool;
    exiftool.start(QStringLiteral("exiftool"),
                   {"-q", "-overwrite_original", "-ExifByteOrder=II", "-Make=Lookwise Cam",
                    "-Model=LW-1", "-DateTimeOriginal=2021:05:04 15:04:05", "-FNumber=2.8",
                    "-ExposureTime=1/200", "-ISO=100", FileName});
    // Waits up to a minute; a timeout or a nonzero exit fails the test and shows exiftool's error
    // output.
    EXPECT_TRUE(exiftool.waitForFinished(60000) && exiftool.exitCode() == 0)
        << exiftool.readAllStandardError().toStdString();
    return FileName;
}
