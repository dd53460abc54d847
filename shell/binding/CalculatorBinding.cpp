#include "shell/binding/CalculatorBinding.h"

#include "shell/binding/Utf16Text.h"
#include "shell/binding/VirtualKey.h"
#include "shell/desktop/DesktopServices.h"
#include "shell/look/FormColors.h"
#include "shell/transfer/NoValueTransfer.h"
#include "shell/widgets/FieldView.h"
#include "shell/widgets/PictureButton.h"

#include <QAbstractButton>
#include <QFocusEvent>
#include <QLabel>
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

void CalculatorBinding::addFieldView(FieldView* view)
{
    m_views.push_back(view);
}

void CalculatorBinding::setBreakdownLabel(QLabel* label)
{
    m_breakdown = label;
}

void CalculatorBinding::setCalculateButton(PictureButton* button)
{
    m_calculate = button;
}

void CalculatorBinding::addButton(QAbstractButton* button)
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

calculator::Field& CalculatorBinding::fieldOf(const FieldView& view)
{
    for (calculator::Field* field : m_calculator.allFields()) {
        if (field == &view.field()) {
            return *field;
        }
    }
    // Every view is made for one of this calculator's fields.
    std::abort();
}

FieldView* CalculatorBinding::viewOf(const calculator::Field& field) const
{
    const auto found = std::find_if(m_views.begin(), m_views.end(),
                                    [&field](FieldView* view) { return &view->field() == &field; });
    return found == m_views.end() ? nullptr : *found;
}

void CalculatorBinding::detach()
{
    m_detached = true;
    for (QAbstractButton* button : m_buttons) {
        button->removeEventFilter(this);
    }
    m_views.clear();
    m_buttons.clear();
    m_breakdown = nullptr;
    m_calculate = nullptr;
    m_timer = nullptr;
}

// --- What the user did

void CalculatorBinding::keyWentDown(FieldView& view, const QKeyEvent& event)
{
    if (m_detached) {
        return;
    }
    m_calculator.keyDown(fieldOf(view), calculatorKey(event));
}

void CalculatorBinding::typed(FieldView& view, char32_t character)
{
    if (m_detached) {
        return;
    }
    m_calculator.typeCharacter(fieldOf(view), character);
}

void CalculatorBinding::pasted(FieldView& view, const QString& clipboardText)
{
    if (m_detached) {
        return;
    }
    m_calculator.paste(fieldOf(view), toUtf8(utf16::toFieldLineBreaks(clipboardText)));
}

void CalculatorBinding::edited(FieldView& view, const QString& text)
{
    if (m_detached) {
        return;
    }
    m_calculator.edit(fieldOf(view), toUtf8(text), toCharacters(text, view.cursorPosition()));
}

void CalculatorBinding::selected(FieldView& view)
{
    if (m_detached) {
        return;
    }
    const QString text = view.text();
    m_calculator.select(fieldOf(view), toCharacters(text, view.anchorPosition()),
                        toCharacters(text, view.cursorPosition()));
}

void CalculatorBinding::focusEntered(FieldView* view, Qt::FocusReason reason)
{
    // Switching between programs runs no exit or enter handler on the original desktop.
    if (m_detached || reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) {
        return;
    }
    calculator::Field* field = view ? &fieldOf(*view) : nullptr;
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
    for (FieldView* view : m_views) {
        view->showField();
    }
    if (m_breakdown) {
        const QString breakdown = toQString(calculator.bilgi());
        if (m_breakdown->text() != breakdown) {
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
    view->showField();
    if (!view->hasFocus()) {
        view->setFocus(Qt::ActiveWindowFocusReason);
    }
    view->showField();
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
