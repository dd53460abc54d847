#pragma once

namespace calculator {

class Field;

// basamakla, which every memo field's change handler runs first: strips a " TL" suffix per
// capital T, puts thousands dots into a whole number, moves the caret to the end. Errors of the
// Exception family, a nested handler's included, end it silently.
void basamakla(Field& field);

} // namespace calculator
