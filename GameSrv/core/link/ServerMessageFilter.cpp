/*
 * Decides by origin whether a server message concerns this channel: the id is split into server
 * and channel number, and the message type picks the rule applied to them.
 */
#include "GameSrv/core/link/ServerMessageFilter.h"

#include "common/net/ServerMessages.h"

namespace
{
bool IsPvPChannel(std::uint32_t channelNo)
{
    return channelNo == 101 || channelNo == 102;
}

bool IsThemeChannel(std::uint32_t channelNo)
{
    return (channelNo >= 200 && channelNo <= 203) || channelNo == 501 || channelNo == 701;
}
} // namespace

bool ServerMessageAccepted(std::uint8_t type, std::uint32_t id, const sOwnChannel& own, std::uint32_t pvpChannel)
{
    const bool sameServer = ServerOfId(id) == own.serverNo;
    const std::uint32_t channel = ChannelOfId(id);
    switch (type)
    {
    case SERVER_MSG_STATUS_REQUEST:
    case SERVER_MSG_KICK_SESSION: return true;
    case SERVER_MSG_STATUS_LIST:
    case SERVER_MSG_CHANNEL_STATUS:
    case SERVER_MSG_WORLD_CHAT:
    case SERVER_MSG_ITEM_GET_NOTICE: return sameServer;
    case SERVER_MSG_PVP_STATUS:
    case SERVER_MSG_PVP_NOTICE:
    case SERVER_MSG_PVP_TEAM: return sameServer && IsPvPChannel(channel) && IsFieldChannel(own.channelNo);
    case SERVER_MSG_THEME_STATUS: return sameServer && IsThemeChannel(channel) && IsFieldChannel(own.channelNo);
    // Taken only by the PvP channel that the body names, and only from channel 1 of the same
    // server.
    case SERVER_MSG_PVP_LIST_ADD: return sameServer && pvpChannel == own.channelNo && channel == 1;
    // The remaining known types are dropped on the channel they came from: a notice text from
    // channel 3 passes on channel 4 but not on 3.
    default: return type < SERVER_MSG_TYPE_COUNT && sameServer && channel != own.channelNo;
    }
}
