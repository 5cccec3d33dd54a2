#pragma once
// The secret of the reliable link. With a key every datagram carries, after the bytes its TLEN counts, the first
// kLinkMacBytes of HMAC-SHA-256 over those bytes, and a datagram without the right code is dropped; only holders
// of the key can make one the programs act on. Read from a key file that only its owner may read (one line
// "LINK_KEY: <hex>", at least kLinkKeyMinBytes bytes); never printed or logged, and wiped when it goes.
#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

inline constexpr std::size_t kLinkMacBytes = 16;
inline constexpr std::size_t kLinkKeyMinBytes = 16;

class cLinkKey
{
public:
    using Mac = std::array<unsigned char, kLinkMacBytes>;

    // Null, with the reason in `error` (never the key), when the file is missing, readable by others, or its
    // LINK_KEY is not hex text of at least kLinkKeyMinBytes bytes.
    static std::shared_ptr<const cLinkKey> Load(const std::string& path, std::string& error);
    static std::shared_ptr<const cLinkKey> FromHex(const std::string& hex, std::string& error);

    explicit cLinkKey(std::vector<unsigned char> bytes) : mBytes(std::move(bytes)) {}
    ~cLinkKey();
    cLinkKey(const cLinkKey&) = delete;
    cLinkKey& operator=(const cLinkKey&) = delete;

    Mac Sign(const void* data, std::size_t length) const;
    // Compared in constant time.
    bool Verify(const void* data, std::size_t length, const Mac& mac) const;

private:
    std::vector<unsigned char> mBytes;
};
