#pragma once
// Name indexes of the world server: the characters online (name to member and character index) and the guilds
// (name to guild index). Each pool holds its one list and tree itself.
#include <cstdint>

#include "GameSrv/services/pools/NodePool.h"

struct PlayerNameRecord : PerNode
{
    std::uint32_t memberIdx;
    std::uint32_t characterIdx;
    char16_t name[NAME_UNITS];
};

struct GuildNameRecord : PerNode
{
    std::uint32_t guildIdx;
    char16_t name[NAME_UNITS];
};

// Copies a received name into a record's field; the last unit always ends the text.
void CopyName(char16_t (&field)[NAME_UNITS], const char16_t* name);

class cPlayerNamePool : public cNodePool<PlayerNameRecord>, public cSingleInstance<cPlayerNamePool>
{
public:
    ~cPlayerNamePool() override { ReleaseIndex(mRecords); }
    PlayerNameRecord* Find(const char16_t* name) const;
    // The record of a character (a walk of the list: used once per logout).
    PlayerNameRecord* FindByCharacter(std::uint32_t characterIdx) const;
    // None when the name is already listed.
    PlayerNameRecord* Add(std::uint32_t memberIdx, std::uint32_t characterIdx, const char16_t* name);
    void Remove(PlayerNameRecord* record);

private:
    NodeSet mRecords;
};

class cGuildNamePool : public cNodePool<GuildNameRecord>, public cSingleInstance<cGuildNamePool>
{
public:
    ~cGuildNamePool() override { ReleaseIndex(mRecords); }
    GuildNameRecord* Find(const char16_t* name) const;
    // None when the name is already listed.
    GuildNameRecord* Add(std::uint32_t guildIdx, const char16_t* name);
    void Remove(GuildNameRecord* record);

private:
    NodeSet mRecords;
};

#define PLAYERNAMEPOOL cPlayerNamePool::GetInstance()
#define GUILDNAMEPOOL cGuildNamePool::GetInstance()
