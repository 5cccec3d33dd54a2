/*
 * Speaks the world server's framing over a frame client: Connect must succeed first and takes in
 * the welcome, then Send scrambles payloads and Read restores received ones. The scramble works on
 * whole frames, so both directions put a blank header in front of the payload and strip it again
 * afterwards.
 */
#include "tools/worldclient/WorldClient.h"

#include <cstring>

cWorldClient::cWorldClient(const ScrambleTable& table, std::uint32_t timeoutMs) : mTable(table), mFrames(timeoutMs)
{
}

bool cWorldClient::Connect(const std::string& host, std::uint16_t port, const std::string& from)
{
    mError.clear();
    if (!mFrames.Connect(host, port, from))
        return false;
    // The server speaks first; its header is kept only after this read succeeds.
    const auto welcome = mFrames.ReadFrame();
    if (!welcome)
        return false;
    mWelcome = welcome->header;
    if (mWelcome.tos != TOS_SERVER_WELCOME || mWelcome.tlen != sizeof(PacketHeader) || mWelcome.Hlen() != kFrameHlen)
    {
        mError = "the first frame is not the welcome";
        return false;
    }
    return true;
}

std::string cWorldClient::Scrambled(std::uint8_t row, const std::string& payload) const
{
    std::string frame(sizeof(PacketHeader), '\0');
    frame += payload;
    // The length counts the header as well, and header plus payload must fit in 16 bits.
    const auto tlen = static_cast<std::uint16_t>(frame.size());
    ScramblePayload(mTable, row, tlen, frame.data());
    return frame.substr(sizeof(PacketHeader));
}

bool cWorldClient::Send(const void* payload, std::size_t length)
{
    // Masked to 0 to 15. The same row goes to SendFrame, so the frame names the row its body was
    // scrambled with.
    const auto row = static_cast<std::uint8_t>(mRows() & 0x0F);
    const std::string body = Scrambled(row, std::string(static_cast<const char*>(payload), length));
    return mFrames.SendFrame(TOS_CLIENT_SCRAMBLED, body.data(), body.size(), row);
}

bool cWorldClient::SendConsole(const void* payload, std::size_t length)
{
    return mFrames.SendFrame(TOS_CONSOLE, payload, length);
}

std::optional<ReceivedFrame> cWorldClient::Read()
{
    auto frame = mFrames.ReadFrame();
    // A first byte of NM_HELMDESK marks a payload that came unscrambled and is returned untouched.
    if (!frame || frame->payload.empty() || static_cast<std::uint8_t>(frame->payload[0]) == NM_HELMDESK)
        return frame;
    std::string whole(sizeof(PacketHeader), '\0');
    whole.append(frame->payload.begin(), frame->payload.end());
    UnscrambleReceived(mTable, whole.data(), frame->header);
    std::memcpy(frame->payload.data(), whole.data() + sizeof(PacketHeader), frame->payload.size());
    return frame;
}

void UnscrambleReceived(const ScrambleTable& table, char* frame, const PacketHeader& header)
{
    // The same routine serves both directions, here with the row from the header's version field.
    // The length test comes first because a bare header has no category byte to look at.
    if (header.tlen > sizeof(PacketHeader) && static_cast<std::uint8_t>(frame[sizeof(PacketHeader)]) != NM_HELMDESK)
        ScramblePayload(table, header.Ver(), header.tlen, frame);
}

std::optional<ReceivedFrame> cWorldClient::ReadMessage(std::uint8_t category, std::uint8_t protocol)
{
    // Has no time limit of its own: it ends with a match or a failed read, and frames passed over
    // are lost to the caller.
    for (;;)
    {
        auto frame = Read();
        if (!frame)
            return frame;
        if (frame->header.tos == TOS_SERVER_MESSAGE && IsMessage(frame->payload, category, protocol))
            return frame;
    }
}
