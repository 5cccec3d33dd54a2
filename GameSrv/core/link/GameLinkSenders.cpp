// The game code's senders of server messages: each adds this server's origin id to its builder's call.
#include "GameSrv/core/link/WorldLink.h"

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/link/GameSender.h"

namespace
{
// The builder's result; false when there is no sender.
template <class Send> bool WithSender(cGameSender* sender, Send send)
{
    return sender != nullptr && send(*sender);
}
} // namespace

bool cWorldLink::SendPVPStatus(std::uint8_t status, std::uint16_t pvpChannel, std::uint32_t levelBracket)
{
    return WithSender(LinkSender(), [&](cGameSender& sender) {
        return sender.SendPVPStatus(mGame.GetOriginId(), status, pvpChannel, levelBracket);
    });
}

bool cWorldLink::SendPVPNotice(std::uint8_t minutes, std::uint8_t pvpChannel, std::uint32_t levelBracket)
{
    return WithSender(LinkSender(), [&](cGameSender& sender) {
        return sender.SendPVPNotice(mGame.GetOriginId(), minutes, pvpChannel, levelBracket);
    });
}

bool cWorldLink::SendPVPTeam(const void* block, std::uint32_t length)
{
    return WithSender(LinkSender(),
                      [&](cGameSender& sender) { return sender.SendPVPTeam(mGame.GetOriginId(), block, length); });
}

bool cWorldLink::SendPVPListAdd(std::uint32_t characterIdx, std::uint16_t pvpChannel)
{
    return WithSender(LinkSender(), [&](cGameSender& sender) {
        return sender.SendPVPListAdd(mGame.GetOriginId(), characterIdx, pvpChannel);
    });
}

bool cWorldLink::SendCharacterBlock(std::uint32_t characterIdx, std::uint32_t seconds)
{
    return WithSender(LinkSender(), [&](cGameSender& sender) {
        return sender.SendCharacterBlock(mGame.GetOriginId(), characterIdx, seconds);
    });
}

bool cWorldLink::SendRegenSync(std::uint16_t gatheringKey, std::uint32_t value)
{
    return WithSender(LinkSender(), [&](cGameSender& sender) {
        return sender.SendRegenSync(mGame.GetOriginId(), gatheringKey, value);
    });
}

bool cWorldLink::SendPostArrival(std::uint32_t characterIdx)
{
    return WithSender(LinkSender(),
                      [&](cGameSender& sender) { return sender.SendPostArrival(mGame.GetOriginId(), characterIdx); });
}

bool cWorldLink::SendDropLimit(std::uint32_t dropLimitIdx, const LogTimestamp& from, const LogTimestamp& to)
{
    return WithSender(LinkSender(), [&](cGameSender& sender) {
        return sender.SendDropLimit(mGame.GetOriginId(), dropLimitIdx, from, to);
    });
}

bool cWorldLink::PostAddGMEvent(std::uint32_t eventIdx, std::uint32_t influenceIdx, std::uint64_t start,
                                  std::uint64_t end)
{
    return WithSender(LinkSender(), [&](cGameSender& sender) {
        return sender.SendGMEventUpdate(mGame.GetOriginId(), eventIdx, influenceIdx, start, end);
    });
}

bool cWorldLink::PostDelGMEvent(std::uint32_t eventIdx, std::uint32_t influenceIdx)
{
    return WithSender(LinkSender(), [&](cGameSender& sender) {
        return sender.SendGMEventDelete(mGame.GetOriginId(), eventIdx, influenceIdx);
    });
}

bool cWorldLink::SendGMKick(std::uint32_t characterIdx)
{
    return WithSender(LinkSender(),
                      [&](cGameSender& sender) { return sender.SendGMKick(mGame.GetOriginId(), characterIdx); });
}
