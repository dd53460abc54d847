#pragma once

#include <QObject>
#include <vector>

class MemoField;
class QAbstractButton;
class QLabel;
class QLineEdit;
class ToolkitButton;

namespace calculator {
class Calculator;
class Field;
} // namespace calculator

// Ties the calculator to the main window's widgets: shows its state in them after every event,
// and hands the focus moves of the buttons and the decimals field to it. The memo fields hand
// their own events over (MemoField).
class CalculatorBinding : public QObject {
    Q_OBJECT
public:
    explicit CalculatorBinding(calculator::Calculator& calculator, QObject* parent = nullptr);

    void addMemoField(MemoField* field);
    // The decimals field: its text goes to the calculator as the user edits it.
    void setDecimalsField(QLineEdit* field);
    void setBreakdownLabel(QLabel* label);
    void setCalculateButton(ToolkitButton* button);
    // A button whose focus means that no field has it.
    void addButton(QAbstractButton* button);

    // Shows every field's text (and the moved caret), the breakdown label, the calculate
    // button's colour and the focus as the calculator holds them.
    void showCalculator();
    // The widget that shows a field, or nullptr.
    QWidget* widgetFor(const calculator::Field& field) const;
    // Gives the field's widget the focus without handing the move back to the calculator.
    void focusWidgetOf(const calculator::Field& field);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    calculator::Calculator& m_calculator;
    std::vector<MemoField*> m_memoFields;
    std::vector<QAbstractButton*> m_buttons;
    QLineEdit* m_decimals = nullptr;
    QLabel* m_breakdown = nullptr;
    ToolkitButton* m_calculate = nullptr;
    bool m_showingDecimals = false;
};
