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
    m_field.setCaretPosition(toCharacters(text(), cursorPosition()));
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
    if (!hasSelectedText()) {
        m_calculator.paste(m_field, toUtf8(clip));
        m_afterEvent();
        return;
    }
    // Over a selection the paste is one edit, as on the original desktop: the selection is
    // replaced by as much of the clipboard as the typed length limit leaves room for.
    const int start = selectionStart();
    QString result = text();
    result.remove(start, selectedText().size());
    const std::size_t length = toCharacters(result, static_cast<int>(result.size()));
    const std::size_t room = length < m_field.maxLength() ? m_field.maxLength() - length : 0;
    const QString inserted = clip.left(toUtf16(clip, room));
    if (inserted.isEmpty()) {
        return;
    }
    result.insert(start, inserted);
    m_calculator.edit(m_field, toUtf8(result),
                      toCharacters(result, start + static_cast<int>(inserted.size())));
    m_afterEvent();
}

void MemoField::typeCharacter(char32_t character, int virtualKey)
{
    if (!hasSelectedText()) {
        m_calculator.typeCharacter(m_field, character);
        return;
    }
    // Typing over a selection: the key goes down, the key filter decides, and a passing
    // character replaces the selection within the typed length limit.
    const QString before = text();
    const int start = selectionStart();
    const int length = static_cast<int>(selectedText().size());
    m_calculator.keyDown(m_field, virtualKey);
    char32_t key = character;
    if (!m_calculator.keyPress(m_field, key) || key == 0 || !showsField() || text() != before) {
        return;
    }
    QString after = before;
    after.remove(start, length);
    int caret = start;
    if (key != U'\b') {
        const QString inserted = QString::fromUcs4(&key, 1);
        if (toCharacters(after, static_cast<int>(after.size())) + 1 > m_field.maxLength()) {
            return;
        }
        after.insert(start, inserted);
        caret += static_cast<int>(inserted.size());
    }
    m_calculator.edit(m_field, toUtf8(after), toCharacters(after, caret));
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
            typeCharacter(character, virtualKey);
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
