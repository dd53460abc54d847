#include "shell/widgets/FieldView.h"

#include "calculator/Field.h"
#include "shell/binding/CalculatorBinding.h"
#include "shell/binding/Utf16Text.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>

FieldView::FieldView(CalculatorBinding& binding, const calculator::Field& field, QWidget* parent)
    : FlatLineEdit(parent), m_binding(binding), m_field(field)
{
    // Characters reach the field only through the calculator: no input method commits, and
    // no drops, which would insert text past it.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setAcceptDrops(false);
    // Every other edit the text box makes by itself (Delete, cut, undo, the context menu's
    // Delete) goes to the calculator as the user's own edit.
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (!m_showing) {
            m_binding.edited(*this, text);
        }
    });
    connect(this, &QLineEdit::cursorPositionChanged, this, [this] { reportSelection(); });
    connect(this, &QLineEdit::selectionChanged, this, [this] { reportSelection(); });
}

int FieldView::anchorPosition() const
{
    if (!hasSelectedText()) {
        return cursorPosition();
    }
    const int start = selectionStart();
    return cursorPosition() == start ? selectionEnd() : start;
}

void FieldView::showField()
{
    const QString wanted = utf16::toQString(m_field.textRef());
    m_showing = true;
    if (text() != wanted) {
        setText(wanted);
    }
    const int caret = utf16::toUtf16(wanted, m_field.caretPosition());
    const int anchor = utf16::toUtf16(wanted, m_field.anchorPosition());
    if (cursorPosition() != caret || anchorPosition() != anchor) {
        if (anchor == caret) {
            setCursorPosition(caret);
        } else {
            setSelection(anchor, caret - anchor);
        }
    }
    m_showing = false;
}

void FieldView::reportSelection()
{
    if (!m_showing) {
        m_binding.selected(*this);
    }
}

void FieldView::pasteFrom(QClipboard::Mode mode)
{
    m_binding.pasted(*this, QGuiApplication::clipboard()->text(mode));
}

void FieldView::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Paste)) {
        m_binding.keyWentDown(*this, *event);
        pasteFrom(QClipboard::Clipboard);
        return;
    }
    const QString typed = event->text();
    const bool commandKey =
        event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // Delete types no character on the original desktop; the text box deletes by itself.
    if (!typed.isEmpty() && !commandKey && typed.at(0) != QChar(0x7f)) {
        for (const char32_t character : typed.toUcs4()) {
            m_binding.typed(*this, character);
        }
        return;
    }
    const std::string before = m_field.text();
    m_binding.keyWentDown(*this, *event);
    if (m_field.textRef() != before) {
        return;
    }
    // Moving, selecting, copying, deleting: the text box does it and reports the outcome.
    FlatLineEdit::keyPressEvent(event);
}

void FieldView::focusInEvent(QFocusEvent* event)
{
    m_showing = true;
    FlatLineEdit::focusInEvent(event);
    const Qt::FocusReason reason = event->reason();
    // The original selects nothing when a memo field is entered; QLineEdit selects all then.
    if (m_field.isMemo() && (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                             reason == Qt::ShortcutFocusReason)) {
        deselect();
        setCursorPosition(utf16::toUtf16(text(), m_field.caretPosition()));
    }
    m_showing = false;
    reportSelection();
    m_binding.focusEntered(this, reason);
}

void FieldView::contextMenuEvent(QContextMenuEvent* event)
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

void FieldView::mouseReleaseEvent(QMouseEvent* event)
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
