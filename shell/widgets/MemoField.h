#pragma once

#include "shell/widgets/FieldView.h"

// One of the eight amount and rate fields: right-aligned; entered by Tab, it keeps its caret
// instead of selecting everything.
class MemoField : public FieldView {
    Q_OBJECT
public:
    explicit MemoField(QWidget* parent = nullptr);
};
