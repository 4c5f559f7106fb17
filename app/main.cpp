// Lookwise: finds pictures that look like a given picture.

#include "app/FormMain.h"
#include "app/Scaling.h"
#include "search/Settings.h"

#include <QApplication>

#include <memory>

int main(int argc, char** argv) {
    ApplyConfiguredScaling(SettingsFileName());
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Norvelt"));
    QApplication::setApplicationName(QStringLiteral("Lookwise"));
    QApplication::setApplicationDisplayName(QStringLiteral("Lookwise"));
    QApplication::setApplicationVersion(QStringLiteral(LOOKWISE_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("lookwise"));
    // The window and its session outlive every nested event loop a closing search may still be
    // in; they go only once the main loop has returned.
    auto window = std::make_unique<TFormMain>();
    window->ShowWindow();
    const int result = QApplication::exec();
    window.reset();
    return result;
}
