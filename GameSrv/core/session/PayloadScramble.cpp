#include "GameSrv/core/session/PayloadScramble.h"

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
    char* payload = frame + sizeof(PacketHeader);
    for (std::uint32_t i = 0; i + sizeof(PacketHeader) < tlen; ++i)
        payload[i] = static_cast<char>(payload[i] ^ key[i % 3]);
}

bool IsScrambled(std::uint16_t tlen, const char* frame)
{
    return tlen > sizeof(PacketHeader) && frame[sizeof(PacketHeader)] != 14;
}

std::uint8_t UnambiguousRow(const ScrambleTable& table, std::uint8_t row, std::uint8_t category)
{
    constexpr std::uint8_t CONSOLE_CATEGORY = 14;
    for (std::uint8_t tried = 0; tried < table.size(); ++tried, row = (row + 1) & 0x0F)
        if ((category ^ table[row & 0x0F][0]) != CONSOLE_CATEGORY)
            return row & 0x0F;
    return row & 0x0F;
}
