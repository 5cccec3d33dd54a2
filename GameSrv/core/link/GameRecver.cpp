/*
 * Takes messages from other servers off the network and turns each into a call on cWorldLink.
 * BatchComplete copies the bytes and posts them to the game thread, where MessageSwitch checks
 * start-up state, type and minimum length. Types without an origin rule are handled there
 * directly; the others must pass ServerMessageAccepted before CallHandler picks their handler. The
 * helpers read records by copy and do not check lengths themselves, so the length check has to
 * come first.
 */
#include "GameSrv/core/link/GameRecver.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "GameSrv/services/GameLog.h"
#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/link/ServerMessageFilter.h"
#include "GameSrv/core/link/WorldLink.h"
#include "common/net/ServerMessages.h"

namespace
{
// Copying avoids an unaligned read, as a record can start at any byte of the payload. The record
// type must be trivially copyable, and the caller must know that enough bytes are there.
template <class Record> Record Read(const char* payload)
{
    Record record;
    std::memcpy(&record, payload, sizeof(record));
    return record;
}

std::uint32_t OriginOf(const char* payload)
{
    return Read<sServerMessageHead>(payload).originId;
}

// The entries a declared count asks for, as far as the payload holds them; a count of 0 or below asks for none.
std::uint32_t BoundedCount(std::uint8_t type, std::int32_t declared, std::uint32_t length, std::uint32_t head,
                           std::uint32_t entrySize)
{
    // With a head of 5 bytes, entries of 5 and a length of 27, 22 bytes remain and 4 entries are
    // held; a declared 6 is then logged and cut to 4. The length must be at least the head, or the
    // subtraction wraps.
    const std::uint32_t held = (length - head) / entrySize;
    // Tested before the cast: -1 as unsigned would be 4294967295 and pass for a huge count.
    if (declared <= 0)
        return 0;
    if (static_cast<std::uint32_t>(declared) > held)
        SendLog("cRecver::BatchComplete - Type(=%d) Count(=%d) exceeds the payload, %u entries read.", type, declared,
                held);
    return std::min(static_cast<std::uint32_t>(declared), held);
}

// Type 1: u32 count at 1, then count x {u32 channel id, u8 status} from 5; each entry as a channel status.
bool StatusList(cWorldLink& link, const char* payload, std::uint32_t length, const sOwnChannel& own)
{
    const auto head = Read<sStatusListHead>(payload);
    const std::uint32_t count = BoundedCount(SERVER_MSG_STATUS_LIST, static_cast<std::int32_t>(head.count), length,
                                             sizeof(head), sizeof(sChannelStatusEntry));
    for (std::uint32_t k = 0; k < count; ++k)
    {
        const auto entry = Read<sChannelStatusEntry>(payload + sizeof(head) + k * sizeof(sChannelStatusEntry));
        // The list has no single origin, so the filter runs on each entry's channel id; a refused
        // entry is passed over and the rest still count.
        if (ServerMessageAccepted(SERVER_MSG_STATUS_LIST, entry.channelId, own))
            link.ServerStatus(entry.channelId, entry.state);
    }
    return true;
}

// Types with an origin: the handler of each, once its origin rule has let the message through.
bool CallHandler(cWorldLink& link, std::uint8_t type, const char* payload, std::uint32_t length)
{
    const std::uint32_t origin = OriginOf(payload);
    const char* body = payload + sizeof(sServerMessageHead);
    // Cannot wrap as long as the type's minimum length covers the head.
    const std::uint32_t bodyLength = length - sizeof(sServerMessageHead);
    switch (type)
    {
    case SERVER_MSG_CHANNEL_STATUS: link.ServerStatus(origin, Read<sChannelStatusMsg>(payload).state); break;
    case SERVER_MSG_NOTICE_TEXT: link.NoticeText(origin, body); break;
    case SERVER_MSG_NOTICE_VALUE: link.NoticeValue(origin, Read<sNoticeValueMsg>(payload).value); break;
    case SERVER_MSG_WORLD_CHAT: link.WorldChat(origin, body, bodyLength); break;
    case SERVER_MSG_WHISPER: link.Whisper(origin, body, bodyLength); break;
    case SERVER_MSG_PVP_STATUS: {
        const auto message = Read<sPvPStatusMsg>(payload);
        link.PVPStatus(origin, message.status, message.pvpChannel, message.levelBracket);
        break;
    }
    case SERVER_MSG_PVP_NOTICE: {
        const auto message = Read<sPvPNoticeMsg>(payload);
        link.PVPNotice(origin, message.minutes, message.pvpChannel, message.levelBracket);
        break;
    }
    case SERVER_MSG_PVP_TEAM: {
        const auto head = Read<sPvPTeamHead>(payload);
        const std::uint32_t count = BoundedCount(type, static_cast<std::int32_t>(head.count), length, sizeof(head),
                                                 sizeof(sPvPTeamEntry));
        // The entries are not copied: the pointer leads into the task's message, which is gone
        // after the call, so the handler must not keep it.
        link.PVPTeam(head, reinterpret_cast<const sPvPTeamEntry*>(payload + sizeof(head)), count);
        break;
    }
    case SERVER_MSG_PVP_LIST_ADD: link.PVPListAdd(Read<sPvPListAddMsg>(payload)); break;
    case SERVER_MSG_FRIEND_STATUS: link.FriendStatus(origin, body, bodyLength); break;
    case SERVER_MSG_GUILD_SYNC: link.GuildSync(origin, body, bodyLength); break;
    case SERVER_MSG_REGEN_SYNC: link.RegenSync(origin, body, bodyLength); break;
    case SERVER_MSG_THEME_STATUS: {
        const auto message = Read<sThemeStatusMsg>(payload);
        link.ThemeStatus(origin, message.status, message.themeChannel);
        break;
    }
    case SERVER_MSG_POST_ARRIVAL: link.PostArrival(Read<sCharacterMsg>(payload)); break;
    // Unlike the handlers that take a body, this one gets the whole message, head included.
    case SERVER_MSG_PARTY_SYNC: link.PartySync(payload, length); break;
    case SERVER_MSG_ENHANCE_NOTICE: link.EnhanceNotice(Read<sItemNoticeMsg>(payload)); break;
    case SERVER_MSG_CHARACTER_BLOCK: link.CharacterBlock(Read<sCharacterBlockMsg>(payload)); break;
    case SERVER_MSG_ITEM_GET_NOTICE: link.ItemGetNotice(Read<sItemNoticeMsg>(payload)); break;
    case SERVER_MSG_GM_EVENT_UPDATE: link.GMEventUpdate(Read<sGMEventUpdateMsg>(payload)); break;
    case SERVER_MSG_GM_EVENT_DELETE: link.GMEventDelete(Read<sGMEventDeleteMsg>(payload)); break;
    case SERVER_MSG_GM_KICK: link.GMKick(Read<sCharacterMsg>(payload)); break;
    // Stands for the drop limit, the one type left over. A new type needs its own case above, or
    // its bytes would be read as a drop limit.
    default: link.DropLimit(Read<sDropLimitMsg>(payload)); break;
    }
    return true;
}
} // namespace

cGameRecver::cGameRecver(cSender& sender) : cRecver(sender) {}

cGameRecver::~cGameRecver()
{
    // Called here so that the shutdown runs before the base class part is destroyed.
    Shutdown(~0u);
}

void cGameRecver::BatchComplete(char* payload, std::uint32_t length, std::uint8_t /*tos*/)
{
    // The message is switched and handled on the game thread, from a copy.
    cGameProcess* game = NETWORK2;
    // An empty message has no type byte to read.
    if (game == nullptr || length == 0)
        return;
    // The task owns its copy, so the payload need not outlive this call. The result of
    // MessageSwitch is not used.
    game->PostTask([message = std::vector<char>(payload, payload + length)] {
        MessageSwitch(message.data(), static_cast<std::uint32_t>(message.size()));
    });
}

// Must run on the game thread, which IsStarted asserts. False means the message was dropped; true
// does not promise that a handler changed anything.
bool cGameRecver::MessageSwitch(const char* payload, std::uint32_t length)
{
    cGameProcess* game = NETWORK2;
    // Until the start-up has checked the channel, all messages are dropped, status requests
    // included; none is kept for later.
    if (game == nullptr || !game->Link().IsStarted() || length == 0)
        return false;
    // Read as a signed byte: 0x80 and above are no type.
    const auto signedType = static_cast<std::int8_t>(payload[0]);
    if (signedType < 0 || signedType >= static_cast<std::int8_t>(SERVER_MSG_TYPE_COUNT))
        return false;
    const auto type = static_cast<std::uint8_t>(signedType);
    // This check is what lets the Read calls and the head subtractions below go without their own.
    if (length < ServerMessageMinLength(type))
    {
        SendLog("cRecver::BatchComplete - Type(=%d) Length(=%u) is shorter than its record (%u bytes).", type, length,
                ServerMessageMinLength(type));
        return false;
    }
    const sOwnChannel own{game->GetServerNo(), game->GetChannelNo()};
    switch (type)
    {
    case SERVER_MSG_STATUS_REQUEST: game->Link().ServerStatusRequest(); return true;
    case SERVER_MSG_STATUS_LIST: return StatusList(game->Link(), payload, length, own);
    case SERVER_MSG_KICK_SESSION: game->Link().KickSession(Read<sKickSessionMsg>(payload)); return true;
    default: {
        // Type 10 is the one whose filter also needs the PvP channel from the body; the others
        // pass 0.
        const std::uint32_t pvpChannel =
            type == SERVER_MSG_PVP_LIST_ADD ? Read<sPvPListAddMsg>(payload).pvpChannel : 0;
        // The filter stands on the left of the &&, so a refused message never reaches its handler.
        return ServerMessageAccepted(type, OriginOf(payload), own, pvpChannel) &&
               CallHandler(game->Link(), type, payload, length);
    }
    }
}
