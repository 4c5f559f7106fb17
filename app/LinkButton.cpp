/*
 * Draws a flat push button as link-coloured text and underlines it by changing the font on mouse
 * enter and leave. Its size hint and painting use the same 4 px side inset.
 */
#include "app/LinkButton.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

TLinkButton::TLinkButton(const QString& Text, QWidget* Parent) : QPushButton(Text, Parent) {
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

void TLinkButton::SetUnderline(bool On) {
    QFont f = font();
    f.setUnderline(On);
    setFont(f);
}

void TLinkButton::enterEvent(QEnterEvent* Event) {
    SetUnderline(true);
    QPushButton::enterEvent(Event);
}

void TLinkButton::leaveEvent(QEvent* Event) {
    SetUnderline(false);
    QPushButton::leaveEvent(Event);
}

QSize TLinkButton::sizeHint() const {
    const QFontMetrics metrics(font());
    // The extra 8 px is the 4 px inset on each side used when painting.
    return QSize(metrics.horizontalAdvance(text()) + 8, metrics.height() + 6);
}

void TLinkButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
    // A disabled link is drawn in the disabled window text colour instead of the link colour.
    painter.setPen(palette().color(group, isEnabled() ? QPalette::Link : QPalette::WindowText));
    const QRect area = rect().adjusted(4, 0, -4, 0);
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    // No bevel is drawn, so keyboard focus is shown with the style's focus rectangle.
    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}
