/*
 * Loads the shared key table and enciphers frame payloads with it. ParseKeyTable fills the rows,
 * masks and starting block; the constructor expands each row's key once through MakeKey, and Run
 * then only picks a schedule. Encrypt and Decrypt share Run and differ solely in which byte they
 * feed back.
 */
#include "LoginSrv/LoginCipher.h"

#include <sstream>
#include <type_traits>

#include "common/TextFile.h"

std::optional<sLoginKeyTable> cLoginCipher::ParseKeyTable(const std::string& text, std::string& error)
{
    sLoginKeyTable table;
    bool haveRows = false, haveMasks = false, haveStart = false;
    std::istringstream in(StripSlashComments(text));
    std::string key;
    // Reads exactly values.size() hex numbers of at most max into values.
    auto readValues = [&](auto values, std::uint32_t max, bool& seen) {
        if (seen)
        {
            error = "repeated key " + key;
            return false;
        }
        seen = true;
        // The span's size sets how many values are read, and max keeps each number within the
        // element type, so the cast below loses nothing.
        for (auto& value : values)
        {
            std::string token;
            std::uint32_t number = 0;
            if (!(in >> token) || !ParseHexToken(token, max, number))
            {
                error = key + " needs " + std::to_string(values.size()) + " hex values";
                return false;
            }
            value = static_cast<std::remove_reference_t<decltype(value)>>(number);
        }
        return true;
    };
    // Sections may come in any order. A surplus value, such as a 17th row, is read here as a key
    // and refused as unknown.
    while (in >> key)
    {
        bool ok = false;
        if (key == "KEY_ROWS:")
            ok = readValues(std::span(table.rows), 0xFFFFFFFFu, haveRows);
        else if (key == "KEY_MASKS:")
            ok = readValues(std::span(table.masks), 0xFFFFFFFFu, haveMasks);
        else if (key == "START_BLOCK:")
            ok = readValues(std::span(table.start), 0xFFu, haveStart);
        else
            error = "unknown key " + key;
        if (!ok)
            return std::nullopt;
    }
    if (!haveRows || !haveMasks || !haveStart)
    {
        error = "KEY_ROWS:, KEY_MASKS: and START_BLOCK: are all required";
        return std::nullopt;
    }
    return table;
}

std::optional<sLoginKeyTable> cLoginCipher::LoadKeyTable(const std::string& path, std::string& error)
{
    std::string text;
    if (!ReadTextFile(path, text, error))
        return std::nullopt;
    return ParseKeyTable(text, error);
}

std::array<std::uint8_t, 8> cLoginCipher::MakeKey(const sLoginKeyTable& table, int row)
{
    std::array<std::uint8_t, 8> key{};
    const std::uint32_t halves[2] = {table.rows[row & 15] ^ table.masks[0], table.rows[row & 15] ^ table.masks[1]};
    for (int h = 0; h < 2; ++h)
        for (int b = 0; b < 4; ++b)
            key[h * 4 + b] = std::uint8_t(halves[h] >> (8 * b));
    return key;
}

cLoginCipher::cLoginCipher(const sLoginKeyTable& table) : mStart(table.start)
{
    mSchedules.reserve(KEY_ROWS);
    for (int row = 0; row < KEY_ROWS; ++row)
    {
        const auto key = MakeKey(table, row);
        mSchedules.emplace_back(key, ROUNDS);
    }
}

void cLoginCipher::Encrypt(int row, std::span<std::uint8_t> payload) const { Run(row, payload, false); }

void cLoginCipher::Decrypt(int row, std::span<std::uint8_t> payload) const { Run(row, payload, true); }

void cLoginCipher::Run(int row, std::span<std::uint8_t> payload, bool decrypt) const
{
    const cRc5& schedule = mSchedules[std::size_t(row & 15)];
    std::uint8_t feedback[8];
    std::uint8_t stream[8];
    std::copy(mStart.begin(), mStart.end(), feedback);
    // Starting at 8 makes the first byte encrypt the starting block; an empty payload encrypts
    // nothing.
    std::size_t k = 8;
    for (std::uint8_t& byte : payload)
    {
        if (k == 8)
        {
            std::copy(feedback, feedback + 8, stream);
            // Decryption also uses the block encryption, since both directions need the same key
            // stream. A 10-byte payload takes two blocks and uses 2 bytes of the second, so its
            // length never changes.
            schedule.EncryptBlock(stream);
            k = 0;
        }
        // Saved before the in-place write, because decryption still needs the enciphered byte.
        const std::uint8_t in = byte;
        byte = std::uint8_t(in ^ stream[k]);
        // The feedback is the enciphered byte in both directions, the input when decrypting and
        // the output when encrypting; otherwise the two sides would diverge after the first block.
        feedback[k] = decrypt ? in : byte;
        ++k;
    }
}
