// The game code's senders of server messages: each adds this server's origin id to its builder's call.
#include "GameSrv/core/link/WorldLink.h"

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/link/GameSender.h"

// A receiving channel acts on this only for level bracket 0; its PVPStatus returns at once for
// other brackets.
bool cWorldLink::SendPVPStatus(std::uint8_t status, std::uint16_t pvpChannel, std::uint32_t levelBracket)
{
    return SendThrough<&cGameSender::SendPVPStatus>(LinkSender(), mGame.GetOriginId(),
                                                    status, pvpChannel, levelBracket);
}

// The PvP channel is one byte here but two in the status message, so it must stay at 255 or below:
// 300 would go out as 44.
bool cWorldLink::SendPVPNotice(std::uint8_t minutes, std::uint8_t pvpChannel, std::uint32_t levelBracket)
{
    return SendThrough<&cGameSender::SendPVPNotice>(LinkSender(), mGame.GetOriginId(),
                                                    minutes, pvpChannel, levelBracket);
}

// The order of the entries in the block matters: the receiving PVPTeam delays entry k by 10 ms
// times k, so the player at index 3 leaves 30 ms after the one at index 0.
bool cWorldLink::SendPVPTeam(const void* block, std::uint32_t length)
{
    return SendThrough<&cGameSender::SendPVPTeam>(LinkSender(), mGame.GetOriginId(), block, length);
}

bool cWorldLink::SendPVPListAdd(std::uint32_t characterIdx, std::uint16_t pvpChannel)
{
    return SendThrough<&cGameSender::SendPVPListAdd>(LinkSender(), mGame.GetOriginId(), characterIdx, pvpChannel);
}

bool cWorldLink::SendCharacterBlock(std::uint32_t characterIdx, std::uint32_t seconds)
{
    return SendThrough<&cGameSender::SendCharacterBlock>(LinkSender(), mGame.GetOriginId(), characterIdx, seconds);
}

bool cWorldLink::SendRegenSync(std::uint16_t zone, std::uint32_t switchId)
{
    return SendThrough<&cGameSender::SendRegenSync>(LinkSender(), mGame.GetOriginId(), zone, switchId);
}

bool cWorldLink::SendPostArrival(std::uint32_t characterIdx)
{
    return SendThrough<&cGameSender::SendPostArrival>(LinkSender(), mGame.GetOriginId(), characterIdx);
}

// The window is passed start first, while the message holds the end at byte 9 and the start at
// byte 25.
bool cWorldLink::SendDropLimit(std::uint32_t dropLimitIdx, const LogTimestamp& from, const LogTimestamp& to)
{
    return SendThrough<&cGameSender::SendDropLimit>(LinkSender(), mGame.GetOriginId(), dropLimitIdx, from, to);
}

// An added event goes out as the update message, so receivers take it through GMEventUpdate.
bool cWorldLink::PostAddGMEvent(std::uint32_t eventIdx, std::uint32_t influenceIdx, std::uint64_t start,
                                  std::uint64_t end)
{
    return SendThrough<&cGameSender::SendGMEventUpdate>(LinkSender(), mGame.GetOriginId(),
                                                        eventIdx, influenceIdx, start, end);
}

bool cWorldLink::PostDelGMEvent(std::uint32_t eventIdx, std::uint32_t influenceIdx)
{
    return SendThrough<&cGameSender::SendGMEventDelete>(LinkSender(), mGame.GetOriginId(), eventIdx, influenceIdx);
}

// The kick names a character; KickSession of type 23 takes a member index instead, so the two
// numbers must not be mixed.
bool cWorldLink::SendGMKick(std::uint32_t characterIdx)
{
    return SendThrough<&cGameSender::SendGMKick>(LinkSender(), mGame.GetOriginId(), characterIdx);
}
