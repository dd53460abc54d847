#pragma once

#include "calculator/Calculator.h"
#include "calculator/Desktop.h"
#include "shell/transfer/ValueTransferInterface.h"

#include <QObject>
#include <QString>
#include <cstddef>
#include <memory>
#include <vector>

class DesktopServices;
class FieldView;
class QAbstractButton;
class QKeyEvent;
class QLabel;
class QTimer;
class QWidget;
class PictureButton;

// The one tie between the calculator and the main window's widgets. It owns the calculator and
// is its desktop: the field views, the buttons and the timer report what the user did, it hands
// that to the calculator, and after every event it shows the calculator's state, in one place.
class CalculatorBinding : public QObject,
                          public calculator::Desktop,
                          public ValueTransferInterface::Caller {
    Q_OBJECT
public:
    // `window` is the main window: the parent of error reports and the window the transfer acts
    // for.
    CalculatorBinding(DesktopServices& services, QWidget* window, const QString& title);
    ~CalculatorBinding() override;

    calculator::Calculator& calculator() { return m_calculator; }

    void addFieldView(FieldView* view);
    void setBreakdownLabel(QLabel* label);
    void setCalculateButton(PictureButton* button);
    // A button whose focus means that no field has it.
    void addButton(QAbstractButton* button);
    // The reminder timer, switched on and off as the calculator's reminder is.
    void setReminderTimer(QTimer* timer);
    // The F2 transfer; the binding does not own it. nullptr restores the one that does nothing.
    void setValueTransfer(ValueTransferInterface* transfer);

    // Stops handing reports to the calculator and forgets the widgets, which are about to go.
    void detach();

    // --- What the user did, as the views report it. Positions are the views' UTF-16 ones.

    void keyWentDown(FieldView& view, const QKeyEvent& event);
    void typed(FieldView& view, char32_t character);
    void pasted(FieldView& view, const QString& clipboardText);
    // The text box's own edit: its new text, the caret where the box left it.
    void edited(FieldView& view, const QString& text);
    void selected(FieldView& view);
    // The focus entered a field's view, or a button (nullptr).
    void focusEntered(FieldView* view, Qt::FocusReason reason);

    // calculator::Desktop
    void show(const calculator::Calculator& calculator) override;
    void reportError(const std::string& message) override;
    void transferValue(const std::string& number) override;

    // ValueTransferInterface::Caller: the main window steps aside for the transfer's keys, and
    // comes back when nothing was typed.
    void hideForTransfer() override;
    void showAfterTransfer() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Gives the field the calculator holds as active Qt's focus, with its caret and selection,
    // when the window has come back (from the tray, minimised, after F2, by a second launch).
    void keepActiveField();
    calculator::Field& fieldOf(const FieldView& view);
    FieldView* viewOf(const calculator::Field& field) const;

    DesktopServices& m_services;
    QWidget* m_window;
    QString m_title;
    std::unique_ptr<ValueTransferInterface> m_noTransfer;
    ValueTransferInterface* m_transfer;
    calculator::Calculator m_calculator;
    std::vector<FieldView*> m_views;
    std::vector<QAbstractButton*> m_buttons;
    QLabel* m_breakdown = nullptr;
    PictureButton* m_calculate = nullptr;
    QTimer* m_timer = nullptr;
    std::size_t m_timerStartsShown = 0;
    bool m_showing = false;
    bool m_detached = false;
};
