// Lookwise: finds pictures that look like a given picture.

#include "app/FormMain.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Norvelt"));
    QApplication::setApplicationName(QStringLiteral("Lookwise"));
    QApplication::setApplicationVersion(QStringLiteral(LOOKWISE_VERSION));
    TFormMain window;
    window.show();
    return app.exec();
}
