/*
 * Converts text to numbers by hand, with a saturating integer parser and a floating-point one that
 * both scan a NUL-terminated string and report where they stopped. StringToInt is the base 10 form
 * of the first; FloatToInt is separate and turns a float into an int with clamping.
 */
#include "common/NumberParse.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

int DigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    // Larger than any base up to 36, so the digit loop in StrToLong stops on it, as it does on the
    // terminating NUL.
    return 99;
}

namespace
{
// Multiplying further changes nothing: beyond this count any finite double has become infinity or zero.
constexpr int kExponentLimit = 1000;
} // namespace

std::int32_t StrToLong(const char* text, const char** end, int base)
{
    const char* p = text;
    while (std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = *p++ == '-';
    if ((base == 0 || base == 16) && p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))
    {
        base = 16;
        p += 2;
    }
    else if (base == 0)
        base = *p == '0' ? 8 : 10;

    // The magnitude is clamped to this after each digit, so the next multiplication by at most 36
    // fits in 64 bits. The loop runs on after an overflow to put the end behind the last digit.
    const std::uint64_t limit = negative ? 0x80000000u : 0xFFFFFFFFu;
    std::uint64_t value = 0;
    bool overflow = false;
    const char* first = p;
    if (base >= 2 && base <= 36)
        for (int digit; (digit = DigitValue(*p)) < base; ++p)
        {
            value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
            if (value > limit)
            {
                overflow = true;
                value = limit;
            }
        }
    // A prefix alone is no number: for "0xZ" the end goes back to the start of the text, not
    // behind the "0x".
    if (end)
        *end = p == first ? text : p;
    if (p == first)
        return 0;
    if (negative)
        return overflow ? std::numeric_limits<std::int32_t>::min()
                        : static_cast<std::int32_t>(-static_cast<std::int64_t>(value));
    // The upper half of the unsigned range comes out negative: "4294967295" and anything larger
    // give -1, "3000000000" gives -1294967296.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

double StrToDouble(const char* text, const char** end)
{
    const char* p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = *p++ == '-';

    double value = 0.0;
    bool anyDigit = false;
    for (; *p >= '0' && *p <= '9'; ++p, anyDigit = true)
        value = value * 10.0 + (*p - '0');
    if (*p == '.')
    {
        double scale = 0.1;
        // Each digit weighs a tenth of the one before: "2.25" is 2 + 2 * 0.1 + 5 * 0.01.
        for (++p; *p >= '0' && *p <= '9'; ++p, anyDigit = true, scale *= 0.1)
            value += (*p - '0') * scale;
    }
    if (!anyDigit)
    {
        if (end)
            *end = p;
        return 0.0;
    }

    if (*p == 'e' || *p == 'E')
    {
        ++p;
        bool negativeExponent = false;
        if (*p == '-' || *p == '+')
            negativeExponent = *p++ == '-';
        int exponent = 0;
        // Clamping at each digit keeps the int from overflowing on a long exponent and bounds the
        // loop below to 1000 rounds.
        for (; *p >= '0' && *p <= '9'; ++p)
            exponent = std::min(exponent * 10 + (*p - '0'), kExponentLimit);
        for (int i = 0; i < exponent; ++i)
            value *= negativeExponent ? 0.1 : 10.0;
    }
    if (end)
        *end = p;
    return negative ? -value : value;
}

int StringToInt(const std::string& text)
{
    return StrToLong(text.c_str(), nullptr, 10);
}

int FloatToInt(float value)
{
    // Out-of-range and NaN values would make the conversion undefined; they saturate instead.
    if (std::isnan(value))
        return 0;
    // 2147483648 is used because a float holds it exactly, which it cannot do for the largest int,
    // 2147483647.
    if (value >= 2147483648.0f)
        return std::numeric_limits<int>::max();
    if (value <= -2147483648.0f)
        return std::numeric_limits<int>::min();
    const int whole = static_cast<int>(value);
    // For -2.9995 the difference is negative, so the result stays -2. Adding 1 cannot overflow,
    // since floats near the int limit have no fraction.
    return value - static_cast<float>(whole) >= 0.999f ? whole + 1 : whole;
}
