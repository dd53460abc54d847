#pragma once

#include <QPushButton>

// A flat push button with rounded corners whose thin border takes the highlight colour under
// the mouse or with the focus. Its access key (Alt with the underlined letter) clicks it at
// once without taking the focus, and Enter clicks it while it has the focus.
class FormButton : public QPushButton {
    Q_OBJECT
public:
    explicit FormButton(const QString& text, QWidget* parent = nullptr);

    // The face colour in the current state.
    virtual QColor faceColor() const;
    QColor borderColor() const;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

    // Draws the caption with its underlined access key, centred in `area`.
    void drawCaption(QPainter& painter, const QRect& area) const;
};
