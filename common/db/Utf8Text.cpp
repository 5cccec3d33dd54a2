/*
 * Checks text for well-formed UTF-8 and repairs it by putting U+FFFD in place of bytes that fit no
 * sequence. Both walks rest on SequenceLength, which judges one sequence at a time, so they agree
 * on what is valid.
 */
#include "common/db/Utf8Text.h"

#include <cstring>

namespace
{
constexpr char kReplacement[] = "\xEF\xBF\xBD"; // U+FFFD

// Bytes of the well-formed sequence at the start of `s` (n bytes left), or 0: no overlong forms, no surrogates,
// nothing above U+10FFFF.
std::size_t SequenceLength(const unsigned char* s, std::size_t n)
{
    const unsigned char lead = s[0];
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF; // the second byte's range
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        length = 3;
        // E0 80 80 would be an overlong form, and ED A0 80 would be the surrogate U+D800.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        length = 4;
        // F0 80 80 80 would be overlong, and F4 90 80 80 would be U+110000.
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    }
    // The length test comes first so that s[1] is not read past a truncated end.
    if (length == 0 || n < length || s[1] < low || s[1] > high)
        return 0;
    for (std::size_t k = 2; k < length; ++k)
        if ((s[k] & 0xC0) != 0x80)
            return 0;
    return length;
}
} // namespace

bool IsValidUtf8(std::string_view text)
{
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t i = 0; i < text.size();)
    {
        const std::size_t length = SequenceLength(s + i, text.size() - i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

// The buffer must hold three bytes for each input byte in the worst case; no terminator is
// written.
std::size_t ReplaceInvalidUtf8(std::string_view text, char* out)
{
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t written = 0;
    for (std::size_t i = 0; i < text.size();)
    {
        const std::size_t length = SequenceLength(s + i, text.size() - i);
        if (length == 0)
        {
            std::memcpy(out + written, kReplacement, 3);
            written += 3;
            // Only one byte is skipped, so a valid character right after a broken sequence
            // survives: E2 82 41 becomes two replacements and 'A', 7 bytes.
            ++i;
            continue;
        }
        std::memcpy(out + written, text.data() + i, length);
        written += length;
        i += length;
    }
    return written;
}

std::string ReplaceInvalidUtf8(std::string_view text)
{
    std::string repaired(MaxRepairedUtf8Length(text.size()), '\0');
    repaired.resize(ReplaceInvalidUtf8(text, repaired.data()));
    return repaired;
}
