/*
 * Reads the scramble table and applies it to frames. A load strips comments, parses the rows
 * strictly and returns either a full table or an error. ScramblePayload makes no check for console
 * frames itself, so senders pair it with IsScrambled and UnambiguousRow.
 */
#include "GameSrv/core/session/PayloadScramble.h"

#include <cstring>
#include <sstream>

#include "common/TextFile.h"

std::optional<ScrambleTable> ParseScrambleTable(const std::string& text, std::string& error)
{
    std::istringstream in(StripSlashComments(text));
    std::string token;
    if (!(in >> token) || token != "ROWS:")
    {
        error = "the table starts with ROWS:";
        return std::nullopt;
    }
    ScrambleTable table{};
    for (std::size_t row = 0; row < table.size(); ++row)
        for (std::uint8_t& byte : table[row])
        {
            std::uint32_t value = 0;
            if (!(in >> token) || !ParseHexToken(token, 0xFF, value))
            {
                error = "ROWS: needs 16 rows of 4 hex bytes; row " + std::to_string(row) + " is short or wrong";
                return std::nullopt;
            }
            byte = static_cast<std::uint8_t>(value);
        }
    // Anything left over refuses the table, so extra rows are not silently ignored.
    if (in >> token)
    {
        error = "text after the 16 rows: " + token;
        return std::nullopt;
    }
    return table;
}

std::optional<ScrambleTable> LoadScrambleTable(const std::string& path, std::string& error)
{
    std::string text;
    if (!ReadTextFile(path, text, error))
        return std::nullopt;
    return ParseScrambleTable(text, error);
}

void ScramblePayload(const ScrambleTable& table, std::uint8_t row, std::uint16_t tlen, char* frame)
{
    const auto& key = table[row & 0x0F];
    // The key's three bytes repeat: 24 of them are three whole words, so the payload goes a word at a time.
    constexpr std::uint32_t SPAN = 24;
    std::array<std::uint8_t, SPAN> pattern{};
    // Only three of the row's four bytes are used. As 24 divides by both 3 and 8, every span
    // starts again at key byte 0.
    for (std::uint32_t i = 0; i < SPAN; ++i)
        pattern[i] = key[i % 3];
    std::array<std::uint64_t, SPAN / 8> words{};
    std::memcpy(words.data(), pattern.data(), SPAN);
    char* payload = frame + sizeof(PacketHeader);
    const std::uint32_t length = tlen > sizeof(PacketHeader) ? tlen - sizeof(PacketHeader) : 0;
    std::uint32_t i = 0;
    for (; i + SPAN <= length; i += SPAN)
        for (std::uint32_t w = 0; w < words.size(); ++w)
        {
            std::uint64_t word = 0;
            std::memcpy(&word, payload + i + w * 8, 8);
            word ^= words[w];
            std::memcpy(payload + i + w * 8, &word, 8);
        }
    // The rest goes bytewise: of 50 bytes, two spans cover 48, and bytes 48 and 49 take key bytes
    // 0 and 1.
    for (; i < length; ++i)
        payload[i] = static_cast<char>(payload[i] ^ pattern[i % SPAN]);
}

// Meaningful only on the plain frame, before scrambling changes its first byte.
bool IsScrambled(std::uint16_t tlen, const char* frame)
{
    return tlen > sizeof(PacketHeader) && frame[sizeof(PacketHeader)] != 14;
}

std::uint8_t UnambiguousRow(const ScrambleTable& table, std::uint8_t row, std::uint8_t category)
{
    constexpr std::uint8_t CONSOLE_CATEGORY = 14;
    // For category 3 a row starting with 13 is skipped, as 3 XOR 13 is 14. If all 16 rows fail,
    // the search has come round to the starting row, which is returned.
    for (std::uint8_t tried = 0; tried < table.size(); ++tried, row = (row + 1) & 0x0F)
        if ((category ^ table[row & 0x0F][0]) != CONSOLE_CATEGORY)
            return row & 0x0F;
    return row & 0x0F;
}
