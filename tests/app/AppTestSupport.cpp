/*
 * Helpers that drive the main window without a person: start-up runs by calling the timer handlers
 * directly, a polling timer deals with modal dialogs, the location choice can be replaced by a
 * fixed folder, actions are found by caption and the settings file is read and written as the core
 * does.
 */
#include "AppTestSupport.h"

#include "app/FormMain.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>

void RunStartup(TFormMain& Window) {
    Window.ShowWindow();
    // The shown window handles its pending events before the start-up handlers run, and once more
    // after them.
    QApplication::processEvents();
    Window.TimerStartupTimer();
    Window.TimerSplashTimer();
    QApplication::processEvents();
}

void OnModalDialog(std::function<void(QDialog* Dialog)> Action) {
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    int tries = 0;
    // Polls every 10 ms, at most 500 times, about 5 seconds; tries lives in the mutable lambda.
    // Action then runs inside the dialog's own event loop.
    QObject::connect(timer, &QTimer::timeout, timer, [timer, tries, Action]() mutable {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog && ++tries < 500)
            return;
        timer->stop();
        timer->deleteLater();
        if (!dialog) {
            ADD_FAILURE() << "no modal dialog was shown";
            return;
        }
        // The QPointer turns null if Action deletes the dialog, so reject is called only on one
        // that still exists.
        QPointer<QDialog> guard(dialog);
        Action(dialog);
        if (guard && guard->isVisible())
            guard->reject();
    });
    timer->start();
}

void SearchFolderOnStart(TFormMain& Window, const QString& Folder) {
    Window.SelectLocationOverride = [Folder](TSearchLocation& Location) {
        Location.Kind = TSearchLocationKind::Folder;
        Location.Folder = Folder;
        return true;
    };
}

QAction* FindAction(QWidget* Window, const QString& Text) {
    for (QAction* a : Window->findChildren<QAction*>())
        if (a->text() == Text)
            return a;
    ADD_FAILURE() << "no action " << Text.toStdString();
    // After the failure a static dummy action is returned, so callers can call trigger() on it
    // without a null check.
    static QAction none;
    return &none;
}

TSettings StoredSettings() {
    TSettings settings;
    settings.Load(SettingsFileName());
    return settings;
}

void StoreSettings(const TSettings& Settings) {
    EXPECT_TRUE(Settings.Save(SettingsFileName()));
}
