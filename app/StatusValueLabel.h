#pragma once
// A one-line value label of the status group and the status bar. Its text is a status text of
// the session, which marks a literal "&" as "&&" (as accelerator-aware labels expect): it is
// drawn that way, elided in the middle when the label is too narrow, with the whole text as its
// tooltip. To assistive technology it is a label whose name is the caption beside it and whose
// text is the value.

#include <QLabel>

class TStatusValueLabel : public QLabel {
    Q_OBJECT
public:
    explicit TStatusValueLabel(const QString& Caption, const QString& Text = QString(),
                               QWidget* Parent = nullptr);

    // Sets the text and tells assistive technology that the value changed.
    void SetValue(const QString& Text);
    // The text as the user sees it: each "&&" as "&".
    QString ShownText() const;

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* Event) override;
};
