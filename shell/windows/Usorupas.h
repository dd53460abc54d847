#pragma once

#include <QWidget>

class QPlainTextEdit;

// The help window: the fixed Turkish text on using the program and the questions and answers
// on the redenomination, read-only.
class TForm2 : public QWidget {
    Q_OBJECT
public:
    explicit TForm2(QWidget* parent = nullptr);

    // Shows the window at its last place and size and brings it to the front.
    void showInFront();

    // The text box; made, with its text, when the window is first shown or this is first asked.
    QPlainTextEdit* RichEdit1();

    void setVisible(bool visible) override;

protected:
    void moveEvent(QMoveEvent* event) override;

private:
    // Shrinks and moves the window, frame included, into the screen's available area.
    void keepOnScreen();

    bool m_framePlaced = false;
    QPlainTextEdit* m_richEdit = nullptr;
};
