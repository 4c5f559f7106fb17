#pragma once
// The About box: the program's name, version and purpose. Shown modally from the Help menu, and
// without a frame or buttons as the splash window at start-up.

#include <QDialog>

class TFormAbout : public QDialog {
    Q_OBJECT
public:
    enum TMode { Modal, Splash };
    TFormAbout(TMode Mode, QWidget* Parent);

    // "Version 1.2.3", or "Unknown version" when the build has none.
    static QString VersionText();
};
