#pragma once
// Guilds of this server number as this channel holds them: the registry by index and by name, the start-up load
// and the reload of a single guild, the saves, and the members' presence, guild information and guild talk here.
#include <cstdint>
#include <map>
#include <memory>

#include "GameSrv/social/Guild.h"
#include "common/SingleInstance.h"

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
    // A member entered the world here: his channel and map, his guild's looks on him, and the guild information.
    void GuildMapIn(cPlayer* player);
    // A player left the world: his pending guild request is dropped.
    void ClearRequest(cPlayer* player);
    // Guild talk: to the guild's members here, then mirrored to the other channels (false when that failed).
    void SendGuildChat(cPlayer* player, const char16_t* text, std::uint32_t length, const ItemWireRecord& item);
    // The guild information a member receives (protocols 1, 34 and 45).
    void SendGuildInfo(const cGuild& guild, cPlayer& player);
    bool PostGuildChat(cPlayer* player, const char16_t* text, std::uint32_t length, const ItemWireRecord& item);
    // The character leaves the guild storage's viewers.
    void DeleteGuildInvenUser(std::uint32_t guildIdx, std::uint32_t characterIdx);
    // A member came into the world (connected 1) or left it: his guild here, and the other channels, learn of it.
    // The member's channel (a member on another channel is taken for offline 180 s after his channel's last
    // announcement); with `notify` the members here get protocol 28.
    void SendGuildUserConnect(std::uint32_t guildIdx, std::uint32_t characterIdx, std::uint8_t connected,
                              std::uint32_t channelNo, std::uint8_t notify);
    void SendSynUserConnect(std::uint32_t guildIdx, std::uint32_t characterIdx, std::uint8_t connected,
                            std::uint32_t channelNo, std::uint8_t firstEntry);

    // The registry.
    cGuild* FindGuild(std::uint32_t guildIdx);
    cGuild* FindGuildByName(const char16_t* name);
    std::size_t GuildCount() const { return mGuilds.size(); }
    // A row loaded at start or on a reload: its five-minute saves fall one second later per guild already held.
    bool AddLoadedGuild(const sGuildInfo& row, std::uint32_t now);
    bool DeleteGuild(std::uint32_t guildIdx);
    // Of the beginner guilds with room, the one with the fewest members (under 100); 0 when none.
    std::uint32_t FindBeginnerGuild() const;
    // Whether a member of `requesterGrade` may give `target` of the same guild the grade `grade`.
    static bool CheckChangePosition(std::uint8_t requesterGrade, std::uint8_t targetGrade, std::uint8_t grade);

    // Start-up load: the verify count (true when nothing is left to load), then each guild row and its lists.
    // LoadDone() tells whether every guild expected is here once every row asked for has come back.
    bool StartLoad(std::uint32_t expected, std::int32_t rows);
    void GuildRowLoaded(const sGuildSelectRecord& record, bool transportOk, std::uint32_t now);
    void MembersLoaded(const sGuildListSelectRecord& record, const sGuildUserInfo* rows, std::uint32_t count);
    void SkillsLoaded(const sGuildListSelectRecord& record, const sGuildSkillRow* rows, std::uint32_t count);
    void UnionsLoaded(const sGuildListSelectRecord& record, const std::uint32_t* rows, std::uint32_t count);
    std::uint32_t ExpectedCount() const { return mSelectLength; }
    bool LoadComplete() const { return mTotalOffset >= mTotalLength; }
    bool LoadDone() const { return LoadComplete() && mGuilds.size() == mSelectLength; }
    // Asks the game database for the guild again (a character's guild this channel does not hold).
    bool RequestRestore(std::uint32_t guildIdx);
    // The guild's save; without the notice for the five-minute saves.
    bool SaveDBGuild(const cGuild& guild, bool withoutNotice);

private:
    bool PostLists(std::uint32_t guildIdx, std::uint8_t restore, bool skills);

    std::map<std::uint32_t, std::unique_ptr<cGuild>> mGuilds;
    std::uint32_t mTotalLength = 0;  // guild rows asked for at start
    std::uint32_t mTotalOffset = 0;  // of them, come back
    std::uint32_t mSelectLength = 0; // guilds the start expects
};

#define GUILDMANAGER cGuildManager::GetInstance()
