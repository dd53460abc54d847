#pragma once

#include "calculator/Calculator.h"
#include "calculator/Desktop.h"
#include "shell/transfer/ValueTransferInterface.h"

#include <QObject>
#include <QString>
#include <cstddef>
#include <memory>
#include <vector>

class Announcer;
class DesktopServices;
class FieldView;
class FormLabel;
class QKeyEvent;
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

    // Ties a view to one of this calculator's fields: the view's reports go to the field, and
    // the field is shown in it.
    void addFieldView(FieldView* view, const calculator::Field& field);
    void setBreakdownLabel(FormLabel* label);
    void setCalculateButton(PictureButton* button);
    // Where recalculations tell screen readers what they changed.
    void setAnnouncer(Announcer* announcer);
    // A button or a link: a control whose focus means that no field has it.
    void addButton(QWidget* button);
    // The reminder timer, switched on and off as the calculator's reminder is.
    void setReminderTimer(QTimer* timer);
    // The F2 transfer; the binding does not own it. nullptr restores the one that does nothing.
    void setValueTransfer(ValueTransferInterface* transfer);

    // The calculate button's click: recalculates as the field left last.
    void calculateClicked();

    // Stops handing reports to the calculator and forgets the widgets, which are about to go.
    void detach();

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
    struct ShownField {
        FieldView* view;
        calculator::Field* field;
    };

    // --- What the user did, as the views report it. Positions are the views' UTF-16 ones.
    void keyWentDown(const ShownField& shown, const QKeyEvent& event);
    void typed(const ShownField& shown, char32_t character);
    void pasted(const ShownField& shown, const QString& clipboardText);
    // The text box's own edit: its new text, the caret where the box left it.
    void edited(const ShownField& shown, const QString& text);
    void selected(const ShownField& shown);
    // The focus entered a field (nullptr: a button or a link).
    void focusEntered(calculator::Field* field, Qt::FocusReason reason);

    calculator::Field& fieldOf(const calculator::Field& field);
    // Gives the field the calculator holds as active Qt's focus, with its caret and selection,
    // when the window has come back (from the tray, minimised, after F2, by a second launch).
    void keepActiveField();
    FieldView* viewOf(const calculator::Field& field) const;
    static void showField(FieldView& view, const calculator::Field& field);
    std::vector<QString> shownTexts() const;
    // Tells screen readers once, while a field has the focus, which other fields a
    // recalculation changed and what they now hold; they would not hear of it otherwise.
    void announceChanges(const std::vector<QString>& before);

    DesktopServices& m_services;
    QWidget* m_window;
    QString m_title;
    std::unique_ptr<ValueTransferInterface> m_noTransfer;
    ValueTransferInterface* m_transfer;
    calculator::Calculator m_calculator;
    std::vector<ShownField> m_views;
    std::vector<QWidget*> m_buttons;
    FormLabel* m_breakdown = nullptr;
    Announcer* m_announcer = nullptr;
    PictureButton* m_calculate = nullptr;
    QTimer* m_timer = nullptr;
    std::size_t m_timerStartsShown = 0;
    bool m_showing = false;
    bool m_detached = false;
};
