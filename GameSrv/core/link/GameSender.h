#pragma once
// The world server's sender on the reliable link: the builders of the server messages it sends (TOS 6), one per
// type, and of its log records (TOS 9). Each builder writes the type, the origin id and the body into one datagram
// and queues it; true when queued, false when the datagram could not be queued (it is then lost). The channel
// status goes to LOGIN_PORT, every other message to GAME_PORT, the log records to LOG_PORT.
#include <cstdint>

#include "GameSrv/services/GameLogWriter.h"
#include "common/net/Sender.h"
#include "common/net/ServerMessages.h"

inline constexpr std::uint8_t TOS_WORLD_LOG_RECORD = 9;

class cGameSender : public cSender
{
public:
    cGameSender(std::uint16_t loginPort, std::uint16_t gamePort, std::uint16_t logPort);
    ~cGameSender() override;

    bool SendServerStatus(std::uint32_t originId, std::uint8_t status);
    // Copies `length` bytes (at most the 256-byte field) of UTF-16 text.
    bool SendNoticeText(std::uint32_t originId, const void* text, std::uint32_t length);
    bool SendNoticeValue(std::uint32_t originId, std::uint16_t value);
    bool SendWorldChat(std::uint32_t originId, const void* body, std::uint32_t length);
    bool SendWhisper(std::uint32_t originId, const void* body, std::uint32_t length);
    bool SendPVPStatus(std::uint32_t originId, std::uint8_t status, std::uint16_t pvpChannel,
                       std::uint32_t levelBracket);
    bool SendPVPNotice(std::uint32_t originId, std::uint8_t minutes, std::uint8_t pvpChannel,
                       std::uint32_t levelBracket);
    // The team block: u32 count, u32 level bracket, count entries.
    bool SendPVPTeam(std::uint32_t originId, const void* block, std::uint32_t length);
    bool SendPVPListAdd(std::uint32_t originId, std::uint32_t characterIdx, std::uint16_t pvpChannel);
    bool SendFriendStatus(std::uint32_t originId, const void* body, std::uint32_t length);
    bool SendGuildSync(std::uint32_t originId, const void* body, std::uint32_t length);
    bool SendRegenSync(std::uint32_t originId, std::uint16_t zone, std::uint32_t switchId);
    bool SendThemeStatus(std::uint32_t originId, std::uint8_t status, std::uint16_t themeChannel);
    bool SendPostArrival(std::uint32_t originId, std::uint32_t characterIdx);
    // At most 1,399 bytes.
    bool SendPartySync(std::uint32_t originId, const void* body, std::uint32_t length);
    // `name`: 17 UTF-16 units; `item`: the 43-byte client form of the item.
    bool SendEnhanceNotice(std::uint32_t originId, const char16_t* name, const void* item);
    bool SendCharacterBlock(std::uint32_t originId, std::uint32_t characterIdx, std::uint32_t seconds);
    bool SendItemGetNotice(std::uint32_t originId, const char16_t* name, const void* item);
    bool SendGMEventUpdate(std::uint32_t originId, std::uint32_t eventIdx, std::uint32_t influenceIdx,
                           std::uint64_t start, std::uint64_t end);
    bool SendGMEventDelete(std::uint32_t originId, std::uint32_t eventIdx, std::uint32_t influenceIdx);
    bool SendGMKick(std::uint32_t originId, std::uint32_t characterIdx);
    bool SendDropLimit(std::uint32_t originId, std::uint32_t dropLimitIdx, const LogTimestamp& from,
                       const LogTimestamp& to);

    // One whole log record (kind byte first) to the log collector.
    bool SendLogRecord(const void* record, std::uint32_t length);

private:
    template <class Record> bool SendRecord(std::uint16_t port, Record& record, std::uint8_t type,
                                            std::uint32_t originId);
    // A record of `type` made of the fields after its head, in order, to GAME_PORT.
    template <class Record, class... Fields> bool SendFields(std::uint8_t type, std::uint32_t originId,
                                                             Fields... fields);
    bool SendBody(std::uint8_t type, std::uint32_t originId, const void* body, std::uint32_t length);
    bool SendItemNotice(std::uint8_t type, std::uint32_t originId, const char16_t* name, const void* item);

    const std::uint16_t mLoginPort;
    const std::uint16_t mGamePort;
    const std::uint16_t mLogPort;
};

// `Send` of the link's sender with this server's origin id before the arguments; false without a sender (the link
// is not up).
template <auto Send, class... Args>
bool SendThrough(cGameSender* sender, std::uint32_t originId, Args... args)
{
    return sender != nullptr && (sender->*Send)(originId, args...);
}
