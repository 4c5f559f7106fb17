#pragma once
// A command shown as a link: link-coloured text with a hand cursor, underlined under the mouse.
// It is a button to the keyboard and to assistive technology.

#include <QPushButton>

class TLinkButton : public QPushButton {
    Q_OBJECT
public:
    explicit TLinkButton(const QString& Text, QWidget* Parent = nullptr);

protected:
    void enterEvent(QEnterEvent* Event) override;
    void leaveEvent(QEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;
    QSize sizeHint() const override;

private:
    void SetUnderline(bool On);
};
