#pragma once

#include "shell/widgets/FieldView.h"

// One of the eight amount and rate fields: right-aligned; Enter inserts no line break, it
// recalculates.
class MemoField : public FieldView {
    Q_OBJECT
public:
    MemoField(CalculatorBinding& binding, const calculator::Field& field,
              QWidget* parent = nullptr);
};
