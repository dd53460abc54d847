#pragma once

#include "shell/widgets/FlatLineEdit.h"

#include <QClipboard>

class QKeyEvent;

// A text box that reports what the user does in it through its signals: key-downs, typed
// characters, pastes, its own edits (delete, cut, undo), caret and selection moves, and the focus
// entering it. It never takes a character in by itself: whoever listens decides the text and
// shows it again with showText(), which reports nothing back.
class FieldView : public FlatLineEdit {
    Q_OBJECT
public:
    explicit FieldView(QWidget* parent = nullptr);

    // Shows a text with the caret and the selection's other end (UTF-16 positions), without
    // reporting anything back.
    void showText(const QString& text, int caret, int anchor);
    // The selection's end that the caret is not at, in UTF-16 units; the caret without one.
    int anchorPosition() const;

    // Whether the focus entering by Tab or an access key selects the whole text, as a text box
    // does, or leaves the caret where it was (the amount fields).
    void setSelectsAllOnEntry(bool selectsAll) { m_selectsAllOnEntry = selectsAll; }
    bool selectsAllOnEntry() const { return m_selectsAllOnEntry; }

    // The field's paste command: the clipboard's text is reported as pasted.
    void pasteFrom(QClipboard::Mode mode);

signals:
    // A key went down that types no character (or a paste key). When the listener changes the
    // shown text in answer, the key is taken; otherwise the text box acts on it.
    void keyWentDown(const QKeyEvent& event);
    void typed(char32_t character);
    void pasted(const QString& clipboardText);
    // The text box's own edit: its new text, the caret where the box left it.
    void edited(const QString& text);
    // The caret or the selection moved (read them with cursorPosition() and anchorPosition()).
    void selectionMoved();
    void focusEntered(Qt::FocusReason reason);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void reportSelection();

    bool m_showing = false;
    bool m_selectsAllOnEntry = true;
};
