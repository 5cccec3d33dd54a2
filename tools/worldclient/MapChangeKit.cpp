// The bot's map and channel changes, from the server's own records.
#include "tools/worldclient/MapChangeKit.h"

#include <arpa/inet.h>

#include <cstring>

#include "GameSrv/protocol/PlayerExtProtocol.h"
#include "GameSrv/protocol/PlayerProtocol.h"

namespace mapchange
{
namespace
{
// Copies the record's memory as it lies, so the struct's layout is the layout on the wire and it
// must hold no pointers.
template <class Record>
std::string Bytes(const Record& record)
{
    return std::string(reinterpret_cast<const char*>(&record), sizeof(record));
}

// The u32 result of a reply of `protocol` in category 30, or nothing.
std::optional<std::uint32_t> ExtResult(cPreGameBot& bot, std::uint8_t protocol)
{
    const auto frame = bot.Client().ReadMessage(NM_PLAYEREXT, protocol);
    if (!frame || frame->payload.size() < sizeof(MsgResult))
        return std::nullopt;
    std::uint32_t result;
    // Copied rather than read through a cast, since the bytes behind the head need not be aligned
    // for a u32.
    std::memcpy(&result, frame->payload.data() + sizeof(MsgHead), sizeof(result));
    return result;
}

bool SendPayload(cPreGameBot& bot, const std::string& payload)
{
    return bot.Client().Send(payload.data(), payload.size());
}
} // namespace

std::string Portal(std::uint32_t portalIdx)
{
    return Bytes(MsgMapChangeReq{{NM_PLAYER, NM_PLAYER_MAP_CHANGE}, portalIdx});
}

std::string ChannelList()
{
    return Bytes(MsgExtPlain{{NM_PLAYEREXT, NM_PLAYEREXT_CHANNEL_LIST}});
}

std::string ChannelChange(std::uint32_t channel)
{
    return Bytes(MsgExtChannel{{NM_PLAYEREXT, NM_PLAYEREXT_CHANNEL_CHANGE}, channel});
}

std::string ChannelConfirm()
{
    return Bytes(MsgExtPlain{{NM_PLAYEREXT, NM_PLAYEREXT_CHANNEL_CONFIRM}});
}

std::optional<MsgPlayerInfo> TakePortal(cPreGameBot& bot, std::uint32_t portalIdx)
{
    if (!SendPayload(bot, Portal(portalIdx)))
        return std::nullopt;
    // A refusal is the 6-byte result of the same protocol; the move is the whole character record.
    const auto frame = bot.Client().ReadMessage(NM_PLAYER, NM_PLAYER_INFO);
    // Only the exact record size counts as a move, so the short refusal ends here and the world
    // entry is not asked for.
    if (!frame || frame->payload.size() != sizeof(MsgPlayerInfo))
        return std::nullopt;
    MsgPlayerInfo record;
    std::memcpy(&record, frame->payload.data(), sizeof(record));
    // The record comes before the bot is back in the world, so it is held until the entry has
    // succeeded.
    if (!bot.GameIn())
        return std::nullopt;
    return record;
}

std::optional<MsgServerMove> ChangeChannel(cPreGameBot& bot, std::uint32_t channel, std::uint32_t* refusal)
{
    // Two rounds of request and answer, in this order: ask for the channel, then confirm it. The
    // confirmation goes out only after the first result was 0.
    for (const auto& [payload, protocol] : {std::pair{ChannelChange(channel), NM_PLAYEREXT_CHANNEL_CHANGE_RESULT},
                                           std::pair{ChannelConfirm(), NM_PLAYEREXT_CHANNEL_CONFIRM_RESULT}})
    {
        if (!SendPayload(bot, payload))
            return std::nullopt;
        const auto result = ExtResult(bot, protocol);
        if (!result || *result != 0)
        {
            // `refusal` is written only when a result came; a caller that must tell a refusal from
            // silence sets it to 0 beforehand.
            if (result && refusal)
                *refusal = *result;
            return std::nullopt;
        }
    }
    // The server move is a frame type of its own. Other frames before it are read and dropped, and
    // the wait ends when Read gives nothing.
    for (;;)
    {
        const auto frame = bot.Client().Read();
        if (!frame)
            return std::nullopt;
        if (frame->header.tos == TOS_SERVER_MOVE && frame->payload.size() >= sizeof(MsgServerMove))
        {
            MsgServerMove move;
            std::memcpy(&move, frame->payload.data(), sizeof(move));
            return move;
        }
    }
}

std::string MoveAddress(const MsgServerMove& move)
{
    char text[INET_ADDRSTRLEN] = {};
    // The address is used as it came, so it must already be in network byte order, which in_addr
    // holds.
    const in_addr addr{move.address};
    ::inet_ntop(AF_INET, &addr, text, sizeof(text));
    return text;
}

std::optional<MsgGameIn> FollowMove(cPreGameBot& next, const MsgServerMove& move)
{
    if (!next.Enter(MoveAddress(move), move.port))
        return std::nullopt;
    return next.GameIn();
}
} // namespace mapchange
