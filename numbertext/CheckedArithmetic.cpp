#include "numbertext/CheckedArithmetic.h"

#include "numbertext/Exception.h"

#include <cmath>

namespace numbertext {
namespace {

// A NaN or an infinity never reaches a field: it becomes the error the FPU would have raised.
long double checkedResult(long double result)
{
    if (std::isnan(result))
        throw EInvalidOp();
    if (std::isinf(result))
        throw EOverflow();
    return result;
}

} // namespace

long double checkedDivide(long double dividend, long double divisor)
{
    if (std::isnan(dividend) || std::isnan(divisor))
        throw EInvalidOp();
    if (divisor == 0) {
        if (dividend == 0)
            throw EInvalidOp();
        throw EZeroDivide();
    }
    return checkedResult(dividend / divisor);
}

long double checkedMultiply(long double a, long double b)
{
    return checkedResult(a * b);
}

double toDouble(long double value)
{
    if (std::isnan(value))
        throw EInvalidOp();
    // The conversion rounds to nearest: values a little above DBL_MAX still round down to it.
    const double result = static_cast<double>(value);
    if (std::isinf(result))
        throw EOverflow();
    return result;
}

} // namespace numbertext
