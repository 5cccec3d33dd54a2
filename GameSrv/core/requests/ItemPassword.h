#pragma once
// The item password's form and its salted hash. The password is four digits; it is stored as the hexadecimal
// SHA-256 of a random per-character salt, the character index and the digits, so neither the database nor a log
// ever holds the digits. A work factor would buy nothing against ten thousand candidates: the database's failure
// count and back-off are what protect it.
#include <cstdint>
#include <string>

#include "GameSrv/protocol/PlayerExtProtocol.h"

inline constexpr std::size_t ITEM_PASSWORD_DIGITS = 4;
inline constexpr std::size_t ITEM_PASSWORD_SALT_HEX = 24;
inline constexpr std::size_t ITEM_PASSWORD_HASH_HEX = 64;

// The wire's password (5 UTF-16 units, read bytewise): exactly four digits 0 to 9, then NUL.
struct ItemPassword
{
    char digits[ITEM_PASSWORD_DIGITS + 1] = {};
    bool valid = false;

    explicit ItemPassword(const void* wire);
    ~ItemPassword(); // the digits are wiped
    ItemPassword(const ItemPassword&) = delete;
    ItemPassword& operator=(const ItemPassword&) = delete;
    bool SameAs(const ItemPassword& other) const;
};

// A fresh random salt (24 hexadecimal digits); empty when the system has no randomness to give.
std::string NewItemPasswordSalt();
// The 64 hexadecimal digits of SHA-256(salt, character index little-endian, digits); empty on failure.
std::string ItemPasswordHash(const std::string& salt, std::uint32_t characterIdx, const ItemPassword& password);
