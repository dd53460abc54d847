#pragma once

#include <QLineEdit>

// A text box without the sunken 3-D border: a one-pixel frame in a shade of the container's
// colour that takes the highlight colour while the box has the focus or the mouse is over it.
// A text holding a character that its font lacks is shown with fallback fonts.
class FlatLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit FlatLineEdit(QWidget* parent = nullptr);

    // The frame's colour in the current state.
    QColor frameColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};
