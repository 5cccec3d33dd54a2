#pragma once
// Guilds of this server and their mirroring to the other world servers.
// Not built yet: only the operations the game process and the world grid call, which do nothing so far.
#include <cstdint>
#include "common/SingleInstance.h"

class cGuild;
class cPlayer;
struct ItemWireRecord;

class cGuildManager : public cSingleInstance<cGuildManager>
{
public:
    cGuildManager() = default;
    virtual ~cGuildManager() = default;

    bool Init();
    void Release();
    // Saves every guild to the game database (the end phase).
    void SaveAllDb();
    // One world step of the game frame.
    void Process(std::uint32_t frameTime, std::uint32_t accumTime);
    // A guild member entered a map: the members there learn of each other.
    void GuildMapIn(cPlayer* player);
    // A player left the world: his pending guild request is dropped.
    void ClearRequest(cPlayer* player);
    // Guild talk: to the guild's members here, then mirrored to the other channels (false when that failed).
    void SendGuildChat(cPlayer* player, const char16_t* text, std::uint32_t length, std::uint16_t slot);
    bool PostGuildChat(cPlayer* player, const char16_t* text, std::uint32_t length, const ItemWireRecord& item);
    // The character leaves the guild storage's viewers.
    void DeleteGuildInvenUser(std::uint32_t guildIdx, std::uint32_t characterIdx);
    // The guild when it is loaded on this server (none is yet).
    cGuild* FindGuild(std::uint32_t guildIdx);
    // A member came into the world (connected 1) or left it: his guild here, and the other channels, learn of it.
    void SendGuildUserConnect(std::uint32_t guildIdx, std::uint32_t characterIdx, std::uint8_t connected,
                              std::uint32_t channelNo, std::uint8_t firstEntry);
    void SendSynUserConnect(std::uint32_t guildIdx, std::uint32_t characterIdx, std::uint8_t connected,
                            std::uint32_t channelNo, std::uint8_t firstEntry);
};

#define GUILDMANAGER cGuildManager::GetInstance()
