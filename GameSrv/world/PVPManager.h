#pragma once
// PvP death matches and their daily schedule. On a PvP server: at each start time of the channel's table a five-minute
// countdown told to every server, a minute of registration, the draw of the registrations into teams told to every
// server, and the event's end at the next start time.
// On a field server: the players of this server registered for the coming event (the ready list).
// On a PvP server the drawn players arriving are placed into the death matches of their level block, which the
// manager steps every frame and ends with the event.
#include <array>
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "GameSrv/world/IdAllocator.h"
#include "GameSrv/world/PvPMatch.h"
#include "GameSrv/world/PvPSchedule.h"
#include "GameSrv/services/ServerOutlets.h"
#include "common/SingleInstance.h"

class cBaseObject;
class cLinkSends;
class cPvPScript;
class cSQLPort;
struct PvPMapRecord;
struct PvPUserRow;
struct sPvPUserSelectRecord;

// The one level bracket of the PvP schedule (index 0): its phase and the registration's level range.
struct PvPLevelBracket
{
    std::int32_t phase = 0; // 0 to 3
    std::uint64_t phaseDeadline = 0;
    std::uint8_t minLevel = 1;
    std::uint8_t maxLevel = 100;
    std::uint8_t minutesLeft = 5;
    std::uint32_t noticeAccum = 0;
};

// The PvP status of the inter-server message.
enum ePvPStatus : std::uint8_t
{
    PVP_STATUS_REGISTRATION_OPEN = 2,
    PVP_STATUS_REGISTRATION_CLOSED = 3,
    PVP_STATUS_SHUT_DOWN = 5,
};

class cPVPManager : public cSingleInstance<cPVPManager>
{
public:
    cPVPManager();
    virtual ~cPVPManager();

    // Loads the PvP tables (the start times only on a PvP server); false (the reason in GetLoadError) stops the
    // server's start. A PvP server also needs its channel's arena, a start time, its teams' start entries and level
    // blocks that share no level; it then clears its channel's registrations and waits for the first start time.
    bool Init(std::uint32_t serverType, std::uint32_t instanceChannel);
    // A PvP server whose event runs tells every server it shut down.
    void Release();
    const std::string& GetLoadError() const { return mLoadError; }
    // One world step of the game frame (`realFrameTime` ms of real time): the schedule of a PvP server.
    void Process(std::uint32_t realFrameTime, std::uint32_t accumTime);

    // The messages to the other servers and the database posts (by default the running server's), and the calendar
    // clock; tests give their own.
    void UseOutlets(cLinkSends* links, cSQLPort* posts, std::function<std::time_t()> calendar);
    // Rehearsing an event: from this call on the schedule's calendar (counted from here) and the frame time of the
    // event and its matches run `rate` times faster; the rest of the server keeps real time. 1 by default.
    void UseClockRate(std::uint32_t rate);

    // 0 when the level lies within the registration range, else all bits set.
    std::uint32_t FindLevelBracket(std::uint8_t level) const;
    // The bracket record for index 0; null for any other index.
    const PvPLevelBracket* GetLevelBracket(std::uint32_t index) const;
    // The highest level of the arena's level block that holds the level; 0 (logged) for none.
    std::uint8_t GetMaxLevel(std::uint8_t level) const;
    // When the event starts next.
    const PvPEventTime& GetNextEvent() const { return mNextEvent; }
    // 0 waiting for the next start time, 1 an event runs.
    std::int32_t GetState() const { return mState; }

    // The registrations of the event drawn into teams (the answer of the selection posted when registration closed):
    // every server learns who goes; nothing unless the bracket waits for its draw.
    void TeamDivision(const sPvPUserSelectRecord& answer, const PvPUserRow* rows, std::uint32_t count);
    // The ready list of a field server. A player joins it (his mark set to the bracket) when he has no mark and his
    // level lies in the bracket, and leaves it when he has it; anything else is logged.
    void AddReadyPlayer(cBaseObject& player);
    void DelReadyPlayer(cBaseObject& player);
    bool IsReadyPlayer(std::uint32_t characterIdx) const { return mReady.count(characterIdx) != 0; }
    // Registration closed (NM_PVP 6 to the registered in the world); the draw is over: the registered left lose their
    // mark and those in the world are told they were not chosen (NM_PVP 7, 99); the list empties. Bracket 0 only.
    void NotifyReadyClosed(std::uint32_t bracket) const;
    void ClearReadyList(std::uint32_t bracket);

    // A game master admitted to watch the matches (the PvP list entry message); the take answers true once for him.
    void AddSpectator(std::uint32_t characterIdx) { mSpectators.insert(characterIdx); }
    bool TakeSpectator(std::uint32_t characterIdx) { return mSpectators.erase(characterIdx) != 0; }

    // The maker of the matches (the social floor's).
    void UseMatchFactory(PvPMatchFactory factory) { mMatchFactory = std::move(factory); }
    // A drawn player arriving: placed in the first match of his level block that takes him, else in a new one; the
    // match id (0 refused, PVP_SPECTATOR for a game master who watches) and where he starts.
    std::uint16_t JoinDeathMatch(cBaseObject& player, float& x, float& y);
    // The live match of that id, or null.
    cPvPMatch* GetPvPObject(std::uint32_t matchId) const;
    // The ids of the live matches, in order.
    std::vector<std::uint32_t> RoomNumbers() const;
    // A match member who left the server.
    void OutMemberById(std::uint32_t matchId, std::uint32_t playerId, std::uint32_t team);
    // A member of that match killed by another player.
    void MatchKill(std::uint32_t matchId, const cBaseObject& killer, const cBaseObject& victim);
    // A team's monster on the stone channel hurt (its hit points left) or destroyed: its match's stone, if any.
    void StoneHurt(const cBaseObject& monster, std::uint32_t hp) const;
    void StoneDestroyed(const cBaseObject& monster, std::uint32_t killerId);
    // A gathering point a player would start at: false when a match owns it and refuses him.
    bool CanGather(const cBaseObject& point, const cBaseObject& player) const;
    // A player finished gathering a point: the match that owns it, if any, takes it.
    void ChangeGatheringState(const cBaseObject& point, const cBaseObject& player);
    // The MapChangePos entry where team 0 or 1 starts; 0 for another team.
    std::uint32_t GetTeamStartPos(std::uint32_t team) const;
    const PvPMapRecord* GetArena() const { return mArena; }
    // The frame clock of the matches.
    std::uint64_t GetClock() const { return mClock; }
    // The id source of the matches' waiting-room NPCs.
    cIdAllocator& GetObjectIds() { return mObjectIds; }

private:
    // Fails the start with the reason.
    bool Refuse(std::string reason);
    bool MapLevelBlocks();
    void StepEvent(std::uint32_t elapsed);
    void EndEvent();
    // The start of his team drawn for the player; false when it cannot be.
    bool StartPosition(std::uint32_t team, float& x, float& y) const;
    // The schedule's calendar: the real one, sped up by the clock rate from mRateFrom on.
    std::time_t Now() const;
    std::time_t RealNow() const;

    std::int32_t mState = 0;
    PvPLevelBracket mBracket;
    std::unique_ptr<cPvPScript> mScript;
    std::string mLoadError;
    std::uint16_t mChannel = 0;
    const PvPMapRecord* mArena = nullptr;
    PvPEventTime mNextEvent;
    std::uint64_t mClock = 0;
    std::uint8_t mMatchCounter = 0;
    // The draw's counts per level block of the arena, and each level's block (-1: none).
    std::vector<PvPBlockDraw> mBlocks;
    std::array<std::int16_t, 256> mLevelBlock{};
    std::set<std::uint32_t> mSpectators;
    std::set<std::uint32_t> mReady;
    // The live matches by id (creation order) and each level block's matches.
    std::map<std::uint16_t, std::unique_ptr<cPvPMatch>> mMatches;
    std::vector<std::vector<std::uint16_t>> mBlockMatches;
    PvPMatchFactory mMatchFactory;
    cIdAllocator mObjectIds;

    cServerOutlets mOutlets;
    std::function<std::time_t()> mCalendar;
    std::uint32_t mRate = 1;
    std::time_t mRateFrom = 0;
};

// JoinDeathMatch's answer for a game master admitted to watch.
inline constexpr std::uint16_t PVP_SPECTATOR = 4096;

#define PVPMANAGER cPVPManager::GetInstance()
