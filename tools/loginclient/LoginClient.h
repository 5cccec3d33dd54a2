#pragma once
// The game client's side of the login protocol for tests, benchmarks and scripts: it takes the greeting, enciphers
// its requests with a random key row (TOS 1), deciphers the server's frames and reads the replies. Console frames
// (category 14) go plain in TOS 10. Blocking and time-bounded.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "LoginSrv/LoginCipher.h"
#include "LoginSrv/LoginMessages.h"
#include "tools/testkit/FrameClient.h"

struct sLoginReply
{
    std::uint8_t tos = 0;
    std::uint8_t ver = 0;
    std::vector<std::uint8_t> payload; // deciphered

    std::uint8_t Category() const { return payload.size() > 0 ? payload[0] : 0xFF; }
    std::uint8_t Protocol() const { return payload.size() > 1 ? payload[1] : 0xFF; }
    bool Is(std::uint8_t category, std::uint8_t protocol) const
    {
        return Category() == category && Protocol() == protocol;
    }
    // The u32 code of a result reply (u8 category, u8 protocol, u32 code); nothing for other lengths.
    std::optional<std::uint32_t> Code() const;
    // The payload as a record of exactly its size, or nothing.
    template <class T> std::optional<T> As() const;
};

// The requests of a login and a server choice, as a client fills them.
sIdLoginReq IdLoginRequest(const std::string& account, const std::string& password, const std::string& code = {});
sServerChoiceReq ServerChoiceRequest(std::uint32_t server);
// A received frame as a reply: client frames deciphered, console replies (plain = true) not.
sLoginReply LoginReply(const cLoginCipher& cipher, const PacketHeader& header, const char* payload, std::size_t size,
                       bool plain = false);

class cLoginClient
{
public:
    explicit cLoginClient(const sLoginKeyTable& keys, std::uint32_t timeoutMs = 5'000);

    // Connects and takes the greeting (a header-only TOS 3 frame); false when either fails.
    bool Connect(const std::string& host, std::uint16_t port = kLoginPort, const std::string& from = {});
    void Disconnect() { mFrames.Disconnect(); }

    bool SendClient(const void* payload, std::size_t length);
    bool SendConsole(const void* payload, std::size_t length);

    bool Launcher(const std::string& account, const std::string& key);
    bool IdLogin(const std::string& account, const std::string& password, const std::string& code = {});
    bool CodeLogin(const std::string& code);
    bool ServerList();
    bool ChooseServer(std::uint32_t server);
    bool EndSession();
    // Sets the login mode (0 game masters, 1 path finders, 2 users, 3 everyone) as the operators' console does, then
    // pings: the mode in force that the ping's reply names, or nothing when no reply came.
    std::optional<std::uint32_t> SetLoginMode(std::uint32_t mode);

    // The next frame; client frames are deciphered, console replies (plain = true) are not.
    std::optional<sLoginReply> Read(bool plain = false);
    // Reads until a frame of the category and protocol arrives (others are skipped), or nothing on timeout.
    std::optional<sLoginReply> ReadUntil(std::uint8_t category, std::uint8_t protocol);
    // Reads until the hand-over frame (TOS 4) arrives.
    std::optional<sHandOver> ReadHandOver();

    cFrameClient& Frames() { return mFrames; }

private:
    cLoginCipher mCipher;
    cFrameClient mFrames;
    std::uint32_t mRowSeed = 0x2545F491;
};

template <class T> std::optional<T> sLoginReply::As() const
{
    if (payload.size() != sizeof(T))
        return std::nullopt;
    T record;
    std::memcpy(&record, payload.data(), sizeof(T));
    return record;
}
