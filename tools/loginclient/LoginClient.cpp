/*
 * Speaks the client's half of the login protocol over one framed connection. Each request is built
 * as a zeroed record and goes through SendClient, which enciphers it, while console records go
 * through SendConsole unchanged. Replies come back through Read, and the waiting methods call it
 * in a loop, dropping the frames they do not want. Connect must come first, because it takes the
 * greeting off the stream before any reply is read.
 */
#include "tools/loginclient/LoginClient.h"

#include <cstring>

#include "LoginSrv/TextField.h"

std::optional<std::uint32_t> sLoginReply::Code() const
{
    const auto reply = As<sResultReply>();
    if (!reply)
        return std::nullopt;
    return std::uint32_t{reply->code}; // a copy: the record is packed
}

cLoginClient::cLoginClient(const sLoginKeyTable& keys, std::uint32_t timeoutMs) : mCipher(keys), mFrames(timeoutMs) {}

bool cLoginClient::Connect(const std::string& host, std::uint16_t port, const std::string& from)
{
    if (!mFrames.Connect(host, port, from))
        return false;
    const auto greeting = mFrames.ReadFrame();
    // tlen counts the header as well, so a length equal to the header's size means a frame with no
    // payload.
    return greeting && greeting->header.tos == LOGIN_TOS_GREETING && greeting->header.tlen == sizeof(PacketHeader);
}

bool cLoginClient::SendClient(const void* payload, std::size_t length)
{
    // Encrypt works in place, so it gets a copy and the caller's record stays readable.
    std::vector<std::uint8_t> bytes(static_cast<const std::uint8_t*>(payload),
                                    static_cast<const std::uint8_t*>(payload) + length);
    // A linear congruential step picks the key row. The row comes from bits 16 to 19 because the
    // lowest bits of such a generator repeat after a few steps. The seed is fixed, so each new
    // client uses the same sequence of rows, starting with row 3.
    mRowSeed = mRowSeed * 1103515245u + 12345u;
    const int row = int(mRowSeed >> 16) & 0x0F;
    mCipher.Encrypt(row, bytes);
    // The row travels with the frame, since the receiver needs it to decipher the payload.
    return mFrames.SendFrame(LOGIN_TOS_CLIENT, bytes.data(), bytes.size(), std::uint8_t(row));
}

bool cLoginClient::SendConsole(const void* payload, std::size_t length)
{
    return mFrames.SendFrame(LOGIN_TOS_CONSOLE, payload, length);
}

bool cLoginClient::Launcher(const std::string& account, const std::string& key)
{
    // The braces zero the whole record, so bytes that are not set below go out as zeros and not as
    // old stack contents.
    sLauncherReq request{};
    request.root = {kCategoryUser, NM_USER_WEB_LAUNCHER_REQ};
    SetText(request.accountId, account);
    SetText(request.launcherKey, key);
    return SendClient(&request, sizeof(request));
}

// The returned record holds the password in plain form until SendClient enciphers its own copy.
sIdLoginReq IdLoginRequest(const std::string& account, const std::string& password, const std::string& code)
{
    sIdLoginReq request{};
    request.root = {kCategoryUser, NM_USER_LOGIN_REQ};
    SetText(request.accountId, account);
    SetText(request.password, password);
    SetText(request.code, code);
    return request;
}

sServerChoiceReq ServerChoiceRequest(std::uint32_t server)
{
    sServerChoiceReq request{};
    request.root = {kCategoryUser, NM_USER_SERVER_CHOICE_REQ};
    request.server = server;
    return request;
}

// For client frames the header's Ver() is the key row to decipher with. It is also kept in the
// reply, whether or not the payload was enciphered.
sLoginReply LoginReply(const cLoginCipher& cipher, const PacketHeader& header, const char* payload, std::size_t size,
                       bool plain)
{
    sLoginReply reply;
    reply.tos = header.tos;
    reply.ver = header.Ver();
    reply.payload.assign(payload, payload + size);
    if (!plain)
        cipher.Decrypt(reply.ver, reply.payload);
    return reply;
}

// True means only that the frame was sent; whether the login was accepted comes in a later reply,
// which the caller must read.
bool cLoginClient::IdLogin(const std::string& account, const std::string& password, const std::string& code)
{
    sIdLoginReq request = IdLoginRequest(account, password, code);
    const bool sent = SendClient(&request, sizeof(request));
    std::memset(&request, 0, sizeof(request));
    return sent;
}

bool cLoginClient::CodeLogin(const std::string& code)
{
    sCodeLoginReq request{};
    request.root = {kCategoryUser, NM_USER_CODE_LOGIN_REQ};
    SetText(request.code, code);
    return SendClient(&request, sizeof(request));
}

bool cLoginClient::ServerList()
{
    const sMsgRoot request{kCategoryUser, NM_USER_SERVER_LIST_REQ};
    return SendClient(&request, sizeof(request));
}

bool cLoginClient::ChooseServer(std::uint32_t server)
{
    const sServerChoiceReq request = ServerChoiceRequest(server);
    return SendClient(&request, sizeof(request));
}

bool cLoginClient::EndSession()
{
    const sMsgRoot request{kCategoryUser, NM_USER_END_SESSION_REQ};
    return SendClient(&request, sizeof(request));
}

// The mode is added to the first mode's protocol number, so 2 asks for NM_HELMDESK_LOGIN_MODE_0 +
// 2; the caller keeps it within 0 to 3. The ping must follow the request, so that its reply shows
// the mode after the change. Only the next frame is read, and one of another size gives nothing.
std::optional<std::uint32_t> cLoginClient::SetLoginMode(std::uint32_t mode)
{
    const sMsgRoot request{kCategoryHelmdesk, std::uint8_t(NM_HELMDESK_LOGIN_MODE_0 + mode)};
    const sConsolePing ping{{kCategoryHelmdesk, NM_HELMDESK_PING}, 0};
    if (!SendConsole(&request, sizeof(request)) || !SendConsole(&ping, sizeof(ping)))
        return std::nullopt;
    const auto reply = Read(true);
    const auto pingReply = reply ? reply->As<sConsolePingReply>() : std::nullopt;
    if (!pingReply)
        return std::nullopt;
    return std::uint32_t{pingReply->loginMode};
}

std::optional<sLoginReply> cLoginClient::Read(bool plain)
{
    auto frame = mFrames.ReadFrame();
    if (!frame)
        return std::nullopt;
    return LoginReply(mCipher, frame->header, frame->payload.data(), frame->payload.size(), plain);
}

// Skipped frames are gone for good, so wait for replies in the order the server sends them.
std::optional<sLoginReply> cLoginClient::ReadUntil(std::uint8_t category, std::uint8_t protocol)
{
    while (auto reply = Read())
        if (reply->tos == LOGIN_TOS_REPLY && reply->Is(category, protocol))
            return reply;
    return std::nullopt;
}

// The first hand-over frame ends the wait: if its size does not fit the record, the result is
// nothing and no further frame is read.
std::optional<sHandOver> cLoginClient::ReadHandOver()
{
    while (auto reply = Read())
        if (reply->tos == LOGIN_TOS_HANDOVER)
            return reply->As<sHandOver>();
    return std::nullopt;
}
