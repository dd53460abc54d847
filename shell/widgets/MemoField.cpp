#include "shell/widgets/MemoField.h"

MemoField::MemoField(CalculatorBinding& binding, const calculator::Field& field, QWidget* parent)
    : FieldView(binding, field, parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}
