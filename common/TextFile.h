#pragma once
// A small text file read whole: configuration, secrets, key tables and lists.
#include <cstdint>
#include <string>

// The file's bytes as they stand; false, and "cannot open <path>" in `error`, when it cannot be opened.
bool ReadTextFile(const std::string& path, std::string& text, std::string& error);

// The text with everything from "//" to the end of each line removed.
std::string StripSlashComments(const std::string& text);
// One unsigned hexadecimal number (with or without 0x) no larger than `max`.
bool ParseHexToken(const std::string& token, std::uint32_t max, std::uint32_t& value);
