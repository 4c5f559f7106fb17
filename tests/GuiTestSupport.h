#pragma once
// Support for the window tests: a sandboxed home per test, generated pictures, prompts answered
// from a script, synthetic input events and a catcher for requests to open files.

#include "TestSupport.h"
#include "review/Prompts.h"

#include <QColor>
#include <QImage>
#include <QMimeData>
#include <QPoint>
#include <QStringList>
#include <QUrl>

#include <deque>
#include <optional>
#include <vector>

class QWidget;

// The test sandbox (HOME, XDG folders, configuration folder) made ready for a desktop program:
// the home, Pictures and Documents folders exist and Qt finds them, and a private runtime folder.
class TGuiSandbox {
public:
    TGuiSandbox();
    ~TGuiSandbox();
    TGuiSandbox(const TGuiSandbox&) = delete;
    TGuiSandbox& operator=(const TGuiSandbox&) = delete;

    QString Home() const { return FSandbox.Home(); }
    QString ConfigFolder() const { return FSandbox.Config(); }
    QString PicturesFolder() const { return Home() + QStringLiteral("/Pictures"); }
    QString DocumentsFolder() const { return Home() + QStringLiteral("/Documents"); }
    QString TrashFilesFolder() const { return FSandbox.Data() + QStringLiteral("/Trash/files"); }
    // A fresh folder below HOME.
    QString MakeFolder(const QString& Name) const;

private:
    TTestSandbox FSandbox;
    std::optional<QByteArray> FRuntime;
};

// A picture with a soft gradient, a bright disc and a stripe, so resampled copies still look
// alike and other seeds look different. Saved through Qt's writers by the file's extension.
QImage MakeTestPicture(int Width, int Height, int Seed = 0);
QString WriteTestPicture(const QString& FileName, int Width, int Height, int Seed = 0,
                         int Quality = 90);

// Prompts answered in order from a script; every question is recorded. An unexpected question
// (nothing scripted) fails the test and answers Cancel / empty.
class TScriptedPrompts : public TPrompts {
public:
    struct TQuestion {
        QString Text;
        TMessageKind Kind;
        TMessageButtons Buttons;
    };
    std::deque<TModalResult> Answers;
    std::deque<QString> FileNames; // answers of OpenFileName and SaveFileName
    std::deque<QString> Inputs;    // answers of InputQuery; an empty string cancels
    std::vector<TQuestion> Questions;
    QStringList FileDialogs; // captions of the file dialogs asked

    TModalResult MessageBox(const QString& Text, TMessageKind Kind,
                            TMessageButtons Buttons) override;
    QString OpenFileName(const QString& Caption, const QString& Filter,
                         const QString& InitialFileName = QString()) override;
    QString SaveFileName(const QString& Caption, const QString& Filter,
                         const QString& InitialFileName = QString()) override;
    bool InputQuery(const QString& Caption, const QString& Prompt, QString& Value) override;
};

// Input that a person would give. Positions are in the widget's coordinates.
void SendWheel(QWidget* Widget, const QPoint& Pos, int AngleDeltaY,
               Qt::KeyboardModifiers Modifiers = Qt::NoModifier);
// Enter, move and drop of MIME data; returns whether the drop was accepted.
bool SendDrop(QWidget* Widget, const QPoint& Pos, const QMimeData& Data,
              Qt::DropAction Action = Qt::CopyAction);
QMimeData* FileUrlsMimeData(const QStringList& FileNames);

// Catches every request to open a file, a folder or a page while it lives.
class TShellOpenCatcher {
public:
    TShellOpenCatcher();
    ~TShellOpenCatcher();
    std::vector<QUrl> Urls;
};
