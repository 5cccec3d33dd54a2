#pragma once
// The bot's side of map and channel changes: through a portal (NM_PLAYER 8) to another map and back into the
// world, and to another channel (NM_PLAYEREXT 2, then 5) through the server move to that channel's world server.
#include <cstdint>
#include <optional>
#include <string>

#include "GameSrv/protocol/PlayerProtocol.h"
#include "GameSrv/protocol/ClientProtocol.h"
#include "GameSrv/protocol/UserProtocol.h"
#include "tools/worldclient/PreGameBot.h"

namespace mapchange
{
// Request payloads for cWorldClient::Send.
std::string Portal(std::uint32_t portalIdx);
std::string ChannelList();
std::string ChannelChange(std::uint32_t channel);
std::string ChannelConfirm();

// Through the portal: the character record of the new map once the bot is back in the world; nothing when the
// portal was refused or an answer did not come.
std::optional<MsgPlayerInfo> TakePortal(cPreGameBot& bot, std::uint32_t portalIdx);
// Asks for the channel and confirms it: the server move's address and port, or nothing (`refusal` then holds the
// code of the refused step, when one came).
std::optional<MsgServerMove> ChangeChannel(cPreGameBot& bot, std::uint32_t channel, std::uint32_t* refusal = nullptr);
// The move's address as dotted text.
std::string MoveAddress(const MsgServerMove& move);
// Follows the server move with a new bot of the same member: member check there, then into the world; the world
// entry's answer, or nothing.
std::optional<MsgGameIn> FollowMove(cPreGameBot& next, const MsgServerMove& move);
} // namespace mapchange
