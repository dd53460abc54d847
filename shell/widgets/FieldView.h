#pragma once

#include "shell/widgets/FlatLineEdit.h"

#include <QClipboard>

class CalculatorBinding;

namespace calculator {
class Field;
} // namespace calculator

// A text box that shows one of the calculator's fields and reports to the binding what the user
// does in it: key-downs, typed characters, pastes, its own edits (delete, cut, undo), caret and
// selection moves, and the focus entering it. It never changes the field itself: the binding
// shows it again after every event.
class FieldView : public FlatLineEdit {
    Q_OBJECT
public:
    FieldView(CalculatorBinding& binding, const calculator::Field& field,
              QWidget* parent = nullptr);

    const calculator::Field& field() const { return m_field; }

    // Shows the field's text, caret and selection as the calculator holds them, without
    // reporting anything back.
    void showField();
    // The selection's end that the caret is not at, in UTF-16 units; the caret without one.
    int anchorPosition() const;

    // The field's paste command: the clipboard's text goes to the calculator's paste rule.
    void pasteFrom(QClipboard::Mode mode);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void reportSelection();

    CalculatorBinding& m_binding;
    const calculator::Field& m_field;
    bool m_showing = false;
};
