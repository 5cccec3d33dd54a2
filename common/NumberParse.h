#pragma once
// Number conversions of the text tables. They never fail: text without digits reads as 0.
#include <cstdint>
#include <string>

// The value of a digit of any base up to 36 ('a'/'A' = 10); 99 for a character that is no digit.
int DigitValue(char c);
// Optional white space and sign, then digits of the base; base 0 picks 16 for "0x", 8 for a leading 0, else 10,
// and base 16 also accepts "0x". Without '-' the value is taken as unsigned 32-bit and saturates at 0xFFFFFFFF;
// with '-' it is exact down to -2147483648 and saturates there. `end` (when given) is set behind the last digit,
// or to the text itself when there was none.
std::int32_t StrToLong(const char* text, const char** end, int base);
// Blanks and tabs, optional sign, digits, optional '.' and fraction digits, optional exponent. Without any digit
// in the mantissa the result is 0.0.
double StrToDouble(const char* text, const char** end);
// Base 10, no end.
int StringToInt(const std::string& text);
// Truncates toward zero, but a positive fraction of at least 0.999 counts as a whole one (2.9995 -> 3).
int FloatToInt(float value);
