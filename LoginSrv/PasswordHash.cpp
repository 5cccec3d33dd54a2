#include "LoginSrv/PasswordHash.h"

#include <argon2.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <sys/random.h>

#include <array>
#include <charconv>
#include <cstdint>
#include <memory>

namespace
{
constexpr std::string_view kArgon2id = "$argon2id$";
constexpr std::string_view kLegacy = "$nyra-sha256$r=";

// The head of a text made with today's parameters.
std::string CurrentHead()
{
    return std::string(kArgon2id) + "v=19$m=" + std::to_string(cPasswordHash::MEMORY_KIB) +
           ",t=" + std::to_string(cPasswordHash::PASSES) + ",p=" + std::to_string(cPasswordHash::LANES) + "$";
}

bool FromHex(std::string_view hex, std::uint8_t* out, std::size_t bytes)
{
    if (hex.size() != bytes * 2)
        return false;
    for (std::size_t i = 0; i < bytes; ++i)
    {
        const char* first = hex.data() + 2 * i;
        if (std::from_chars(first, first + 2, out[i], 16).ptr != first + 2)
            return false;
    }
    return true;
}
} // namespace

std::string cPasswordHash::Make(std::string_view password)
{
    std::array<std::uint8_t, SALT_BYTES> salt{};
    if (getrandom(salt.data(), salt.size(), 0) != static_cast<ssize_t>(salt.size()))
        return {};
    std::string text(argon2_encodedlen(PASSES, MEMORY_KIB, LANES, SALT_BYTES, HASH_BYTES, Argon2_id), '\0');
    if (argon2id_hash_encoded(PASSES, MEMORY_KIB, LANES, password.data(), password.size(), salt.data(), salt.size(),
                              HASH_BYTES, text.data(), text.size()) != ARGON2_OK)
        return {};
    text.resize(text.find('\0'));
    return text.size() <= MAX_TEXT ? text : std::string{};
}

cPasswordHash::sCheck cPasswordHash::Verify(const std::string& stored, std::string_view password)
{
    if (stored.starts_with(kArgon2id))
    {
        const bool match = argon2id_verify(stored.c_str(), password.data(), password.size()) == ARGON2_OK;
        return {match, match && !stored.starts_with(CurrentHead())};
    }
    if (stored.starts_with(kLegacy))
    {
        const bool match = VerifyLegacy(std::string_view(stored).substr(kLegacy.size()), password);
        return {match, match};
    }
    return {};
}

// "<rounds>$<salt hex>$<hash hex>": h = SHA-256(salt, password), then rounds - 1 times h = SHA-256(h, salt, password).
bool cPasswordHash::VerifyLegacy(std::string_view rest, std::string_view password)
{
    std::uint32_t rounds = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), rounds);
    if (error != std::errc{} || rounds < 1 || rounds > MAX_LEGACY_ROUNDS || end == rest.data() + rest.size() ||
        *end != '$')
        return false;
    rest.remove_prefix(static_cast<std::size_t>(end - rest.data()) + 1);
    const std::size_t split = rest.find('$');
    std::array<std::uint8_t, 16> salt{};
    std::array<std::uint8_t, 32> expected{};
    if (split == std::string_view::npos || !FromHex(rest.substr(0, split), salt.data(), salt.size()) ||
        !FromHex(rest.substr(split + 1), expected.data(), expected.size()))
        return false;

    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> digest(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    std::array<std::uint8_t, 32> h{};
    bool ok = digest != nullptr;
    for (std::uint32_t round = 0; ok && round < rounds; ++round)
    {
        unsigned int length = 0;
        ok = EVP_DigestInit_ex(digest.get(), EVP_sha256(), nullptr) == 1 &&
             (round == 0 || EVP_DigestUpdate(digest.get(), h.data(), h.size()) == 1) &&
             EVP_DigestUpdate(digest.get(), salt.data(), salt.size()) == 1 &&
             EVP_DigestUpdate(digest.get(), password.data(), password.size()) == 1 &&
             EVP_DigestFinal_ex(digest.get(), h.data(), &length) == 1 && length == h.size();
    }
    const bool match = ok && CRYPTO_memcmp(h.data(), expected.data(), h.size()) == 0;
    OPENSSL_cleanse(h.data(), h.size());
    return match;
}
