/*
 * Builds the About window in one of two modes chosen at construction: a framed modal dialog with
 * an OK button, or a borderless, always-on-top splash that shows without taking focus. Both modes
 * show the same content (icon, double-size bold name, the version line from VersionText, purpose
 * and credits) inside one panel. Only the splash draws that panel as a box. The outer layout fixes
 * the window to the size of its contents, so neither mode can be resized.
 */
#include "app/FormAbout.h"

#include "app/AppIcons.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFormAbout::TFormAbout(TMode Mode, QWidget* Parent) : QDialog(Parent) {
    // Each mode gets its own object name, so the two windows can be told apart by name.
    setObjectName(Mode == Splash ? QStringLiteral("Splash") : QStringLiteral("FormAbout"));
    setWindowTitle(QStringLiteral("About Lookwise"));
    if (Mode == Splash) {
        setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        // Showing without activation keeps keyboard focus with the window that was active while
        // the splash is up.
        setAttribute(Qt::WA_ShowWithoutActivating);
    } else {
        setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                       Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    }

    auto* icon = new QLabel;
    icon->setPixmap(AppIcon(QStringLiteral("lookwise")).pixmap(96, 96));
    icon->setAccessibleName(QStringLiteral("Lookwise"));
    auto* name = new QLabel(QStringLiteral("Lookwise"));
    QFont title = name->font();
    // Doubles whatever point size the label inherited, e.g. 9 pt becomes 18 pt, so the title
    // follows the system font.
    title.setPointSizeF(title.pointSizeF() * 2.0);
    title.setWeight(QFont::Bold);
    name->setFont(title);
    auto* version = new QLabel(VersionText());
    version->setObjectName(QStringLiteral("LabelVersion"));
    auto* purpose = new QLabel(QStringLiteral("Finds pictures that look like a given picture."));
    auto* credits = new QLabel(QStringLiteral("Pictures are read with FreeImage, media "
                                              "information comes from MediaInfo, and the window "
                                              "is built with Qt %1.")
                                   .arg(QLatin1String(qVersion())));
    credits->setWordWrap(true);
    // The PlaceholderText role gives the credits a subdued palette colour, and the line below uses
    // it too.
    credits->setForegroundRole(QPalette::PlaceholderText);
    auto* maker = new QLabel(QStringLiteral("Norvelt"));
    maker->setForegroundRole(QPalette::PlaceholderText);

    auto* text = new QVBoxLayout;
    text->setSpacing(4);
    text->addWidget(name);
    text->addWidget(version);
    text->addSpacing(8);
    text->addWidget(purpose);
    text->addWidget(credits);
    text->addSpacing(8);
    text->addWidget(maker);
    text->addStretch(1);

    auto* body = new QHBoxLayout;
    body->setSpacing(20);
    body->addWidget(icon, 0, Qt::AlignTop);
    body->addLayout(text, 1);

    // The splash has no frame of its own: a thin border keeps it apart from what lies behind.
    auto* panel = new QFrame;
    panel->setFrameShape(Mode == Splash ? QFrame::Box : QFrame::NoFrame);
    panel->setForegroundRole(QPalette::Mid);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(24, 24, 24, 18);
    layout->addLayout(body);
    // Only the modal box gets an OK button; the splash has no button of its own.
    if (Mode == Modal) {
        auto* ok = new QPushButton(QStringLiteral("OK"));
        ok->setDefault(true);
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        buttons->addWidget(ok);
        layout->addLayout(buttons);
    }
    auto* outer = new QVBoxLayout(this);
    // Zero outer margins put the panel, and so the splash's box border, right on the window edge.
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(panel);
    outer->setSizeConstraint(QLayout::SetFixedSize);
    setMinimumWidth(440);
}

QString TFormAbout::VersionText() {
#ifdef LOOKWISE_VERSION
    const QString version = QStringLiteral(LOOKWISE_VERSION);
#else
    const QString version;
#endif
    // An empty definition counts as no version, just like no definition at all.
    return version.isEmpty() ? QStringLiteral("Unknown version")
                             : QStringLiteral("Version ") + version;
}
