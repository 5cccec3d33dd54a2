#pragma once
// RC5 with 32-bit words (RFC 2040): the key schedule and the block encryption. The round count is a parameter so
// that the published 12-round vectors can check the same code that the login cipher runs with 8 rounds.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class cRc5
{
public:
    static constexpr int MAX_ROUNDS = 255;

    // Expands a key of 0 to 255 bytes for the given number of rounds (1 to 255).
    cRc5(std::span<const std::uint8_t> key, int rounds);

    // Encrypts one 8-byte block in place; words are little-endian as RFC 2040 defines them.
    void EncryptBlock(std::uint8_t block[8]) const;

    int Rounds() const { return mRounds; }

private:
    int mRounds;
    std::vector<std::uint32_t> mSchedule; // 2 * (rounds + 1) words
};
