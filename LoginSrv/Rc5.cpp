/*
 * Expands a key into a table of words, then encrypts 8-byte blocks by xor, rotation by a
 * data-dependent count and addition of table words. The constructor does all the key work;
 * EncryptBlock only reads the table, so one object serves many blocks.
 */
#include "LoginSrv/Rc5.h"

#include <algorithm>
#include <bit>
#include <stdexcept>

namespace
{
constexpr std::uint32_t P32 = 0xB7E15163u;
constexpr std::uint32_t Q32 = 0x9E3779B9u;

std::uint32_t ReadWord(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

void WriteWord(std::uint8_t* p, std::uint32_t w)
{
    p[0] = std::uint8_t(w);
    p[1] = std::uint8_t(w >> 8);
    p[2] = std::uint8_t(w >> 16);
    p[3] = std::uint8_t(w >> 24);
}
} // namespace

cRc5::cRc5(std::span<const std::uint8_t> key, int rounds) : mRounds(rounds)
{
    if (rounds < 1 || rounds > MAX_ROUNDS || key.size() > 255)
        throw std::invalid_argument("RC5 key or round count out of range");

    // An empty key still gets one zero word, because j below is taken modulo c.
    const std::size_t c = std::max<std::size_t>(1, (key.size() + 3) / 4);
    std::vector<std::uint32_t> words(c, 0);
    // Walking backwards puts the first key byte lowest: key bytes 01 02 give 0x0201.
    for (std::size_t i = key.size(); i-- > 0;)
        words[i / 4] = (words[i / 4] << 8) + key[i];

    const std::size_t t = 2 * std::size_t(rounds + 1);
    mSchedule.resize(t);
    mSchedule[0] = P32;
    for (std::size_t i = 1; i < t; ++i)
        mSchedule[i] = mSchedule[i - 1] + Q32;

    std::uint32_t a = 0, b = 0;
    std::size_t i = 0, j = 0;
    // Three passes over the longer array: 8 rounds and a 16-byte key give t = 18, c = 4 and 54
    // steps.
    for (std::size_t k = 0; k < 3 * std::max(t, c); ++k)
    {
        a = mSchedule[i] = std::rotl(mSchedule[i] + a + b, 3);
        b = words[j] = std::rotl(words[j] + a + b, int((a + b) & 31));
        i = (i + 1) % t;
        j = (j + 1) % c;
    }
}

void cRc5::EncryptBlock(std::uint8_t block[8]) const
{
    std::uint32_t a = ReadWord(block) + mSchedule[0];
    std::uint32_t b = ReadWord(block + 4) + mSchedule[1];
    for (int r = 1; r <= mRounds; ++r)
    {
        a = std::rotl(a ^ b, int(b & 31)) + mSchedule[2 * r];
        // Uses the a just computed, so these two lines cannot be swapped.
        b = std::rotl(b ^ a, int(a & 31)) + mSchedule[2 * r + 1];
    }
    WriteWord(block, a);
    WriteWord(block + 4, b);
}
