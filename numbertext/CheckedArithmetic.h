#pragma once

// Arithmetic that raises the platform's floating-point errors instead of producing
// infinities or NaN: EZeroDivide for x/0 (x not 0), EInvalidOp for 0/0 and other invalid
// operations, EOverflow when a result does not fit.
namespace numbertext {

long double checkedDivide(long double dividend, long double divisor);
long double checkedMultiply(long double a, long double b);

// Rounds an extended value to a double; EOverflow when it is beyond the double range.
double toDouble(long double value);

} // namespace numbertext
