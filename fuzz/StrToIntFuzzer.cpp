// StrToInt on arbitrary bytes, against a reading of its own: spaces, a sign, decimal digits
// within the 32-bit range or hexadecimal digits after "$" or "0x" within 32 bits (down to
// -$80000000 after a minus sign), nothing after.
// A refusal is exactly the conversion error.
#include "fuzz/Require.h"
#include "numbertext/Exception.h"
#include "numbertext/NumberServices.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace {

// Larger than every 32-bit magnitude; digits beyond it only keep it there.
constexpr std::uint64_t kSaturated = 1ULL << 40;

int digitValue(char c, bool hexadecimal)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (hexadecimal && c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (hexadecimal && c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

std::optional<int> expectedInteger(std::string_view s)
{
    std::size_t i = s.find_first_not_of(' ');
    if (i == std::string_view::npos) {
        return std::nullopt;
    }
    bool negative = false;
    if (s[i] == '+' || s[i] == '-') {
        negative = s[i] == '-';
        ++i;
    }
    bool hexadecimal = false;
    if (s.substr(i, 1) == "$") {
        hexadecimal = true;
        i += 1;
    } else if (s.substr(i, 2) == "0x" || s.substr(i, 2) == "0X") {
        hexadecimal = true;
        i += 2;
    }
    if (i >= s.size()) {
        return std::nullopt;
    }
    std::uint64_t magnitude = 0;
    for (; i < s.size(); ++i) {
        const int digit = digitValue(s[i], hexadecimal);
        if (digit < 0) {
            return std::nullopt;
        }
        magnitude = std::min(magnitude * (hexadecimal ? 16 : 10) + static_cast<unsigned>(digit),
                             kSaturated);
    }
    if (hexadecimal) {
        // Unsigned, the digits are the 32 bits themselves: "$FFFFFFFF" is -1. After a minus
        // sign they are a magnitude, down to -$80000000 and no further.
        if (negative) {
            if (magnitude > 0x80000000ULL) {
                return std::nullopt;
            }
            return static_cast<int>(-static_cast<std::int64_t>(magnitude));
        }
        if (magnitude > 0xFFFFFFFFULL) {
            return std::nullopt;
        }
        return static_cast<int>(magnitude >= 0x80000000ULL
                                    ? static_cast<std::int64_t>(magnitude) - 0x100000000LL
                                    : static_cast<std::int64_t>(magnitude));
    }
    const std::int64_t value =
        negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    if (value < INT32_MIN || value > INT32_MAX) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::optional<int> expected = expectedInteger(text);
    try {
        const int value = numbertext::StrToInt(text);
        if (!expected) {
            fail("StrToInt accepts " + quoted(text));
        }
        if (value != *expected) {
            fail("StrToInt reads " + quoted(text) + " as " + std::to_string(value) + ", not " +
                 std::to_string(*expected));
        }
    } catch (const numbertext::EConvertError& error) {
        if (expected) {
            fail("StrToInt refuses " + quoted(text));
        }
        if (error.message() != "'" + text + "' is not a valid integer value") {
            fail("wrong refusal message " + quoted(error.message()) + " for " + quoted(text));
        }
    }
    return 0;
}
