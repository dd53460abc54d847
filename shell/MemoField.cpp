#include "shell/MemoField.h"

#include "calculator/Calculator.h"
#include "calculator/Field.h"
#include "shell/TextPositions.h"
#include "shell/VirtualKey.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>

using textpositions::toCharacters;
using textpositions::toQString;
using textpositions::toUtf16;
using textpositions::toUtf8;

MemoField::MemoField(calculator::Calculator& calculator, calculator::Field& field,
                     std::function<void()> afterEvent, QWidget* parent)
    : FlatLineEdit(parent), m_calculator(calculator), m_field(field),
      m_afterEvent(std::move(afterEvent))
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Characters reach the field only through the key filter: no input method commits, and
    // no drops, which would insert text past it.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setAcceptDrops(false);
    // Every other edit the text box makes by itself (Delete, cut, undo, the context menu's
    // Delete) arrives here and goes to the calculator as the user's own edit.
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (!m_showing) {
            forwardEdit(text);
        }
    });
}

bool MemoField::showsField() const
{
    return text() == toQString(m_field.textRef());
}

void MemoField::showField()
{
    const QString wanted = toQString(m_field.textRef());
    m_showing = true;
    const bool textChanged = text() != wanted;
    if (textChanged) {
        setText(wanted);
    }
    if (textChanged || m_field.caretPosition() != m_knownCaret) {
        setCursorPosition(toUtf16(wanted, m_field.caretPosition()));
    }
    m_knownCaret = m_field.caretPosition();
    m_showing = false;
}

void MemoField::syncCaret()
{
    if (!showsField()) {
        showField();
    }
    const QString shown = text();
    const int caret = cursorPosition();
    if (hasSelectedText()) {
        // The anchor is the end of the selection that the caret is not at.
        const int start = selectionStart();
        const int anchor = caret == start ? selectionEnd() : start;
        m_field.setSelection(toCharacters(shown, anchor), toCharacters(shown, caret));
    } else {
        m_field.setCaretPosition(toCharacters(shown, caret));
    }
    m_knownCaret = m_field.caretPosition();
}

void MemoField::forwardEdit(const QString& text)
{
    m_calculator.edit(m_field, toUtf8(text), toCharacters(text, cursorPosition()));
    m_afterEvent();
}

void MemoField::pasteFrom(QClipboard::Mode mode)
{
    const QString clip = textpositions::toFieldLineBreaks(QGuiApplication::clipboard()->text(mode));
    syncCaret();
    m_calculator.paste(m_field, toUtf8(clip));
    m_afterEvent();
}

void MemoField::keyPressEvent(QKeyEvent* event)
{
    syncCaret();
    const int virtualKey = windowsVirtualKey(*event);
    if (event->matches(QKeySequence::Paste)) {
        m_calculator.keyDown(m_field, virtualKey);
        m_afterEvent();
        pasteFrom(QClipboard::Clipboard);
        return;
    }
    const QString typed = event->text();
    const bool commandKey =
        event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // Delete types no character on the original desktop; the text box deletes by itself.
    if (!typed.isEmpty() && !commandKey && typed.at(0) != QChar(0x7f)) {
        for (const char32_t character : typed.toUcs4()) {
            m_calculator.typeCharacter(m_field, character);
            m_afterEvent();
            syncCaret();
        }
        return;
    }
    const std::string before = m_field.text();
    m_calculator.keyDown(m_field, virtualKey);
    m_afterEvent();
    if (m_field.textRef() != before) {
        return;
    }
    // Moving, selecting, copying, deleting: the text box does it; an edit comes back through
    // textEdited.
    FlatLineEdit::keyPressEvent(event);
}

void MemoField::focusInEvent(QFocusEvent* event)
{
    FlatLineEdit::focusInEvent(event);
    const Qt::FocusReason reason = event->reason();
    // The original selects nothing when a memo field is entered; QLineEdit selects all then.
    if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
        reason == Qt::ShortcutFocusReason) {
        deselect();
        setCursorPosition(toUtf16(text(), m_field.caretPosition()));
    }
    // Switching between programs runs no enter handler on the original desktop.
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) {
        return;
    }
    if (m_calculator.focused() != &m_field) {
        m_calculator.focusField(&m_field);
        m_afterEvent();
    }
}

void MemoField::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createStandardContextMenu();
    // The menu's Paste goes through the calculator's paste rule like Ctrl+V. Qt 6.4 names
    // none of the menu's actions; its Paste is the one with QLineEdit's own caption.
    const QString pasteCaption = QCoreApplication::translate("QLineEdit", "&Paste");
    for (QAction* action : menu->actions()) {
        if (action->text().startsWith(pasteCaption)) {
            disconnect(action, &QAction::triggered, nullptr, nullptr);
            connect(action, &QAction::triggered, this,
                    [this] { pasteFrom(QClipboard::Clipboard); });
        }
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void MemoField::mouseReleaseEvent(QMouseEvent* event)
{
    // X11's middle-button paste of the selection is a paste command too.
    if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
        deselect();
        setCursorPosition(cursorPositionAt(event->position().toPoint()));
        pasteFrom(QClipboard::Selection);
        return;
    }
    FlatLineEdit::mouseReleaseEvent(event);
}
