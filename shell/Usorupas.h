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

    QPlainTextEdit* RichEdit1() const { return m_richEdit; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QPlainTextEdit* m_richEdit;
    bool m_loaded = false;
};
