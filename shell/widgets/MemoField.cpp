/*
 * Sets the field's alignment and its Tab behaviour once, at construction.
 */
#include "shell/widgets/MemoField.h"

MemoField::MemoField(QWidget* parent) : FieldView(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setSelectsAllOnEntry(false);
}
