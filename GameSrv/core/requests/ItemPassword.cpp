// The item password's form, salt and hash.
#include "GameSrv/core/requests/ItemPassword.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstring>
#include <memory>

namespace
{
// Each byte gives two characters, high half first: 0x3A becomes "3a", so 12 salt bytes make 24
// digits.
std::string Hex(const unsigned char* bytes, std::size_t count)
{
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string text(count * 2, '0');
    for (std::size_t i = 0; i < count; ++i)
    {
        text[2 * i] = DIGITS[bytes[i] >> 4];
        text[2 * i + 1] = DIGITS[bytes[i] & 0xF];
    }
    return text;
}
} // namespace

ItemPassword::ItemPassword(const void* wire)
{
    char16_t units[ITEM_PASSWORD_UNITS];
    // The payload need not be aligned for char16_t, hence a copy, not a cast.
    std::memcpy(units, wire, sizeof(units));
    valid = units[ITEM_PASSWORD_DIGITS] == 0;
    for (std::size_t i = 0; i < ITEM_PASSWORD_DIGITS; ++i)
    {
        // Once false, valid stays false; the range check keeps the narrowing to char lossless.
        valid = valid && units[i] >= u'0' && units[i] <= u'9';
        digits[i] = valid ? static_cast<char>(units[i]) : '\0';
    }
    // A plain memset before the buffer dies could be optimised away; OPENSSL_cleanse is not.
    OPENSSL_cleanse(units, sizeof(units));
    // Digits ahead of the bad unit were already copied: "12x4" leaves '1' and '2' here.
    if (!valid)
        OPENSSL_cleanse(digits, sizeof(digits));
}

ItemPassword::~ItemPassword()
{
    OPENSSL_cleanse(digits, sizeof(digits));
}

bool ItemPassword::SameAs(const ItemPassword& other) const
{
    // Two ill-formed passwords never match, so ItemPwdUpdate does not answer Unchanged for them.
    return valid && other.valid && std::memcmp(digits, other.digits, ITEM_PASSWORD_DIGITS) == 0;
}

std::string NewItemPasswordSalt()
{
    unsigned char bytes[ITEM_PASSWORD_SALT_HEX / 2];
    if (RAND_bytes(bytes, sizeof(bytes)) != 1)
        return {};
    return Hex(bytes, sizeof(bytes));
}

std::string ItemPasswordHash(const std::string& salt, std::uint32_t characterIdx, const ItemPassword& password)
{
    // A failed NewItemPasswordSalt arrives here as an empty salt, so NewPassword need only test
    // the hash.
    if (!password.valid || salt.empty())
        return {};
    // Shifts fix the byte order on any host: 0x01020304 is hashed as 04 03 02 01.
    const unsigned char index[4] = {static_cast<unsigned char>(characterIdx), static_cast<unsigned char>(characterIdx >> 8),
                                    static_cast<unsigned char>(characterIdx >> 16),
                                    static_cast<unsigned char>(characterIdx >> 24)};
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> digest(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    unsigned char hash[32];
    unsigned int length = 0;
    // Stored hashes depend on this update order; changing it would stop existing passwords
    // matching.
    const bool ok = digest && EVP_DigestInit_ex(digest.get(), EVP_sha256(), nullptr) == 1 &&
                    EVP_DigestUpdate(digest.get(), salt.data(), salt.size()) == 1 &&
                    EVP_DigestUpdate(digest.get(), index, sizeof(index)) == 1 &&
                    EVP_DigestUpdate(digest.get(), password.digits, ITEM_PASSWORD_DIGITS) == 1 &&
                    EVP_DigestFinal_ex(digest.get(), hash, &length) == 1 && length == sizeof(hash);
    return ok ? Hex(hash, sizeof(hash)) : std::string{};
}
