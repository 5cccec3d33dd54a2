#pragma once
// Account passwords as the web member database keeps them: a text that names its algorithm and parameters.
// New texts are argon2id ("$argon2id$v=19$m=19456,t=2,p=1$<salt>$<hash>", base64 without padding); texts of
// accounts from before it are the salted, iterated SHA-256 ("$nyra-sha256$r=<rounds>$<salt hex>$<hash hex>"),
// which still verify and are reported stale so that the next login stores a new text. The password is read where
// it lies and never copied. The 19 MiB an argon2id computation works in are shared blocks (HashBlocks.h).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class cPasswordHash
{
public:
    static constexpr std::uint32_t MEMORY_KIB = 19'456;
    static constexpr std::uint32_t PASSES = 2;
    static constexpr std::uint32_t LANES = 1;
    static constexpr std::size_t SALT_BYTES = 16;
    static constexpr std::size_t HASH_BYTES = 32;
    static constexpr std::size_t MAX_TEXT = 255; // the column's width
    static constexpr std::uint32_t MAX_LEGACY_ROUNDS = 1'000'000;

    struct sCheck
    {
        bool match = false;
        bool stale = false; // matched, but not argon2id with today's parameters
    };

    // A fresh argon2id text with a random salt; empty when none can be made.
    static std::string Make(std::string_view password);
    static sCheck Verify(const std::string& stored, std::string_view password);

private:
    static bool VerifyArgon2id(std::string_view rest, std::string_view password);
    static bool VerifyLegacy(std::string_view rest, std::string_view password);
};
