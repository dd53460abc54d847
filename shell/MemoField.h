#pragma once

#include "shell/FlatLineEdit.h"

#include <QClipboard>
#include <cstddef>
#include <functional>

namespace calculator {
class Calculator;
class Field;
} // namespace calculator

// One of the eight amount and rate fields. It shows the calculator's field and hands what the
// user does to the calculator: key-downs, typed characters through the key filter, pastes and
// other edits, and the focus entering it. The calculator's text stays the only truth: after
// each event the window shows what the calculator holds.
class MemoField : public FlatLineEdit {
    Q_OBJECT
public:
    // `afterEvent` runs after every event handed to the calculator and shows its state.
    MemoField(calculator::Calculator& calculator, calculator::Field& field,
              std::function<void()> afterEvent, QWidget* parent = nullptr);

    calculator::Field& field() const { return m_field; }

    // Shows the field's text and, when the calculator moved it, its caret, without handing
    // the change back to the calculator.
    void showField();

    // The field's paste command: the clipboard's text goes to the calculator's paste rule.
    void pasteFrom(QClipboard::Mode mode);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void forwardEdit(const QString& text);
    // Hands the caret and the selection that the user made in the widget to the field.
    void syncCaret();
    bool showsField() const;

    calculator::Calculator& m_calculator;
    calculator::Field& m_field;
    std::function<void()> m_afterEvent;
    // The field's caret as last exchanged with the widget: a different one was moved by the
    // calculator.
    std::size_t m_knownCaret = 0;
    bool m_showing = false;
};
