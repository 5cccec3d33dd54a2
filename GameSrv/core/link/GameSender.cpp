#include "GameSrv/core/link/GameSender.h"

#include <algorithm>
#include <cstring>
#include <vector>

cGameSender::cGameSender(std::uint16_t loginPort, std::uint16_t gamePort, std::uint16_t logPort)
    : cSender({loginPort, gamePort, logPort}, gamePort), mLoginPort(loginPort), mGamePort(gamePort),
      mLogPort(logPort)
{
}

cGameSender::~cGameSender()
{
    Shutdown(~0u);
}

template <class Record>
bool cGameSender::SendRecord(std::uint16_t port, Record& record, std::uint8_t type, std::uint32_t originId)
{
    record.head = {type, originId};
    return SendPacket(port, kTosServerMessage, &record, sizeof(record));
}

template <class Record, class... Fields>
bool cGameSender::SendFields(std::uint8_t type, std::uint32_t originId, Fields... fields)
{
    Record record{{}, fields...};
    return SendRecord(mGamePort, record, type, originId);
}

bool cGameSender::SendBody(std::uint8_t type, std::uint32_t originId, const void* body, std::uint32_t length)
{
    if (length > 0xFFFF - kUdpHlen - sizeof(sServerMessageHead))
        return false;
    std::vector<char> payload(sizeof(sServerMessageHead) + length);
    const sServerMessageHead head{type, originId};
    std::memcpy(payload.data(), &head, sizeof(head));
    if (length != 0)
        std::memcpy(payload.data() + sizeof(head), body, length);
    return SendPacket(mGamePort, kTosServerMessage, payload.data(), static_cast<std::uint16_t>(payload.size()));
}

// Type 2: 5 u8 status.
bool cGameSender::SendServerStatus(std::uint32_t originId, std::uint8_t status)
{
    const sChannelStatusMsg message{SERVER_MSG_CHANNEL_STATUS, originId, status};
    return SendPacket(mLoginPort, kTosServerMessage, &message, sizeof(message));
}

// Type 3: 5 notice text, 256-byte field.
bool cGameSender::SendNoticeText(std::uint32_t originId, const void* text, std::uint32_t length)
{
    sNoticeTextMsg message{};
    std::memcpy(message.text, text, std::min<std::size_t>(length, sizeof(message.text)));
    return SendRecord(mGamePort, message, SERVER_MSG_NOTICE_TEXT, originId);
}

// Type 4: 5 u16 value.
bool cGameSender::SendNoticeValue(std::uint32_t originId, std::uint16_t value)
{
    return SendFields<sNoticeValueMsg>(SERVER_MSG_NOTICE_VALUE, originId, value);
}

// Type 5: 5 a ready world-chat client message.
bool cGameSender::SendWorldChat(std::uint32_t originId, const void* body, std::uint32_t length)
{
    return SendBody(SERVER_MSG_WORLD_CHAT, originId, body, length);
}

// Type 6: 5 a whisper request or answer client message.
bool cGameSender::SendWhisper(std::uint32_t originId, const void* body, std::uint32_t length)
{
    return SendBody(SERVER_MSG_WHISPER, originId, body, length);
}

// Type 7: 5 u8 status, 6 u16 PvP channel, 8 u32 level bracket.
bool cGameSender::SendPVPStatus(std::uint32_t originId, std::uint8_t status, std::uint16_t pvpChannel,
                                std::uint32_t levelBracket)
{
    return SendFields<sPvPStatusMsg>(SERVER_MSG_PVP_STATUS, originId, status, pvpChannel, levelBracket);
}

// Type 8: 5 u8 minutes, 6 u8 PvP channel, 7 u32 level bracket.
bool cGameSender::SendPVPNotice(std::uint32_t originId, std::uint8_t minutes, std::uint8_t pvpChannel,
                                std::uint32_t levelBracket)
{
    return SendFields<sPvPNoticeMsg>(SERVER_MSG_PVP_NOTICE, originId, minutes, pvpChannel, levelBracket);
}

// Type 9: 5 u32 count, 9 u32 level bracket, 13 count x 8-byte entries.
bool cGameSender::SendPVPTeam(std::uint32_t originId, const void* block, std::uint32_t length)
{
    return SendBody(SERVER_MSG_PVP_TEAM, originId, block, length);
}

// Type 10: 5 u32 character index, 9 u16 PvP channel.
bool cGameSender::SendPVPListAdd(std::uint32_t originId, std::uint32_t characterIdx, std::uint16_t pvpChannel)
{
    return SendFields<sPvPListAddMsg>(SERVER_MSG_PVP_LIST_ADD, originId, characterIdx, pvpChannel);
}

// Type 11: 5 a friend-state client message.
bool cGameSender::SendFriendStatus(std::uint32_t originId, const void* body, std::uint32_t length)
{
    return SendBody(SERVER_MSG_FRIEND_STATUS, originId, body, length);
}

// Type 12: 5 a guild mirroring message.
bool cGameSender::SendGuildSync(std::uint32_t originId, const void* body, std::uint32_t length)
{
    return SendBody(SERVER_MSG_GUILD_SYNC, originId, body, length);
}

// Type 13: 5 u8 4, 6 u8 15, 7 u16 zone, 9 u32 switch id.
bool cGameSender::SendRegenSync(std::uint32_t originId, std::uint16_t zone, std::uint32_t switchId)
{
    return SendFields<sRegenSyncMsg>(SERVER_MSG_REGEN_SYNC, originId, std::uint8_t{4}, std::uint8_t{15}, zone,
                                     switchId);
}

// Type 14: 5 u8 status, 6 u16 theme channel.
bool cGameSender::SendThemeStatus(std::uint32_t originId, std::uint8_t status, std::uint16_t themeChannel)
{
    return SendFields<sThemeStatusMsg>(SERVER_MSG_THEME_STATUS, originId, status, themeChannel);
}

// Type 15: 5 u32 character index.
bool cGameSender::SendPostArrival(std::uint32_t originId, std::uint32_t characterIdx)
{
    return SendFields<sCharacterMsg>(SERVER_MSG_POST_ARRIVAL, originId, characterIdx);
}

// Type 16: 5 a party mirroring body of at most 1,399 bytes.
bool cGameSender::SendPartySync(std::uint32_t originId, const void* body, std::uint32_t length)
{
    return length <= SERVER_MSG_PARTY_SYNC_MAX && SendBody(SERVER_MSG_PARTY_SYNC, originId, body, length);
}

bool cGameSender::SendItemNotice(std::uint8_t type, std::uint32_t originId, const char16_t* name, const void* item)
{
    sItemNoticeMsg message{};
    // The item first, then the name, whose last unit stays zero.
    std::memcpy(message.item, item, sizeof(message.item));
    std::memcpy(message.name, name, sizeof(message.name) - sizeof(char16_t));
    return SendRecord(mGamePort, message, type, originId);
}

// Type 17: 5 character name (17 units), 39 43-byte item.
bool cGameSender::SendEnhanceNotice(std::uint32_t originId, const char16_t* name, const void* item)
{
    return SendItemNotice(SERVER_MSG_ENHANCE_NOTICE, originId, name, item);
}

// Type 18: 5 u32 character index, 9 u32 seconds.
bool cGameSender::SendCharacterBlock(std::uint32_t originId, std::uint32_t characterIdx, std::uint32_t seconds)
{
    return SendFields<sCharacterBlockMsg>(SERVER_MSG_CHARACTER_BLOCK, originId, characterIdx, seconds);
}

// Type 19: as type 17.
bool cGameSender::SendItemGetNotice(std::uint32_t originId, const char16_t* name, const void* item)
{
    return SendItemNotice(SERVER_MSG_ITEM_GET_NOTICE, originId, name, item);
}

// Type 20: 5 u32 event, 9 u32 influence, 13 u64 start, 21 u64 end.
bool cGameSender::SendGMEventUpdate(std::uint32_t originId, std::uint32_t eventIdx, std::uint32_t influenceIdx,
                                    std::uint64_t start, std::uint64_t end)
{
    return SendFields<sGMEventUpdateMsg>(SERVER_MSG_GM_EVENT_UPDATE, originId, eventIdx, influenceIdx, start, end);
}

// Type 21: 5 u32 event, 9 u32 influence.
bool cGameSender::SendGMEventDelete(std::uint32_t originId, std::uint32_t eventIdx, std::uint32_t influenceIdx)
{
    return SendFields<sGMEventDeleteMsg>(SERVER_MSG_GM_EVENT_DELETE, originId, eventIdx, influenceIdx);
}

// Type 22: 5 u32 character index.
bool cGameSender::SendGMKick(std::uint32_t originId, std::uint32_t characterIdx)
{
    return SendFields<sCharacterMsg>(SERVER_MSG_GM_KICK, originId, characterIdx);
}

// Type 24: 5 u32 drop-limit index, 9 and 25 timestamps.
bool cGameSender::SendDropLimit(std::uint32_t originId, std::uint32_t dropLimitIdx, const LogTimestamp& from,
                                const LogTimestamp& to)
{
    return SendFields<sDropLimitMsg>(SERVER_MSG_DROP_LIMIT, originId, dropLimitIdx, from, to);
}

bool cGameSender::SendLogRecord(const void* record, std::uint32_t length)
{
    return length <= 0xFFFF - kUdpHlen &&
           SendPacket(mLogPort, TOS_WORLD_LOG_RECORD, record, static_cast<std::uint16_t>(length));
}
