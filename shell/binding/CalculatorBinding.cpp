#include "shell/binding/CalculatorBinding.h"

#include "shell/accessibility/Announcer.h"
#include "shell/binding/SpokenBreakdown.h"
#include "shell/binding/Utf16Text.h"
#include "shell/binding/KeyOfEvent.h"
#include "shell/desktop/DesktopServices.h"
#include "shell/look/FormColors.h"
#include "shell/transfer/NoValueTransfer.h"
#include "shell/widgets/FieldView.h"
#include "shell/widgets/FormLabel.h"
#include "shell/widgets/PictureButton.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QTimer>
#include <algorithm>
#include <cstdlib>

using utf16::toCharacters;
using utf16::toQString;
using utf16::toUtf8;

CalculatorBinding::CalculatorBinding(DesktopServices& services, QWidget* window,
                                     const QString& title)
    : m_services(services), m_window(window), m_title(title),
      m_noTransfer(std::make_unique<NoValueTransfer>()), m_transfer(m_noTransfer.get()),
      m_calculator(*this)
{
    // The window's activation, to put the caret back where the calculator has it.
    if (m_window) {
        m_window->installEventFilter(this);
    }
}

CalculatorBinding::~CalculatorBinding() = default;

void CalculatorBinding::addFieldView(FieldView* view, const calculator::Field& field)
{
    const ShownField shown{view, &fieldOf(field)};
    m_views.push_back(shown);
    connect(view, &FieldView::keyWentDown, this,
            [this, shown](const QKeyEvent& event) { keyWentDown(shown, event); });
    connect(view, &FieldView::typed, this,
            [this, shown](char32_t character) { typed(shown, character); });
    connect(view, &FieldView::pasted, this,
            [this, shown](const QString& text) { pasted(shown, text); });
    connect(view, &FieldView::edited, this,
            [this, shown](const QString& text) { edited(shown, text); });
    connect(view, &FieldView::selectionMoved, this, [this, shown] { selected(shown); });
    connect(view, &FieldView::focusEntered, this,
            [this, shown](Qt::FocusReason reason) { focusEntered(shown.field, reason); });
}

void CalculatorBinding::setBreakdownLabel(FormLabel* label)
{
    m_breakdown = label;
}

void CalculatorBinding::setAnnouncer(Announcer* announcer)
{
    m_announcer = announcer;
}

void CalculatorBinding::setCalculateButton(PictureButton* button)
{
    m_calculate = button;
}

void CalculatorBinding::addButton(QWidget* button)
{
    m_buttons.push_back(button);
    button->installEventFilter(this);
}

void CalculatorBinding::setReminderTimer(QTimer* timer)
{
    m_timer = timer;
}

void CalculatorBinding::setValueTransfer(ValueTransferInterface* transfer)
{
    m_transfer = transfer ? transfer : m_noTransfer.get();
}

calculator::Field& CalculatorBinding::fieldOf(const calculator::Field& field)
{
    for (calculator::Field* own : m_calculator.allFields()) {
        if (own == &field) {
            return *own;
        }
    }
    // Every view is made for one of this calculator's fields.
    std::abort();
}

FieldView* CalculatorBinding::viewOf(const calculator::Field& field) const
{
    const auto found = std::find_if(m_views.begin(), m_views.end(),
                                    [&field](const ShownField& shown) { return shown.field == &field; });
    return found == m_views.end() ? nullptr : found->view;
}

void CalculatorBinding::detach()
{
    m_detached = true;
    for (QWidget* button : m_buttons) {
        button->removeEventFilter(this);
    }
    for (const ShownField& shown : m_views) {
        disconnect(shown.view, nullptr, this, nullptr);
    }
    m_views.clear();
    m_buttons.clear();
    m_breakdown = nullptr;
    m_announcer = nullptr;
    m_calculate = nullptr;
    m_timer = nullptr;
}

// --- What the user did

void CalculatorBinding::keyWentDown(const ShownField& shown, const QKeyEvent& event)
{
    if (m_detached) {
        return;
    }
    const bool recalculates = event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
    const std::vector<QString> before = recalculates ? shownTexts() : std::vector<QString>();
    m_calculator.keyDown(*shown.field, calculatorKey(event));
    if (recalculates) {
        announceChanges(before);
    }
}

void CalculatorBinding::calculateClicked()
{
    if (m_detached) {
        return;
    }
    const std::vector<QString> before = shownTexts();
    m_calculator.hesaplaClick();
    announceChanges(before);
}

std::vector<QString> CalculatorBinding::shownTexts() const
{
    std::vector<QString> texts;
    texts.reserve(m_views.size());
    for (const ShownField& shown : m_views) {
        texts.push_back(shown.view->text());
    }
    return texts;
}

void CalculatorBinding::announceChanges(const std::vector<QString>& before)
{
    // Reports after a detach, or a view list that changed meanwhile, have nothing to compare.
    if (m_detached || before.size() != m_views.size()) {
        return;
    }
    bool fieldFocused = false;
    QStringList changes;
    for (std::size_t i = 0; i < m_views.size(); ++i) {
        FieldView* view = m_views[i].view;
        if (view->hasFocus()) {
            fieldFocused = true;
        } else if (view->text() != before[i]) {
            // The new-lira amount in lira and kuruş, as the breakdown spells it out.
            const bool newLira = m_views[i].field == &m_calculator.txtyenitl && m_breakdown &&
                                 !m_breakdown->text().isEmpty();
            changes.append(view->accessibleName() + QLatin1Char(' ') +
                           (newLira ? m_breakdown->spokenText() : view->text()));
        }
    }
    if (fieldFocused && m_announcer && !changes.isEmpty()) {
        m_announcer->say(changes.join(QStringLiteral(", ")));
    }
}

void CalculatorBinding::typed(const ShownField& shown, char32_t character)
{
    if (m_detached) {
        return;
    }
    // Enter arrives as a typed carriage return: a key-down and the character in one.
    const bool recalculates = character == U'\r';
    const std::vector<QString> before = recalculates ? shownTexts() : std::vector<QString>();
    m_calculator.typeCharacter(*shown.field, character);
    if (recalculates) {
        announceChanges(before);
    }
}

void CalculatorBinding::pasted(const ShownField& shown, const QString& clipboardText)
{
    if (m_detached) {
        return;
    }
    m_calculator.paste(*shown.field, toUtf8(utf16::toFieldLineBreaks(clipboardText)));
}

void CalculatorBinding::edited(const ShownField& shown, const QString& text)
{
    if (m_detached) {
        return;
    }
    m_calculator.edit(*shown.field, toUtf8(text), toCharacters(text, shown.view->cursorPosition()));
}

void CalculatorBinding::selected(const ShownField& shown)
{
    if (m_detached) {
        return;
    }
    const QString text = shown.view->text();
    m_calculator.select(*shown.field, toCharacters(text, shown.view->anchorPosition()),
                        toCharacters(text, shown.view->cursorPosition()));
}

void CalculatorBinding::focusEntered(calculator::Field* field, Qt::FocusReason reason)
{
    // Switching between programs runs no exit or enter handler on the original desktop.
    if (m_detached || reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) {
        return;
    }
    if (m_calculator.focused() != field) {
        m_calculator.focusField(field);
    }
}

bool CalculatorBinding::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window) {
        if (event->type() == QEvent::WindowActivate) {
            // After the activation event Qt itself gives the focus to a widget of the window,
            // and which one depends on the platform (on GNOME's Wayland it was another field
            // after the window came back from the tray): the field is put back once that is done.
            QMetaObject::invokeMethod(this, &CalculatorBinding::keepActiveField,
                                      Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }
    if (event->type() == QEvent::FocusIn) {
        focusEntered(nullptr, static_cast<QFocusEvent*>(event)->reason());
    }
    return QObject::eventFilter(watched, event);
}

// --- The screen

void CalculatorBinding::show(const calculator::Calculator& calculator)
{
    // Giving a view the focus below reports it back, as an event whose end shows again.
    if (m_showing) {
        return;
    }
    m_showing = true;
    for (const ShownField& shown : m_views) {
        showField(*shown.view, *shown.field);
    }
    if (m_breakdown) {
        const QString breakdown = toQString(calculator.bilgi());
        if (m_breakdown->text() != breakdown) {
            m_breakdown->setSpokenText(spoken::breakdown(breakdown));
            m_breakdown->setText(breakdown);
        }
    }
    if (m_calculate) {
        m_calculate->setNormalColor(calculator.hesaplaColor() == calculator::ButtonColor::Red
                                        ? formcolors::red()
                                        : QColor());
    }
    if (m_timer) {
        // A timer switched on again starts a fresh period; one that stayed on keeps its own.
        if (!calculator.reminderTimerEnabled()) {
            m_timer->stop();
        } else if (!m_timer->isActive() || calculator.reminderTimerStarts() != m_timerStartsShown) {
            m_timer->start();
        }
        m_timerStartsShown = calculator.reminderTimerStarts();
    }
    if (const calculator::Field* focused = calculator.focused()) {
        FieldView* view = viewOf(*focused);
        if (view && !view->hasFocus() && view->isVisible()) {
            view->setFocus(Qt::OtherFocusReason);
        }
    }
    m_showing = false;
}

void CalculatorBinding::showField(FieldView& view, const calculator::Field& field)
{
    const QString text = toQString(field.textRef());
    view.showText(text, utf16::toUtf16(text, field.caretPosition()),
                  utf16::toUtf16(text, field.anchorPosition()));
}

void CalculatorBinding::keepActiveField()
{
    if (m_detached || !m_window || !m_window->isActiveWindow()) {
        return;
    }
    const calculator::Field* focused = m_calculator.focused();
    FieldView* view = focused ? viewOf(*focused) : nullptr;
    if (!view || !view->isVisible()) {
        return;
    }
    // The calculator's caret and selection first, so that the focus arriving reports them back
    // unchanged; and once more after it, over whatever the text box did on entering.
    showField(*view, *focused);
    if (!view->hasFocus()) {
        view->setFocus(Qt::ActiveWindowFocusReason);
    }
    showField(*view, *focused);
}

void CalculatorBinding::reportError(const std::string& message)
{
    m_services.reportError(m_window, m_title, toQString(message));
}

void CalculatorBinding::transferValue(const std::string& number)
{
    m_transfer->transfer(*this, toQString(number));
}

void CalculatorBinding::hideForTransfer()
{
    // The same hiding as the tray icon's toggle; the icon brings the window back.
    m_window->hide();
}

void CalculatorBinding::showAfterTransfer()
{
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}
