/*
 * Builds the datagrams the login server sends to the world servers and the log collector. Server
 * messages are packed into a byte vector and leave through SendMessage for the game port; log
 * records are made with a Writer header and leave through SendLog for the log port. The two paths
 * treat excess length differently: a server message is refused, a log text is shortened. The bool
 * results come from the sender.
 */
#include "LoginSrv/LoginLink.h"

#include <cstring>

#include "common/net/ServerMessages.h"
#include "common/log/LogRecordMaker.h"
#include "common/log/LogTimestampNow.h"
#include "common/net/Sender.h"

namespace
{
template <class T> void Append(std::vector<std::uint8_t>& out, const T& value)
{
    // The object's bytes go out exactly as they lie in memory, so T must be a plain record whose
    // layout is already the wire layout.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
    out.insert(out.end(), bytes, bytes + sizeof(T));
}
} // namespace

// The sender is kept by reference and must outlive this object.
cLoginLink::cLoginLink(cSender& sender, std::uint16_t gamePort, std::uint16_t logPort, std::string hostName)
    : mSender(sender), mGamePort(gamePort), mLogPort(logPort), mHostName(std::move(hostName))
{
}

bool cLoginLink::SendMessage(const std::vector<std::uint8_t>& payload)
{
    // Refused whole rather than sent with a length cut to 16 bits.
    if (payload.size() > MAX_PAYLOAD)
        return false;
    // The cast can't lose bits, since MAX_PAYLOAD is 32,754 and so below 65,535.
    return mSender.SendPacket(mGamePort, kTosServerMessage, payload.data(), std::uint16_t(payload.size()));
}

// Type 0: the type byte alone
bool cLoginLink::RequestServerStatus() { return SendMessage({SERVER_MSG_STATUS_REQUEST}); }

// Type 2: u32 channel id, u8 state
bool cLoginLink::SendServerStatus(std::uint32_t channelId, std::uint8_t state)
{
    std::vector<std::uint8_t> payload;
    Append(payload, sChannelStatusMsg{SERVER_MSG_CHANNEL_STATUS, channelId, state});
    return SendMessage(payload);
}

// Type 1: u32 n, n x {u32 channel id, u8 state}, newest first
bool cLoginLink::SendServerStatusList(const std::vector<std::pair<std::uint32_t, std::uint8_t>>& channels)
{
    std::vector<std::uint8_t> payload;
    // The count must match the entries appended below, as it is written first and not corrected
    // later. An empty list still sends a head with count 0.
    Append(payload, sStatusListHead{SERVER_MSG_STATUS_LIST, std::uint32_t(channels.size())});
    for (const auto& [id, state] : channels)
        Append(payload, sChannelStatusEntry{id, state});
    return SendMessage(payload);
}

// Type 23: u32 member index
bool cLoginLink::KickSession(std::uint32_t memberIdx)
{
    std::vector<std::uint8_t> payload;
    Append(payload, sKickSessionMsg{SERVER_MSG_KICK_SESSION, memberIdx});
    return SendMessage(payload);
}

template <class Record> bool cLoginLink::SendLog(const Record& record, const std::string& text)
{
    // A text too long for one datagram is cut, not dropped.
    const std::string payload = LogPayload(record, text, MAX_PAYLOAD);
    return mSender.SendPacket(mLogPort, kTosLoginLogRecord, payload.data(), std::uint16_t(payload.size()));
}

sLogWriter cLoginLink::Writer(std::uint32_t serverNo) const
{
    // The time is taken at each call, so a Writer result belongs to one record and should not be
    // kept for later ones.
    return {LogTimestampNow(), SERVICE_NAME, serverNo, 0, mHostName};
}

bool cLoginLink::LogText(const std::string& text)
{
    return SendLog(MakeLogRecord<eLOG_KIND_SERVER>(Writer(0)), text);
}

bool cLoginLink::LogMember(std::uint8_t audit, std::uint8_t event, std::uint32_t memberIdx, const char* address,
                           const std::string& text)
{
    return SendLog(MakeLogRecord<eLOG_KIND_MEMBER>(Writer(0), audit, event, memberIdx, address), text);
}

bool cLoginLink::LogConcurrent(std::uint32_t server, std::uint32_t minimum, std::uint32_t maximum,
                               const std::string& text)
{
    return SendLog(MakeLogRecord<eLOG_KIND_CONCURRENT>(Writer(server), minimum, maximum), text);
}
