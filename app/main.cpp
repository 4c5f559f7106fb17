// Lookwise: finds pictures that look like a given picture.

#include "app/FormMain.h"
#include "app/Scaling.h"
#include "metadata/MediaInfoLibrary.h"
#include "picture/FreeImageLibrary.h"
#include "search/Settings.h"

#include <QApplication>

#include <cstdio>
#include <memory>

namespace {

// A window needs a display; without one Qt would abort with a message about plugins.
bool DisplayAvailable(int argc, char** argv) {
#if defined(Q_OS_LINUX) || defined(Q_OS_FREEBSD)
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], "-platform") == 0 || qstrcmp(argv[i], "--platform") == 0)
            return true;
    return qEnvironmentVariableIsSet("QT_QPA_PLATFORM") ||
           !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
#else
    (void)argc;
    (void)argv;
    return true;
#endif
}

} // namespace

int main(int argc, char** argv) {
    if (!DisplayAvailable(argc, argv)) {
        std::fputs("lookwise: no display to show the window on (neither DISPLAY nor "
                   "WAYLAND_DISPLAY is set).\n"
                   "Start it from a desktop session, or use the command-line front-end: "
                   "lookwise-cli help\n",
                   stderr);
        return 1;
    }
    ApplyConfiguredScaling(SettingsFileName());
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Norvelt"));
    QApplication::setApplicationName(QStringLiteral("Lookwise"));
    QApplication::setApplicationDisplayName(QStringLiteral("Lookwise"));
    QApplication::setApplicationVersion(QStringLiteral(LOOKWISE_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("lookwise"));
    // The libraries are bound once, before any window exists; the splash's end warns when the
    // picture library is missing. After the application object, which sets the locale the
    // media information library needs.
    LoadFreeImageLibrary();
    LoadMediaInfoLibrary();
    // The window and its session outlive every nested event loop a closing search may still be
    // in; they go only once the main loop has returned.
    auto window = std::make_unique<TFormMain>();
    window->ShowWindow();
    const int result = QApplication::exec();
    window.reset();
    return result;
}
