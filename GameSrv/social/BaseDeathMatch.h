#pragma once
// What the two modes of a death match share: two teams of members in one instance of the arena map, the waiting
// room, the fight's timeline, joining and leaving, the kick vote, the winner rule and the result with its rewards.
// Deadlines are ticks of the frame clock in 64 bits; every step gets the clock's time.
#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "GameSrv/protocol/PvPProtocol.h"
#include "GameSrv/world/InstanceGates.h"
#include "GameSrv/world/InstanceNpcs.h"
#include "GameSrv/world/PvPMatch.h"

class cPlayer;
struct PvPMapRecord;

// A member's counts and the team-mates who voted to kick him.
struct PvPMember
{
    std::uint32_t markedKills = 0;
    std::uint32_t kills = 0;
    std::uint32_t deaths = 0;
    std::uint32_t score = 0; // the last score reckoned for the result
    std::set<std::uint32_t> kickVoters;
};

struct PvPTeam
{
    std::uint32_t score = 0;
    std::uint32_t party = 0; // the team's PvP party, made when its first member enters the map
    std::map<std::uint32_t, PvPMember> members;
};

// The match's states.
enum ePvPMatchState : std::int32_t
{
    PVP_MATCH_WAITING = 0,
    PVP_MATCH_READY = 1,
    PVP_MATCH_CANCELLED = 2,
    PVP_MATCH_FIGHT = 3,
    PVP_MATCH_FIGHT_LATE = 4,
    PVP_MATCH_RESULT = 5,
    PVP_MATCH_CLOSING = 6,
};

inline constexpr std::uint32_t PVP_TEAMS = 2;
inline constexpr std::uint32_t PVP_NOBODY = 2; // no team, a spectator's team
inline constexpr std::uint32_t PVP_KICK_VOTES = 5;

// The codes of JoinTeam.
enum class ePvPJoinResult : std::uint32_t
{
    Done = 0,
    NoArena = 2,
    Cancelled = 3,
    WrongLevel = 4,
    TeamFull = 7,
    Over = 35,
};

class cBaseDeathMatch : public cPvPMatch
{
public:
    // `mode` 101 stones, 102 flags; the arena record of the channel and the level block served.
    cBaseDeathMatch(std::uint32_t mode, std::uint16_t id, const PvPMapRecord* arena, const PvPBracketRecord& block,
                    std::uint64_t now);
    // The totems still standing leave the world with the match.
    ~cBaseDeathMatch() override;
    cBaseDeathMatch(const cBaseDeathMatch&) = delete;
    cBaseDeathMatch& operator=(const cBaseDeathMatch&) = delete;

    std::uint16_t GetId() const override { return mId; }
    std::uint32_t JoinTeam(cBaseObject& player, std::uint64_t now) override;
    void OutMember(std::uint32_t playerId, std::uint32_t team, std::uint64_t now) override;
    void EndAllMembers() override;
    bool Process(std::uint64_t now) override;
    bool IsPassable(float x1, float y1, float x2, float y2) const override
    {
        return mGates.IsPassable(x1, y1, x2, y2);
    }

    std::int32_t GetState() const { return mState; }
    bool IsFighting() const override { return mState == PVP_MATCH_FIGHT || mState == PVP_MATCH_FIGHT_LATE; }
    const PvPTeam& Team(std::uint32_t team) const { return mTeams[team]; }
    // The waiting room's NPCs, there until the fight starts or the match is cancelled.
    const std::vector<std::uint32_t>& WaitingRoomNpcs() const { return mNpcs.Ids(); }
    // The team's party index; 0 for none or a spectator's team.
    std::uint32_t GetTeamParty(std::uint32_t team) const { return team < PVP_TEAMS ? mTeams[team].party : 0; }
    cInstanceGates& Gates() { return mGates; }
    // The teams' totems raised at the fight's start, until the members leave at the end.
    const std::vector<std::uint32_t>& Totems() const { return mTotems; }

    // A member entering the map: his team's list, the closed doors, the open portals and the time left; he joins
    // his team's party, which the first of them makes.
    void SendEntry(cPlayer& player, std::uint64_t now);
    // A member asks to leave (NM_PVP 22).
    void EndDMReq(std::uint32_t playerId, std::uint32_t team);
    // Team talk: to those in the speaker's sight, save the dead and the other team's (a spectator hears and is
    // heard by all).
    void SendAroundTeam(cPlayer& speaker, const void* body, std::size_t length);
    // NM_PVP 30: ePvPKickResult.
    std::uint32_t KickVote(cPlayer& voter, cPlayer& target);

protected:
    // The mode's own per-frame work in the fight's states.
    virtual void FightStep(std::uint64_t now) = 0;
    // The mode's winner tests before the generic rule; the generic rule: the higher kill sum, then the first
    // scorer, then chance.
    virtual void DecideWinner(std::uint64_t now);
    // The mode's steps after a member left.
    virtual void MemberLeft(std::uint32_t playerId, std::uint32_t team, std::uint64_t now);
    void DecideByKills();
    // The score rules both modes test first: a team at the level block's target score wins (kind 0), else the higher
    // team score (kind 1); false on equal scores below the target.
    bool DecideByScore();
    void SetWinnerTeam(std::uint32_t winner, ePvPWinKind kind);
    // The decision starts the result's minute.
    void StartResult(std::uint64_t now);
    void SendTeamResult(std::uint32_t team, ePvPWinKind kind, bool won);
    // A team left below its minimum during the fight gives the match to the other (kind 8).
    void ForfeitTest(std::uint32_t team, std::uint64_t now);

    void TeamSend(std::uint32_t team, const void* body, std::size_t length, std::uint32_t except = 0) const;
    void AllSend(const void* body, std::size_t length) const;
    std::uint32_t LevelValue(std::uint32_t index) const; // the level block's values: target score, stone classes, loser threshold
    static constexpr std::uint32_t BLOCK_TARGET = 0; // the level block's value of the target score
    PvPMember* FindMember(std::uint32_t playerId, std::uint32_t team);
    // The player of that id when he is in the world.
    static cPlayer* InWorld(std::uint32_t playerId);

    std::uint32_t mMode;
    std::uint16_t mId;
    const PvPMapRecord* mArena;
    const PvPBracketRecord& mBlock;
    std::int32_t mState = PVP_MATCH_WAITING;
    std::array<PvPTeam, PVP_TEAMS> mTeams;
    std::uint32_t mFirstScorer = PVP_NOBODY;
    bool mEndRequest = false;
    std::uint64_t mFightStart;  // announced start until the fight starts, then its start
    std::uint64_t mReadyDeadline;
    std::uint64_t mPhaseDeadline = 0;
    std::uint64_t mClosingDeadline = 0;
    cInstanceGates mGates{"cBaseDeathMatch"};
    cInstanceNpcs mNpcs{{"cObjectManager::LoadNpcInfo pNpcRegenScript[%d] == NULL",
                         "cBaseDeathMatch::Init pNpc == NULL[%d]", "cBaseDeathMatch::Init GRIDMANAGER->AddNpc == NULL[%d]",
                         "cBaseDeathMatch::Ready() GRIDMANAGER->RemoveNpc( %d ) == false",
                         "cBaseDeathMatch::Ready() OBJECTMANAGER->RemoveNpc( %d ) == false"}};
    std::vector<std::uint32_t> mAround; // reused by the team talk
    std::vector<std::uint32_t> mTotems;

private:
    void Ready(std::uint64_t now);
    // The waiting room closes: members still talking to its NPCs stand idle again, and the NPCs go.
    void ClearWaitingRoom();
    void StartFight(std::uint64_t now);
    // Each team's two totems at its start entry: one for its own members, one against the other team.
    void RaiseTotems();
    void RemoveTotems();
    void SendRemainTime(cPlayer& player, std::uint64_t now) const;
    std::uint32_t FightMs() const;
    void JoinTeamParty(const cPlayer& player, std::uint32_t team);
    // A member out of the match is out of its team's party too.
    void LeaveTeamParty(std::uint32_t playerId, std::uint32_t team) const;
    // Takes a member out at the end: debuffs cleared, back to the field.
    void SendOut(std::uint32_t playerId) const;
    bool SendOutOneMember(std::uint64_t now);
};
