/*
 * Helpers for window tests: a sandbox of XDG folders under a test home, generated pictures,
 * scripted answers to the program's prompts, synthetic wheel and drag-and-drop events, and a
 * catcher for shell-open requests. TScriptedPrompts answers each kind of dialog from its own
 * queue, in order, and fails the test when a queue runs dry. TGuiSandbox and TShellOpenCatcher
 * undo their process-wide changes in their destructors, so their lifetimes bound those changes.
 */
#include "GuiTestSupport.h"

#include "platform/ShellOpen.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QPainter>
#include <QRadialGradient>
#include <QWheelEvent>
#include <QWidget>
#include <gtest/gtest.h>

TGuiSandbox::TGuiSandbox() {
    for (const QString& sub : {QStringLiteral("/.config"), QStringLiteral("/Pictures"),
                               QStringLiteral("/Documents"), QStringLiteral("/.runtime")})
        QDir().mkpath(Home() + sub);
    QDir().mkpath(ConfigFolder());
    // The runtime folder gets owner-only permissions, which Qt checks for in XDG_RUNTIME_DIR.
    QFile::setPermissions(Home() + QStringLiteral("/.runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Any earlier XDG_RUNTIME_DIR is kept so the destructor can restore it; an unset one is unset
    // again.
    if (qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"))
        FRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(Home() + QStringLiteral("/.runtime")));
    // Qt finds Pictures and Documents through the user-dirs file.
    QFile dirs(Home() + QStringLiteral("/.config/user-dirs.dirs"));
    EXPECT_TRUE(dirs.open(QIODevice::WriteOnly));
    dirs.write("XDG_PICTURES_DIR=\"$HOME/Pictures\"\nXDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n");
}

TGuiSandbox::~TGuiSandbox() {
    if (FRuntime)
        qputenv("XDG_RUNTIME_DIR", *FRuntime);
    else
        qunsetenv("XDG_RUNTIME_DIR");
}

QString TGuiSandbox::MakeFolder(const QString& Name) const {
    const QString path = Home() + QLatin1Char('/') + Name;
    QDir().mkpath(path);
    return path;
}

QImage MakeTestPicture(int Width, int Height, int Seed) {
    QImage image(Width, Height, QImage::Format_RGB32);
    // The same seed always gives the same picture. Seed 1 gives hue 67 and puts the circle at half
    // the width; seed 0 gives hue 0 and puts it at a quarter.
    const QColor base = QColor::fromHsv((Seed * 67) % 360, 160, 200);
    QPainter p(&image);
    QLinearGradient gradient(0, 0, Width, Height);
    gradient.setColorAt(0, base);
    gradient.setColorAt(1, base.darker(250));
    p.fillRect(image.rect(), gradient);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromHsv((Seed * 131 + 90) % 360, 200, 255));
    const int r = std::min(Width, Height) / 4 + 1;
    p.drawEllipse(QPoint(Width * (1 + Seed % 3) / 4, Height / 3), r, r);
    p.setBrush(QColor::fromHsv((Seed * 53 + 200) % 360, 220, 120));
    p.drawRect(0, Height * 2 / 3, Width, std::max(1, Height / 8));
    return image;
}

QString WriteTestPicture(const QString& FileName, int Width, int Height, int Seed, int Quality) {
    QDir().mkpath(QFileInfo(FileName).absolutePath());
    // With no format given, Qt picks one from the file name's suffix; Quality matters for lossy
    // formats such as JPEG.
    EXPECT_TRUE(MakeTestPicture(Width, Height, Seed).save(FileName, nullptr, Quality))
        << FileName.toStdString();
    return FileName;
}

TModalResult TScriptedPrompts::MessageBox(const QString& Text, TMessageKind Kind,
                                          TMessageButtons Buttons) {
    Questions.push_back({Text, Kind, Buttons});
    // Every box is recorded first. With no scripted answer left, the test fails and the box counts
    // as cancelled.
    if (Answers.empty()) {
        ADD_FAILURE() << "Unexpected message box: " << Text.toStdString();
        return TModalResult::Cancel;
    }
    const TModalResult answer = Answers.front();
    Answers.pop_front();
    return answer;
}

QString TScriptedPrompts::OpenFileName(const QString& Caption, const QString&, const QString&) {
    FileDialogs << Caption;
    if (FileNames.empty()) {
        ADD_FAILURE() << "Unexpected file dialog: " << Caption.toStdString();
        return QString();
    }
    const QString answer = FileNames.front();
    FileNames.pop_front();
    return answer;
}

QString TScriptedPrompts::SaveFileName(const QString& Caption, const QString& Filter,
                                       const QString& InitialFileName) {
    // Save dialogs take their answers from the same FileNames queue as open dialogs, in the order
    // they are asked.
    return OpenFileName(Caption, Filter, InitialFileName);
}

bool TScriptedPrompts::InputQuery(const QString& Caption, const QString&, QString& Value) {
    if (Inputs.empty()) {
        ADD_FAILURE() << "Unexpected input box: " << Caption.toStdString();
        return false;
    }
    const QString answer = Inputs.front();
    Inputs.pop_front();
    // An empty scripted answer stands for Cancel and leaves Value unchanged.
    if (answer.isEmpty())
        return false;
    Value = answer;
    return true;
}

void SendWheel(QWidget* Widget, const QPoint& Pos, int AngleDeltaY,
               Qt::KeyboardModifiers Modifiers) {
    // No pixel delta is given, so widgets see only AngleDeltaY, where 120 is one notch.
    QWheelEvent event(QPointF(Pos), QPointF(Widget->mapToGlobal(Pos)), QPoint(0, 0),
                      QPoint(0, AngleDeltaY), Qt::NoButton, Modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(Widget, &event);
}

bool SendDrop(QWidget* Widget, const QPoint& Pos, const QMimeData& Data, Qt::DropAction Action) {
    // Enter, move and drop are sent in the order a real drag delivers them, and sending stops at
    // the first event the widget does not accept.
    QDragEnterEvent enter(Pos, Action, &Data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Widget, &enter);
    if (!enter.isAccepted())
        return false;
    QDragMoveEvent move(Pos, Action, &Data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Widget, &move);
    if (!move.isAccepted())
        return false;
    QDropEvent drop(QPointF(Pos), Action, &Data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Widget, &drop);
    return drop.isAccepted();
}

QMimeData* FileUrlsMimeData(const QStringList& FileNames) {
    // The data has no parent and is returned to the caller, who owns it.
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const QString& f : FileNames)
        urls << QUrl::fromLocalFile(f);
    data->setUrls(urls);
    return data;
}

TShellOpenCatcher::TShellOpenCatcher() {
    // Every shell-open request is recorded in Urls and reported as handled.
    SetShellOpenHandler([this](const QUrl& Url) {
        Urls.push_back(Url);
        return true;
    });
}

TShellOpenCatcher::~TShellOpenCatcher() {
    SetShellOpenHandler(nullptr);
}
