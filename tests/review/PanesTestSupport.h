#pragma once
// Helpers of the picture pane tests: an environment variable set for one test, the picture
// library taken away for one test, prompts that also record the proposed file names, and a
// camera-like JPEG with EXIF fields.

#include "GuiTestSupport.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

class TEnvironmentVariable {
public:
    TEnvironmentVariable(const char* Name, const QByteArray& Value);
    ~TEnvironmentVariable();
    TEnvironmentVariable(const TEnvironmentVariable&) = delete;
    TEnvironmentVariable& operator=(const TEnvironmentVariable&) = delete;

private:
    const char* FName;
    std::optional<QByteArray> FSaved;
};

// While it lives the picture library is unloaded and cannot be loaded again.
class TWithoutFreeImage {
public:
    TWithoutFreeImage();
    ~TWithoutFreeImage();

private:
    QTemporaryDir FDir;
    std::optional<TEnvironmentVariable> FLibrary;
};

struct TRecordingPrompts : TScriptedPrompts {
    QStringList ProposedFileNames;
    QString SaveFileName(const QString& Caption, const QString& Filter,
                         const QString& InitialFileName = QString()) override {
        ProposedFileNames << InitialFileName;
        return TScriptedPrompts::SaveFileName(Caption, Filter, InitialFileName);
    }
};

// A JPEG of Width x Height with camera make "Lookwise Cam", model "LW-1" and a few exposure
// fields, written with exiftool.
QString WriteCameraJpeg(const QString& FileName, int Width = 96, int Height = 64);
