#pragma once
// The world server's side of the server link: the handlers of the inter-server messages (run on the game thread
// from the inbox), the game code's senders of them with this server's origin id, and the state that the messages
// keep: the channel table, the instanced channels' status and the timed game-master events.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <list>
#include <string>

#include "GameSrv/services/LinkSends.h"
#include "GameSrv/core/link/PvPField.h"
#include "GameSrv/services/TimedEvent.h"
#include "common/net/ServerMessages.h"

class cGameProcess;
class cGameSender;
class cRecver;
struct ItemWireRecord;
struct LogTimestamp;
struct GMEventRow;
struct PerIoContext;

// One instanced channel's status as the theme-status messages report it.
struct ThemeChannelSlot
{
    std::uint32_t channelNo;
    std::uint32_t originId; // of the server that reported it
    std::uint32_t status;   // 0, 1 or 2
};
// A timed event of a database row, its times in calendar seconds.
TimedEvent TimedEventOfRow(const GMEventRow& row);
// The influence of an event row is known to the skill table; else the row is logged as the load's error.
bool IsEventInfluenceKnown(std::uint32_t influenceIdx);

// The instanced channels that have a slot (200 to 203, 501 and 701), in slot order.
inline constexpr std::uint32_t THEME_CHANNELS[] = {200, 201, 202, 203, 501, 701};
inline constexpr std::size_t THEME_CHANNEL_COUNT = std::size(THEME_CHANNELS);
// The slot of an instanced channel, or THEME_CHANNEL_COUNT for any other channel.
std::size_t ThemeChannelIndex(std::uint32_t channelNo);

inline constexpr std::uint32_t CHANNEL_TABLE_SIZE = 42;
// One channel of this server number as the status messages report it.
struct ChannelTableEntry
{
    std::uint8_t open; // 1 for the statuses 1 to 5
    std::uint8_t status;
};

class cWorldLink final : public cLinkSends
{
public:
    explicit cWorldLink(cGameProcess& game);

    // The started flag gates every message: the receiver posts each one to the inbox and its handler runs on the
    // game thread.
    bool IsStarted();
    // The link's sender and the host name that the log records carry; set once the sender runs, cleared before it
    // stops. Kept here so that no thread asks the process object for them while it stops.
    void SetLink(cGameSender* sender, std::string hostName);
    cGameSender* LinkSender() const { return mLinkSender; }
    // The link's receiver while it runs (its pool is named in the frame loop's failure lines); cleared before it
    // stops.
    void SetLinkRecver(cRecver* recver);
    cRecver* LinkRecver() const { return mLinkRecver; }

    void ServerStatusRequest();
    void ServerStatus(std::uint32_t id, std::uint8_t status);
    void NoticeText(std::uint32_t originId, const void* text);
    void NoticeValue(std::uint32_t originId, std::uint16_t value);
    void WorldChat(std::uint32_t originId, const char* body, std::uint32_t length);
    void Whisper(std::uint32_t originId, const char* body, std::uint32_t length);
    void PVPStatus(std::uint32_t originId, std::uint8_t status, std::uint16_t pvpChannel, std::uint32_t levelBracket);
    void PVPNotice(std::uint32_t originId, std::uint8_t minutes, std::uint8_t pvpChannel, std::uint32_t levelBracket);
    // `count` entries, no more than the payload holds.
    void PVPTeam(const sPvPTeamHead& head, const sPvPTeamEntry* entries, std::uint32_t count);
    void PVPListAdd(const sPvPListAddMsg& message);
    void FriendStatus(std::uint32_t originId, const char* body, std::uint32_t length);
    void GuildSync(std::uint32_t originId, const char* body, std::uint32_t length);
    void RegenSync(std::uint32_t originId, const char* body, std::uint32_t length);
    void ThemeStatus(std::uint32_t originId, std::uint8_t status, std::uint16_t themeChannel);
    void PostArrival(const sCharacterMsg& message);
    void PartySync(const char* payload, std::uint32_t length);
    void EnhanceNotice(const sItemNoticeMsg& message);
    void CharacterBlock(const sCharacterBlockMsg& message);
    void ItemGetNotice(const sItemNoticeMsg& message);
    void GMEventUpdate(const sGMEventUpdateMsg& message);
    void GMEventDelete(const sGMEventDeleteMsg& message);
    // The timed events in arrival order, or none when there is none; read under the game lock.
    const std::list<TimedEvent>* GetTimedEventList() const;
    // The start-up's events (GP_VERIFY_GM_EVENT rows behind the record), up to the first of an unknown influence.
    void LoadTimedEvents(const PerIoContext& context);
    void GMKick(const sCharacterMsg& message);
    void KickSession(const sKickSessionMsg& message);
    void DropLimit(const sDropLimitMsg& message);

    // Senders of the game code: each with this server's origin id; false when the message could not be queued.
    bool SendPVPStatus(std::uint8_t status, std::uint16_t pvpChannel, std::uint32_t levelBracket) override;
    bool SendPVPNotice(std::uint8_t minutes, std::uint8_t pvpChannel, std::uint32_t levelBracket) override;
    bool SendPVPTeam(const void* block, std::uint32_t length) override;
    bool SendThemeStatus(std::uint8_t status) override;
    bool SendPVPListAdd(std::uint32_t characterIdx, std::uint16_t pvpChannel);
    bool SendCharacterBlock(std::uint32_t characterIdx, std::uint32_t seconds);
    bool SendRegenSync(std::uint16_t zone, std::uint32_t switchId) override;
    bool SendPostArrival(std::uint32_t characterIdx);
    bool SendDropLimit(std::uint32_t dropLimitIdx, const LogTimestamp& from, const LogTimestamp& to) override;
    bool PostAddGMEvent(std::uint32_t eventIdx, std::uint32_t influenceIdx, std::uint64_t start, std::uint64_t end);
    bool PostDelGMEvent(std::uint32_t eventIdx, std::uint32_t influenceIdx);
    bool SendGMKick(std::uint32_t characterIdx);
    // The whisper to every other channel (type 6, body protocol 45) and the answer to its sender (protocol 46);
    // texts are copied up to their first zero, at most 127 units. False when it could not be queued.
    bool SendWhisper(std::uint32_t senderIdx, std::uint16_t senderJob, const char16_t* senderName,
                     const char16_t* target, const char16_t* text, const ItemWireRecord& item);
    bool SendWhisperResult(std::uint32_t result, std::uint32_t senderIdx, const char16_t* targetName,
                           std::uint16_t targetJob, const char16_t* text, const ItemWireRecord& item);
    // A ready body (client-shaped) as world talk (type 5) or friend news (type 11).
    bool SendWorldChat(const void* body, std::uint32_t length);
    bool SendFriendStatus(const void* body, std::uint32_t length) override;
    bool SendGuildSync(const void* body, std::uint32_t length) override;
    bool SendLogRecord(const void* record, std::uint32_t length) override;
    // Notices to the other channels: a text of `units` (at most 127) and a value.
    bool SendNoticeText(const char16_t* text, std::size_t units);
    bool SendNoticeValue(std::uint16_t value);

    // The PvP event this field server follows.
    const cPvPField& PvPField() const { return mPvPField; }

    // The channel table (channels 1 to 42), kept by the status messages.
    ChannelTableEntry* GetChannelTable() { return mChannelTable; }
    // Records for channels 200 to 203, 501 and 701; none for any other channel.
    ThemeChannelSlot* GetThemeChannelSlot(std::uint32_t channelNo);

private:
    cGameProcess& mGame;
    cGameSender* mLinkSender = nullptr;
    cRecver* mLinkRecver = nullptr;
    std::list<TimedEvent> mTimedEvents; // game lock
    cPvPField mPvPField;
    ChannelTableEntry mChannelTable[CHANNEL_TABLE_SIZE] = {};
    ThemeChannelSlot mThemeChannels[THEME_CHANNEL_COUNT] = {};
};
