/*
 * Shows one status value as a single line, elided in the middle, with the full text as tooltip
 * only while it is cut. ShownText turns each doubled ampersand into one. An accessibility factory,
 * installed once at the first label's construction, exposes the caption as the name and ShownText
 * as value and text. SetValue reports each change to assistive technology.
 */
#include "app/StatusValueLabel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>

namespace {

// The label as a static text: the caption as its name, the value as its text and value.
class TStatusValueAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit TStatusValueAccessible(TStatusValueLabel* Label)
        : QAccessibleWidget(Label, QAccessible::StaticText) {}

    // Returning the text interface here is what lets screen readers query the value through the
    // read-only methods below.
    void* interface_cast(QAccessible::InterfaceType Type) override {
        if (Type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(Type);
    }
    QString text(QAccessible::Text Kind) const override {
        if (Kind == QAccessible::Value)
            return Label()->ShownText();
        return QAccessibleWidget::text(Kind);
    }

    // QAccessibleTextInterface: read-only text without selection or caret.
    void selection(int, int* Start, int* End) const override { *Start = *End = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int Start, int End) const override {
        // QString::mid clamps out-of-range positions, so a bad range gives shorter or empty text
        // rather than failing.
        return Label()->ShownText().mid(Start, End - Start);
    }
    int characterCount() const override { return int(Label()->ShownText().size()); }
    QRect characterRect(int) const override { return QRect(); }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* Start, int* End) const override {
        *Start = *End = 0;
        return QString();
    }

private:
    TStatusValueLabel* Label() const { return static_cast<TStatusValueLabel*>(widget()); }
};

QAccessibleInterface* StatusValueAccessibleFactory(const QString& ClassName, QObject* Object) {
    // Any other object gets nullptr, which leaves it to other factories or to Qt's default
    // accessibility.
    if (ClassName == QLatin1String("TStatusValueLabel") && Object && Object->isWidgetType())
        return new TStatusValueAccessible(static_cast<TStatusValueLabel*>(Object));
    return nullptr;
}

} // namespace

TStatusValueLabel::TStatusValueLabel(const QString& Caption, const QString& Text, QWidget* Parent)
    : QLabel(Text, Parent) {
    // The static local runs its initialiser once, so the factory is installed only on the first
    // construction.
    static const bool registered = [] {
        QAccessible::installFactory(StatusValueAccessibleFactory);
        return true;
    }();
    (void)registered;
    setAccessibleName(Caption);
    setTextFormat(Qt::PlainText);
    // Ignored horizontal sizing lets the layout make the label narrower than its text; paintEvent
    // elides to fit.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void TStatusValueLabel::SetValue(const QString& Text) {
    // An unchanged value sends no text update event.
    if (Text == text())
        return;
    // The old shown text is taken before setText, so the update event reports the full text
    // replaced from position 0.
    const QString old = ShownText();
    setText(Text);
    if (QAccessible::isActive()) {
        QAccessibleTextUpdateEvent event(this, 0, old, ShownText());
        QAccessible::updateAccessibility(&event);
    }
}

QString TStatusValueLabel::ShownText() const {
    const QString source = text();
    QString shown;
    shown.reserve(source.size());
    for (qsizetype i = 0; i < source.size(); ++i) {
        if (source.at(i) == QLatin1Char('&') && i + 1 < source.size() &&
            source.at(i + 1) == QLatin1Char('&'))
            ++i;
        shown += source.at(i);
    }
    return shown;
}

QSize TStatusValueLabel::minimumSizeHint() const {
    const QFontMetrics metrics(font());
    // The minimum width fits a value such as "00:00:00".
    return QSize(metrics.horizontalAdvance(QStringLiteral("00:00:00")), metrics.height());
}

QSize TStatusValueLabel::sizeHint() const {
    const QFontMetrics metrics(font());
    return QSize(metrics.horizontalAdvance(ShownText()) + 2, metrics.height());
}

void TStatusValueLabel::paintEvent(QPaintEvent*) {
    const QRect area = contentsRect();
    const QString shown = ShownText();
    const QString elided = fontMetrics().elidedText(shown, Qt::ElideMiddle, area.width());
    // The tooltip holds the full text only when it was cut. Comparing first avoids setting it
    // again on every paint.
    const QString tip = elided == shown ? QString() : shown;
    if (toolTip() != tip)
        setToolTip(tip);
    QPainter painter(this);
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    // The label's own alignment is kept, combined with single-line drawing.
    painter.drawText(area, int(alignment()) | Qt::TextSingleLine, elided);
}
