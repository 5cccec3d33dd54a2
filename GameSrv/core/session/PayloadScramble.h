#pragma once
// The client payload scramble: each payload byte i is XORed with byte (i mod 3) of one of 16 four-byte rows, the
// row being the frame's key-row nibble. Header-only frames and console frames (first payload byte 14) go plain.
// The rows are data shared with the game client, read from the scramble file at start-up.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "common/net/PacketHeader.h"

using ScrambleTable = std::array<std::array<std::uint8_t, 4>, 16>;

inline constexpr const char* SCRAMBLE_FILE = "./Script/PayloadScramble.txt";

// "ROWS:" then 16 rows of four hexadecimal bytes; `error` says why a text is refused.
std::optional<ScrambleTable> ParseScrambleTable(const std::string& text, std::string& error);
std::optional<ScrambleTable> LoadScrambleTable(const std::string& path, std::string& error);

// In place over the frame's payload (`tlen` − 8 bytes behind the header); the same call undoes it.
void ScramblePayload(const ScrambleTable& table, std::uint8_t row, std::uint16_t tlen, char* frame);
// Whether a frame is sent scrambled: it has a payload and that payload is not a console message.
bool IsScrambled(std::uint16_t tlen, const char* frame);
// A key row for a scrambled payload beginning with `category` from `row` on: one whose scrambled first byte is not
// 14, which a receiver would take for a plain console frame and not unscramble.
std::uint8_t UnambiguousRow(const ScrambleTable& table, std::uint8_t row, std::uint8_t category);
