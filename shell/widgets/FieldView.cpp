#include "shell/widgets/FieldView.h"

#include <QAccessible>
#include <QAction>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>
#include <utility>

namespace {

// The field that has just told screen readers of its focus itself, until Qt's own focus event for
// it has gone by.
QObject* g_focusTold = nullptr;

// Hands every accessibility event to the platform's bridge, except Qt's second focus event for a
// field that told of its focus first. Orca drops the first of two focus events for one object as
// a duplicate, takes the caret event between them as a silent move and then ignores the second.
void withoutRepeatedFocus(QAccessibleEvent* event)
{
    if (event->type() == QAccessible::Focus) {
        QObject* told = std::exchange(g_focusTold, nullptr);
        if (told != nullptr && event->object() == told) {
            return;
        }
    }
    // Without a handler installed the event goes to the platform's bridge.
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(withoutRepeatedFocus);
}

} // namespace

FieldView::FieldView(QWidget* parent) : FlatLineEdit(parent)
{
    // Characters reach the text only through the listener: no input method commits, and no
    // drops, which would insert text past it.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setAcceptDrops(false);
    // Every other edit the text box makes by itself (Delete, cut, undo, the context menu's
    // Delete) is reported as the user's own edit.
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (!m_showing) {
            emit edited(text);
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

void FieldView::showText(const QString& wanted, int caret, int anchor)
{
    m_showing = true;
    if (text() != wanted) {
        setText(wanted);
    }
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
        emit selectionMoved();
    }
}

void FieldView::pasteFrom(QClipboard::Mode mode)
{
    emit pasted(QGuiApplication::clipboard()->text(mode));
}

void FieldView::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Paste)) {
        emit keyWentDown(*event);
        pasteFrom(QClipboard::Clipboard);
        return;
    }
    const QString characters = event->text();
    const bool commandKey =
        event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // Delete types no character on the original desktop; the text box deletes by itself.
    if (!characters.isEmpty() && !commandKey && characters.at(0) != QChar(0x7f)) {
        for (const char32_t character : characters.toUcs4()) {
            emit typed(character);
        }
        return;
    }
    const QString before = text();
    emit keyWentDown(*event);
    // The listener took the key when it showed another text in answer.
    if (text() != before) {
        return;
    }
    // Moving, selecting, copying, deleting: the text box does it and reports the outcome.
    FlatLineEdit::keyPressEvent(event);
}

void FieldView::focusInEvent(QFocusEvent* event)
{
    // Qt tells screen readers of the focus only after this handler, which moves the caret and
    // lets the listener change the text; Orca takes the first caret event of an unfocused text
    // box as a silent focus move, then ignores the focus event itself, and the field's name is
    // never said. The focus event goes first, and Qt's own that follows is held back.
    if (QAccessible::isActive()) {
        QAccessibleEvent focused(this, QAccessible::Focus);
        QAccessible::updateAccessibility(&focused);
        // Qt's own focus event follows within the same focus move; another handler installed
        // (a test's recorder) sees both.
        const QAccessible::UpdateHandler other =
            QAccessible::installUpdateHandler(withoutRepeatedFocus);
        if (other != nullptr && other != withoutRepeatedFocus) {
            QAccessible::installUpdateHandler(other);
        } else {
            g_focusTold = this;
            QTimer::singleShot(0, [] { g_focusTold = nullptr; });
        }
    }
    const int caret = cursorPosition();
    m_showing = true;
    FlatLineEdit::focusInEvent(event);
    const Qt::FocusReason reason = event->reason();
    // The amount fields select nothing when they are entered; QLineEdit selects all then.
    if (!m_selectsAllOnEntry && (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                                 reason == Qt::ShortcutFocusReason)) {
        deselect();
        setCursorPosition(caret);
    }
    m_showing = false;
    reportSelection();
    emit focusEntered(reason);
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
