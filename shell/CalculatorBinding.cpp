/*
 * Ties a calculator to the decimals line edit, the memo fields, the breakdown label and the
 * calculate button. Input flows in from the widgets: the decimals text comes through textEdited,
 * and focus-ins on the decimals field and the registered buttons come through eventFilter. After
 * each input, showCalculator copies the calculator's texts, colour and focus back into the
 * widgets. Memo fields report their own edits and only have their text shown from here.
 * m_showingDecimals is set while the binding writes the decimals text itself, and edits are
 * ignored during that time.
 */
#include "shell/CalculatorBinding.h"

#include "calculator/Calculator.h"
#include "shell/FormColors.h"
#include "shell/MemoField.h"
#include "shell/TextPositions.h"
#include "shell/ToolkitButton.h"

#include <QAbstractButton>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>

using textpositions::toCharacters;
using textpositions::toQString;
using textpositions::toUtf8;

CalculatorBinding::CalculatorBinding(calculator::Calculator& calculator, QObject* parent)
    : QObject(parent), m_calculator(calculator)
{}

void CalculatorBinding::addMemoField(MemoField* field)
{
    m_memoFields.push_back(field);
}

void CalculatorBinding::setDecimalsField(QLineEdit* field)
{
    m_decimals = field;
    // The filter is what lets a focus-in on this field reach eventFilter and move the calculator's
    // focus.
    field->installEventFilter(this);
    connect(field, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (m_showingDecimals) {
            return;
        }
        // The caret goes over as a character count, not as Qt's UTF-16 index.
        m_calculator.edit(m_calculator.txtbasamaksayisi, toUtf8(text),
                          toCharacters(text, m_decimals->cursorPosition()));
        showCalculator();
    });
}

void CalculatorBinding::setBreakdownLabel(QLabel* label)
{
    m_breakdown = label;
}

void CalculatorBinding::setCalculateButton(ToolkitButton* button)
{
    m_calculate = button;
}

void CalculatorBinding::addButton(QAbstractButton* button)
{
    m_buttons.push_back(button);
    button->installEventFilter(this);
}

void CalculatorBinding::showCalculator()
{
    for (MemoField* field : m_memoFields) {
        field->showField();
    }
    if (m_decimals) {
        const QString decimals = toQString(m_calculator.txtbasamaksayisi.textRef());
        // Text is set only when it differs, because setting it on a QLineEdit moves the caret and
        // drops the selection.
        if (m_decimals->text() != decimals) {
            m_showingDecimals = true;
            m_decimals->setText(decimals);
            m_showingDecimals = false;
        }
    }
    if (m_breakdown) {
        const QString breakdown = toQString(m_calculator.bilgi());
        if (m_breakdown->text() != breakdown) {
            m_breakdown->setText(breakdown);
        }
    }
    if (m_calculate) {
        // A default QColor is passed when the colour is not red.
        m_calculate->setNormalColor(m_calculator.hesaplaColor() == calculator::ButtonColor::Red
                                        ? formcolors::red()
                                        : QColor());
    }
    if (const calculator::Field* focused = m_calculator.focused()) {
        QWidget* widget = widgetFor(*focused);
        // Focus is moved only to a visible widget that lacks it, so a field that already has focus
        // is not refocused and its caret is not disturbed.
        if (widget && !widget->hasFocus() && widget->isVisible()) {
            focusWidgetOf(*focused);
        }
    }
}

QWidget* CalculatorBinding::widgetFor(const calculator::Field& field) const
{
    // Fields are matched by address, not by text.
    if (&field == &m_calculator.txtbasamaksayisi) {
        return m_decimals;
    }
    const auto found = std::find_if(m_memoFields.begin(), m_memoFields.end(),
                                    [&field](MemoField* memo) { return &memo->field() == &field; });
    // Buttons and unregistered fields give nullptr, so showCalculator and focusWidgetOf leave the
    // focus alone for them.
    return found == m_memoFields.end() ? nullptr : *found;
}

void CalculatorBinding::focusWidgetOf(const calculator::Field& field)
{
    // The calculator already holds this field as focused, so the focus-in that follows hands
    // nothing back.
    if (QWidget* widget = widgetFor(field)) {
        widget->setFocus(Qt::OtherFocusReason);
    }
}

bool CalculatorBinding::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Switching between programs runs no exit or enter handler on the original desktop.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            // A focus-in on any watched widget other than the decimals field, such as a registered
            // button, means no field has focus.
            calculator::Field* target =
                watched == m_decimals ? &m_calculator.txtbasamaksayisi : nullptr;
            // This comparison makes a focus-in that focusWidgetOf caused do nothing, because the
            // calculator already holds that field.
            if (m_calculator.focused() != target) {
                m_calculator.focusField(target);
                showCalculator();
            }
        }
    }
    // The event is passed on and never consumed here, so the widgets still take focus as usual.
    return QObject::eventFilter(watched, event);
}
