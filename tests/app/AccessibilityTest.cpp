// What assistive technology finds in the main window and its dialogs: every control has a name,
// and the status values read as their caption with the value as text.

#include "AppTestSupport.h"
#include "GuiTestSupport.h"
#include "app/FormDialogDebugLoad.h"
#include "app/FormMain.h"
#include "app/FormSelectLocation.h"
#include "app/FormSettings.h"
#include "review/PicturePanes.h"
#include "review/TesselPictures.h"
#include "search/DebugLoadCrashFile.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <gtest/gtest.h>

namespace {

// A widget counts as a control when it is a button, line edit, spin box, slider, combo box, item
// view or progress bar; scroll bars and header views never count.
bool IsControl(const QWidget* W) {
    if (qobject_cast<const QScrollBar*>(W) || qobject_cast<const QHeaderView*>(W))
        return false;
    // The edit inside a spin box or combo box is part of its control.
    if (qobject_cast<const QAbstractSpinBox*>(W->parentWidget()) ||
        qobject_cast<const QComboBox*>(W->parentWidget()))
        return false;
    return qobject_cast<const QAbstractButton*>(W) || qobject_cast<const QLineEdit*>(W) ||
           qobject_cast<const QAbstractSpinBox*>(W) || qobject_cast<const QAbstractSlider*>(W) ||
           qobject_cast<const QComboBox*>(W) || qobject_cast<const QAbstractItemView*>(W) ||
           qobject_cast<const QProgressBar*>(W);
}

// The visible controls under Top without a name, leaving out the parts under Skip.
QStringList UnnamedControls(QWidget* Top, const QList<QWidget*>& Skip = {}) {
    QStringList unnamed;
    // findChildren searches recursively, so every descendant of Top is checked, including those
    // inside nested containers and pages.
    for (QWidget* w : Top->findChildren<QWidget*>()) {
        // isVisibleTo(Top) leaves out controls that would stay hidden while Top is shown, such as
        // those on hidden panels.
        if (!w->isVisibleTo(Top) || !IsControl(w))
            continue;
        bool skipped = false;
        // A widget is skipped when it is one of Skip or lies anywhere below one of them.
        for (QWidget* s : Skip)
            skipped = skipped || s == w || s->isAncestorOf(w);
        if (skipped)
            continue;
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w);
        if (!face || face->text(QAccessible::Name).trimmed().isEmpty())
            unnamed << QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') +
                           w->objectName();
    }
    return unnamed;
}

} // namespace

// The main window is checked after start-up, since start-up can show or hide controls, and then
// each dialog is shown and checked on its own.
TEST(Accessibility, EveryControlOfTheWindowAndItsDialogsHasAName) {
    TGuiSandbox sandbox;
    TScriptedPrompts prompts;
    TFormMain window;
    window.SetPrompts(&prompts);
    // Start-up runs before the check so that controls it changes are seen in their final state.
    RunStartup(window);
    // The picture sides and the results list name their own parts.
    const QList<QWidget*> others = {window.Panes().SearchPane(), window.Panes().MatchPane(),
                                    window.Panes().SearchInput(), &window.Results()};
    EXPECT_EQ(UnnamedControls(&window, others), QStringList());

    window.FormSelectLocation().show();
    EXPECT_EQ(UnnamedControls(&window.FormSelectLocation()), QStringList());
    window.FormSettings().show();
    EXPECT_EQ(UnnamedControls(&window.FormSettings()), QStringList());
    // The crash reminder is built directly with a made-up picture path and the real crash file
    // name; show() displays it without a modal loop, so the test goes on.
    TFormDialogDebugLoad reminder(QStringLiteral("/photos/bad.jpg"), DebugLoadCrashFileName(),
                                  prompts, &window);
    reminder.show();
    EXPECT_EQ(UnnamedControls(&reminder), QStringList());
}

// Each status value label must report its caption as the accessible name and its value both as the
// accessible value and through the text interface.
TEST(Accessibility, StatusValuesReadAsTheirCaptionWithTheValueAsText) {
    TGuiSandbox sandbox;
    TFormMain window;
    RunStartup(window);
    // The text is set with a doubled ampersand, and the expected value below holds a single one,
    // so the label must read the text as displayed.
    window.SetLabel(TStatusLabel::CurrentFileName,
                    QStringLiteral("Stage 1 of 2 - Loading: /photos/Tom && Jerry.jpg"));
    window.SetLabel(TStatusLabel::PicturesFound, QStringLiteral("1234"));
    struct TCase {
        const char* Name;
        QString Caption, Value;
    };
    // Labels this test does not set are checked at their start-up values, 0 and 00:00:00.
    const TCase cases[] = {
        {"LabelCurrentFileNameValue", QStringLiteral("Status:"),
         QStringLiteral("Stage 1 of 2 - Loading: /photos/Tom & Jerry.jpg")},
        {"LabelWorkLeftValue", QStringLiteral("Work left:"), QStringLiteral("0")},
        {"LabelEstimatedTimeValue", QStringLiteral("Estimated remaining time:"),
         QStringLiteral("00:00:00")},
        {"LabelPicturesFoundValue", QStringLiteral("Pictures found:"), QStringLiteral("1234")},
        {"LabelSimilarPicturesFoundValue", QStringLiteral("Similar pictures found:"),
         QStringLiteral("0")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Labels are found by object name; a renamed label fails the ASSERT and stops that case
        // only, since SCOPED_TRACE names it.
        auto* label = window.findChild<QLabel*>(QLatin1String(c.Name));
        ASSERT_TRUE(label);
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(label);
        ASSERT_TRUE(face);
        EXPECT_EQ(face->text(QAccessible::Name), c.Caption);
        EXPECT_EQ(face->text(QAccessible::Value), c.Value);
        ASSERT_TRUE(face->textInterface());
        // The text interface must give the same text as Value when read from 0 to its full
        // character count.
        EXPECT_EQ(face->textInterface()->text(0, face->textInterface()->characterCount()), c.Value);
    }
}
