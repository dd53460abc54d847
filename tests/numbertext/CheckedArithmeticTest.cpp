#include "numbertext/CheckedArithmetic.h"

#include "numbertext/Exception.h"
#include "numbertext/NumberServices.h"

#include <cfloat>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

using namespace numbertext;

namespace {

// These limits belong to a long double wider than double; cases such as 1e309L and 1e4000L rely on
// that extended range.
constexpr long double nan = std::numeric_limits<long double>::quiet_NaN();
constexpr long double infinity = std::numeric_limits<long double>::infinity();
constexpr long double extendedMax = std::numeric_limits<long double>::max();

// name labels the case in SCOPED_TRACE, operation is the call that must throw, and message is the
// exact text expected from it.
struct FaultCase {
    const char* name;
    std::function<void()> operation;
    std::string message;
};

TEST(CheckedArithmetic, FaultsRaiseTheirErrorsWithExactMessages)
{
    // A nonzero dividend over zero of either sign is a division by zero. 0/0, a NaN operand,
    // inf/inf and 0*inf are invalid operations. max/0.5 and 1/denorm_min overflow because the
    // result leaves the extended range.
    const std::vector<FaultCase> cases = {
        {"1/0", [] { checkedDivide(1.0L, 0.0L); }, "Floating point division by zero"},
        {"-5/0", [] { checkedDivide(-5.0L, 0.0L); }, "Floating point division by zero"},
        {"1/-0", [] { checkedDivide(1.0L, -0.0L); }, "Floating point division by zero"},
        {"0/0", [] { checkedDivide(0.0L, 0.0L); }, "Invalid floating point operation"},
        {"-0/0", [] { checkedDivide(-0.0L, 0.0L); }, "Invalid floating point operation"},
        {"NaN/1", [] { checkedDivide(nan, 1.0L); }, "Invalid floating point operation"},
        {"inf/inf", [] { checkedDivide(infinity, infinity); }, "Invalid floating point operation"},
        {"max/0.5", [] { checkedDivide(extendedMax, 0.5L); }, "Floating point overflow"},
        {"1/tiny", [] { checkedDivide(1.0L, std::numeric_limits<long double>::denorm_min()); },
         "Floating point overflow"},
        {"max*2", [] { checkedMultiply(extendedMax, 2.0L); }, "Floating point overflow"},
        {"-max*2", [] { checkedMultiply(-extendedMax, 2.0L); }, "Floating point overflow"},
        {"0*inf", [] { checkedMultiply(0.0L, infinity); }, "Invalid floating point operation"},
        {"NaN*1", [] { checkedMultiply(nan, 1.0L); }, "Invalid floating point operation"},
        {"toDouble(1e309)", [] { toDouble(1e309L); }, "Floating point overflow"},
        {"toDouble(-1e309)", [] { toDouble(-1e309L); }, "Floating point overflow"},
        {"toDouble(max)", [] { toDouble(extendedMax); }, "Floating point overflow"},
        {"toDouble(inf)", [] { toDouble(infinity); }, "Floating point overflow"},
        {"toDouble(NaN)", [] { toDouble(nan); }, "Invalid floating point operation"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.operation();
            // ADD_FAILURE, unlike FAIL, does not return, so the loop goes on to the remaining
            // cases after one that failed to throw.
            ADD_FAILURE() << "no error";
        } catch (const EMathError& error) {
            EXPECT_EQ(error.message(), c.message);
        }
    }
}

TEST(CheckedArithmetic, ErrorsBelongToTheExceptionFamily)
{
    EXPECT_THROW(checkedDivide(1.0L, 0.0L), EZeroDivide);
    EXPECT_THROW(checkedDivide(0.0L, 0.0L), EInvalidOp);
    EXPECT_THROW(checkedMultiply(extendedMax, extendedMax), EOverflow);
    EXPECT_THROW(toDouble(1e309L), Exception);
}

TEST(CheckedArithmetic, ResultsStayInExtendedPrecision)
{
    EXPECT_EQ(checkedDivide(10.0L, 4.0L), 2.5L);
    EXPECT_EQ(checkedDivide(0.0L, 5.0L), 0.0L);
    EXPECT_EQ(checkedMultiply(3.0L, 4.0L), 12.0L);
    EXPECT_EQ(checkedDivide(1.0L, 3.0L), 1.0L / 3.0L);
    // Beyond the double range but inside the extended one: no overflow yet.
    EXPECT_EQ(checkedMultiply(1e308L, 10.0L), 1e309L);
    // The product is compared with the plain product of the same operands, so the checked call may
    // add no rounding of its own.
    EXPECT_EQ(checkedMultiply(1e4000L, 1e-4000L), 1e4000L * 1e-4000L);
    // 1005000 / 1000000 in extended precision writes as 1,01 at two decimals.
    EXPECT_EQ(FloatToStrF(checkedDivide(1005000.0L, 1000000.0L), FloatFormat::Currency, 18, 2),
              "1,01 TL");
}

TEST(CheckedArithmetic, UnderflowIsNotAnError)
{
    const long double tiny = std::numeric_limits<long double>::min();
    // min squared lies far below the smallest denormal, so it becomes zero without an error, as
    // does dividing min by 1e4000L.
    EXPECT_EQ(checkedMultiply(tiny, tiny), 0.0L);
    EXPECT_EQ(checkedDivide(tiny, 1e4000L), 0.0L);
    // 1e-400 is below double's smallest denormal and becomes 0.0, while 1e-310 is still a double
    // denormal and stays positive.
    EXPECT_EQ(toDouble(1e-400L), 0.0);
    EXPECT_GT(toDouble(1e-310L), 0.0);
}

TEST(ToDouble, RoundsToNearestAndOverflowsOnlyBeyondTheLastDouble)
{
    EXPECT_EQ(toDouble(1.5L), 1.5);
    EXPECT_EQ(toDouble(-1.5L), -1.5);
    // 1.1L and 1.1 are different values, so this checks that narrowing rounds to the nearest
    // double.
    EXPECT_EQ(toDouble(1.1L), 1.1);
    EXPECT_EQ(toDouble(static_cast<long double>(DBL_MAX)), DBL_MAX);
    // Half an ulp of DBL_MAX is 2^970: below it the rounding stays at DBL_MAX, at it the tie
    // goes to the even neighbour, which is infinity.
    const long double halfUlp = std::ldexp(1.0L, 970);
    // DBL_MAX plus a quarter ulp lies below the midpoint, so it rounds down to DBL_MAX for either
    // sign.
    EXPECT_EQ(toDouble(static_cast<long double>(DBL_MAX) + halfUlp / 2), DBL_MAX);
    EXPECT_EQ(toDouble(-(static_cast<long double>(DBL_MAX) + halfUlp / 2)), -DBL_MAX);
    EXPECT_THROW(toDouble(static_cast<long double>(DBL_MAX) + halfUlp), EOverflow);
}

} // namespace
