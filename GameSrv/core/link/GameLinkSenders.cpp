// The game code's senders of server messages: each adds this server's origin id to its builder's call.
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

bool cGameProcess::SendPVPStatus(std::uint8_t status, std::uint16_t pvpChannel, std::uint32_t levelBracket)
{
    return WithSender(LinkSender(), [&](cGameSender& sender) {
        return sender.SendPVPStatus(GetOriginId(), status, pvpChannel, levelBracket);
    });
}

bool cGameProcess::SendPVPNotice(std::uint8_t minutes, std::uint8_t pvpChannel, std::uint32_t levelBracket)
{
    return WithSender(LinkSender(), [&](cGameSender& sender) {
        return sender.SendPVPNotice(GetOriginId(), minutes, pvpChannel, levelBracket);
    });
}

bool cGameProcess::SendPVPTeam(const void* block, std::uint32_t length)
{
    return WithSender(LinkSender(),
                      [&](cGameSender& sender) { return sender.SendPVPTeam(GetOriginId(), block, length); });
}

bool cGameProcess::SendPVPListAdd(std::uint32_t characterIdx, std::uint16_t pvpChannel)
{
    return WithSender(LinkSender(), [&](cGameSender& sender) {
        return sender.SendPVPListAdd(GetOriginId(), characterIdx, pvpChannel);
    });
}

bool cGameProcess::SendCharacterBlock(std::uint32_t characterIdx, std::uint32_t seconds)
{
    return WithSender(LinkSender(), [&](cGameSender& sender) {
        return sender.SendCharacterBlock(GetOriginId(), characterIdx, seconds);
    });
}

bool cGameProcess::SendRegenSync(std::uint16_t gatheringKey, std::uint32_t value)
{
    return WithSender(LinkSender(),
                      [&](cGameSender& sender) { return sender.SendRegenSync(GetOriginId(), gatheringKey, value); });
}

bool cGameProcess::SendPostArrival(std::uint32_t characterIdx)
{
    return WithSender(LinkSender(),
                      [&](cGameSender& sender) { return sender.SendPostArrival(GetOriginId(), characterIdx); });
}

bool cGameProcess::SendDropLimit(std::uint32_t dropLimitIdx, const LogTimestamp& from, const LogTimestamp& to)
{
    return WithSender(LinkSender(),
                      [&](cGameSender& sender) { return sender.SendDropLimit(GetOriginId(), dropLimitIdx, from, to); });
}

bool cGameProcess::PostAddGMEvent(std::uint32_t eventIdx, std::uint32_t influenceIdx, std::uint64_t start,
                                  std::uint64_t end)
{
    return WithSender(LinkSender(), [&](cGameSender& sender) {
        return sender.SendGMEventUpdate(GetOriginId(), eventIdx, influenceIdx, start, end);
    });
}

bool cGameProcess::PostDelGMEvent(std::uint32_t eventIdx, std::uint32_t influenceIdx)
{
    return WithSender(LinkSender(), [&](cGameSender& sender) {
        return sender.SendGMEventDelete(GetOriginId(), eventIdx, influenceIdx);
    });
}

bool cGameProcess::SendGMKick(std::uint32_t characterIdx)
{
    return WithSender(LinkSender(),
                      [&](cGameSender& sender) { return sender.SendGMKick(GetOriginId(), characterIdx); });
}
