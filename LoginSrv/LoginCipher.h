#pragma once
// The payload cipher of the login link: RC5-32 with 8 rounds and 8-byte keys in 64-bit cipher-feedback mode, one
// of 16 key schedules per frame (the header's key-row nibble). Every frame starts again from the same starting
// block, so frames are enciphered independently. The key table and the starting block are data shared with the
// game client, read from the key file at start-up.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "LoginSrv/Rc5.h"

struct sLoginKeyTable
{
    std::array<std::uint32_t, 16> rows{};
    std::array<std::uint32_t, 2> masks{}; // combined with each row into the key's two halves
    std::array<std::uint8_t, 8> start{};  // starting feedback block of every frame
};

class cLoginCipher
{
public:
    static constexpr int KEY_ROWS = 16;
    static constexpr int ROUNDS = 8;
    static constexpr const char* KEY_FILE = "LoginCipher.txt";

    // Parses the key file's text; on failure returns nothing and says why in error.
    static std::optional<sLoginKeyTable> ParseKeyTable(const std::string& text, std::string& error);
    static std::optional<sLoginKeyTable> LoadKeyTable(const std::string& path, std::string& error);

    explicit cLoginCipher(const sLoginKeyTable& table);

    // The 8-byte key of a row: row ^ first mask, then row ^ second mask, each little-endian.
    static std::array<std::uint8_t, 8> MakeKey(const sLoginKeyTable& table, int row);

    // In place; row is taken modulo 16 (it comes from a 4-bit header field).
    void Encrypt(int row, std::span<std::uint8_t> payload) const;
    void Decrypt(int row, std::span<std::uint8_t> payload) const;

private:
    void Run(int row, std::span<std::uint8_t> payload, bool decrypt) const;

    std::vector<cRc5> mSchedules;
    std::array<std::uint8_t, 8> mStart;
};
