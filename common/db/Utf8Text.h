#pragma once
// Text that goes to the database must be well-formed UTF-8 (the connections use utf8mb4): the server refuses
// a whole call for one stray byte. Records from clients and peers carry whatever bytes their writers put in, so
// such text is repaired before it is bound: every byte that does not belong to a well-formed sequence becomes
// U+FFFD, and the rest of the text is kept.
#include <cstddef>
#include <string>
#include <string_view>

// The longest text ReplaceInvalidUtf8 can make of `length` bytes.
constexpr std::size_t MaxRepairedUtf8Length(std::size_t length)
{
    return length * 3;
}

bool IsValidUtf8(std::string_view text);
// `text` with every byte outside a well-formed sequence replaced by U+FFFD; written to `out`, which holds at
// least MaxRepairedUtf8Length(text.size()) bytes. Returns the bytes written.
std::size_t ReplaceInvalidUtf8(std::string_view text, char* out);
std::string ReplaceInvalidUtf8(std::string_view text);
