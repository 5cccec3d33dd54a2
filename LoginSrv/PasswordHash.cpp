#include "LoginSrv/PasswordHash.h"

#include <argon2.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <sys/random.h>

#include <array>
#include <charconv>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "LoginSrv/HashBlocks.h"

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

// The computation's memory block comes from the shared blocks, which give it back to the system once logins stop.
int TakeBlock(std::uint8_t** memory, std::size_t bytes)
{
    *memory = cHashBlocks::Shared().Take(bytes);
    return *memory ? ARGON2_OK : ARGON2_MEMORY_ALLOCATION_ERROR;
}

// The library has wiped the block before it hands it back.
void GiveBlock(std::uint8_t* memory, std::size_t bytes)
{
    cHashBlocks::Shared().Give(memory, bytes);
}

struct sArgon2Parameters
{
    std::uint32_t version = ARGON2_VERSION_10; // a text without "v=" is of the first version
    std::uint32_t memoryKib = 0, passes = 0, lanes = 0;
};

// The argon2 computation of `out` on a shared block. The library only reads the password: no flag asks it to
// clear it.
int Argon2id(std::string_view password, std::span<const std::uint8_t> salt, const sArgon2Parameters& parameters,
             std::span<std::uint8_t> out, const std::uint8_t* expected)
{
    argon2_context context{};
    context.out = out.data();
    context.outlen = static_cast<std::uint32_t>(out.size());
    context.pwd = reinterpret_cast<std::uint8_t*>(const_cast<char*>(password.data()));
    context.pwdlen = static_cast<std::uint32_t>(password.size());
    context.salt = const_cast<std::uint8_t*>(salt.data());
    context.saltlen = static_cast<std::uint32_t>(salt.size());
    context.t_cost = parameters.passes;
    context.m_cost = parameters.memoryKib;
    context.lanes = context.threads = parameters.lanes;
    context.version = parameters.version;
    context.allocate_cbk = TakeBlock;
    context.free_cbk = GiveBlock;
    context.flags = ARGON2_DEFAULT_FLAGS;
    // With an expected hash the comparison is the library's, in constant time.
    return expected ? argon2_verify_ctx(&context, reinterpret_cast<const char*>(expected), Argon2_id)
                    : argon2_ctx(&context, Argon2_id);
}

// Base64 as argon2 texts write it: the standard alphabet, no padding.
constexpr std::string_view kBase64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string ToBase64(std::span<const std::uint8_t> bytes)
{
    std::string text;
    std::uint32_t bits = 0, count = 0;
    for (const std::uint8_t byte : bytes)
    {
        bits = (bits << 8) | byte;
        for (count += 8; count >= 6; count -= 6)
            text += kBase64[(bits >> (count - 6)) & 0x3F];
    }
    if (count > 0)
        text += kBase64[(bits << (6 - count)) & 0x3F];
    return text;
}

// Empty for a character outside the alphabet or a last character whose unused bits are not zero.
std::optional<std::vector<std::uint8_t>> FromBase64(std::string_view text)
{
    std::vector<std::uint8_t> bytes;
    std::uint32_t bits = 0, count = 0;
    for (const char c : text)
    {
        const std::size_t value = kBase64.find(c);
        if (value == std::string_view::npos)
            return std::nullopt;
        bits = ((bits << 6) | static_cast<std::uint32_t>(value)) & 0xFFF;
        if ((count += 6) >= 8)
            bytes.push_back(static_cast<std::uint8_t>(bits >> (count -= 8)));
    }
    if (count > 4 || (bits & ((1u << count) - 1)) != 0)
        return std::nullopt;
    return bytes;
}

// Takes `name` and the decimal number after it from the front of `text`.
bool TakeNumber(std::string_view& text, std::string_view name, std::uint32_t& value)
{
    if (!text.starts_with(name))
        return false;
    text.remove_prefix(name.size());
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{})
        return false;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return true;
}

bool TakeChar(std::string_view& text, char c)
{
    if (!text.starts_with(c))
        return false;
    text.remove_prefix(1);
    return true;
}
} // namespace

std::string cPasswordHash::Make(std::string_view password)
{
    std::array<std::uint8_t, SALT_BYTES> salt{};
    if (getrandom(salt.data(), salt.size(), 0) != static_cast<ssize_t>(salt.size()))
        return {};
    std::array<std::uint8_t, HASH_BYTES> hash{};
    if (Argon2id(password, salt, {ARGON2_VERSION_13, MEMORY_KIB, PASSES, LANES}, hash, nullptr) != ARGON2_OK)
        return {};
    return CurrentHead() + ToBase64(salt) + "$" + ToBase64(hash);
}

cPasswordHash::sCheck cPasswordHash::Verify(const std::string& stored, std::string_view password)
{
    if (stored.starts_with(kArgon2id))
    {
        const bool match = VerifyArgon2id(std::string_view(stored).substr(kArgon2id.size()), password);
        return {match, match && !stored.starts_with(CurrentHead())};
    }
    if (stored.starts_with(kLegacy))
    {
        const bool match = VerifyLegacy(std::string_view(stored).substr(kLegacy.size()), password);
        return {match, match};
    }
    return {};
}

// "[v=<version>$]m=<KiB>,t=<passes>,p=<lanes>$<salt>$<hash>", salt and hash in base64.
bool cPasswordHash::VerifyArgon2id(std::string_view rest, std::string_view password)
{
    sArgon2Parameters parameters;
    if (rest.starts_with("v=") && !(TakeNumber(rest, "v=", parameters.version) && TakeChar(rest, '$')))
        return false;
    if (!TakeNumber(rest, "m=", parameters.memoryKib) || !TakeNumber(rest, ",t=", parameters.passes) ||
        !TakeNumber(rest, ",p=", parameters.lanes) || !TakeChar(rest, '$'))
        return false;
    // The library computes any other number as the second version; only the two it writes are texts of ours.
    if (parameters.version != ARGON2_VERSION_10 && parameters.version != ARGON2_VERSION_13)
        return false;
    const std::size_t split = rest.find('$');
    if (split == std::string_view::npos)
        return false;
    const auto salt = FromBase64(rest.substr(0, split));
    const auto expected = FromBase64(rest.substr(split + 1));
    if (!salt || !expected)
        return false;
    std::vector<std::uint8_t> out(expected->size());
    const bool match = Argon2id(password, *salt, parameters, out, expected->data()) == ARGON2_OK;
    OPENSSL_cleanse(out.data(), out.size());
    return match;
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
