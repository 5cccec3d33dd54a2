/*
 * Turns the hex secret of a key file into an immutable shared key, then makes and checks message
 * codes with it. Load reads the text and FromHex validates and decodes it; Verify simply signs the
 * data again and compares. Memory that held the secret is wiped when it is no longer needed.
 */
#include "common/net/LinkKey.h"

#include <algorithm>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "common/DbSecrets.h"
#include "common/NumberParse.h"

std::shared_ptr<const cLinkKey> cLinkKey::Load(const std::string& path, std::string& error)
{
    const std::optional<cDbSecrets> file = cDbSecrets::Load(path, error);
    if (!file)
        return nullptr;
    std::string hex;
    if (!file->Get("LINK_KEY", hex))
    {
        error = path + " has no LINK_KEY line";
        return nullptr;
    }
    auto key = FromHex(hex, error);
    // Wiped before the result is looked at, so success and failure are both covered.
    WipeSecret(hex);
    if (!key)
        error = path + ": " + error;
    return key;
}

std::shared_ptr<const cLinkKey> cLinkKey::FromHex(const std::string& hex, std::string& error)
{
    std::vector<unsigned char> bytes;
    // Room for the whole key up front: growing the vector would leave unwiped copies of key bytes
    // in freed memory.
    bytes.reserve(hex.size() / 2);
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    {
        const int high = DigitValue(hex[i]), low = DigitValue(hex[i + 1]);
        if (high > 15 || low > 15)
            break;
        bytes.push_back(static_cast<unsigned char>(high << 4 | low));
    }
    // One test catches a bad digit and an odd length alike: 33 digits decode to 16 bytes, and 32
    // is not 33.
    if (bytes.size() * 2 != hex.size() || bytes.size() < kLinkKeyMinBytes)
    {
        OPENSSL_cleanse(bytes.data(), bytes.size());
        error = "LINK_KEY needs hex text of at least " + std::to_string(kLinkKeyMinBytes) + " bytes";
        return nullptr;
    }
    return std::make_shared<const cLinkKey>(std::move(bytes));
}

cLinkKey::~cLinkKey()
{
    OPENSSL_cleanse(mBytes.data(), mBytes.size());
}

cLinkKey::Mac cLinkKey::Sign(const void* data, std::size_t length) const
{
    unsigned char digest[EVP_MAX_MD_SIZE] = {};
    unsigned int digestLength = 0;
    HMAC(EVP_sha256(), mBytes.data(), static_cast<int>(mBytes.size()), static_cast<const unsigned char*>(data),
         length, digest, &digestLength);
    Mac mac{};
    // Keeps the first 16 of the 32 digest bytes.
    std::copy_n(digest, mac.size(), mac.begin());
    OPENSSL_cleanse(digest, sizeof(digest));
    return mac;
}

bool cLinkKey::Verify(const void* data, std::size_t length, const Mac& mac) const
{
    const Mac expected = Sign(data, length);
    return CRYPTO_memcmp(expected.data(), mac.data(), mac.size()) == 0;
}
