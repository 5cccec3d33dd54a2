#pragma once
// The messages the world's, the players' and the social features' code sends to the other servers over the link,
// each with this server's origin id; false when the message could not be queued (or no link runs). The world link
// implements them.
#include <cstdint>

#include "common/log/LogRecords.h"

class cLinkSends
{
public:
    // A ready body (client-shaped) as friend news or as a guild's mirroring message.
    virtual bool SendFriendStatus(const void* body, std::uint32_t length) = 0;
    virtual bool SendGuildSync(const void* body, std::uint32_t length) = 0;
    virtual bool SendRegenSync(std::uint16_t zone, std::uint32_t switchId) = 0;
    // The PvP event of a PvP server: its countdown's minutes, its registration's status, and the draw's teams (the
    // count, the bracket and the entries).
    virtual bool SendPVPNotice(std::uint8_t minutes, std::uint8_t pvpChannel, std::uint32_t levelBracket) = 0;
    virtual bool SendPVPStatus(std::uint8_t status, std::uint16_t pvpChannel, std::uint32_t levelBracket) = 0;
    virtual bool SendPVPTeam(const void* body, std::uint32_t length) = 0;
    // This theme or tutorial channel's status (eThemeStatus) to the field servers.
    virtual bool SendThemeStatus(std::uint8_t status) = 0;
    virtual bool SendDropLimit(std::uint32_t dropLimitIdx, const LogTimestamp& from, const LogTimestamp& to) = 0;
    // A typed log record's bytes to the log collector.
    virtual bool SendLogRecord(const void* record, std::uint32_t length) = 0;

protected:
    ~cLinkSends() = default;
};
