/*
 * Runs the mode with marked members and team stones, and builds the match object for either mode.
 * Each fight step renews marks and raises stones that are due, while kills and destroyed stones
 * arrive as calls that add to the team scores. A team reaching the level block's target sets
 * mEndRequest, and DecideWinner settles the result. A mark or stone id of 0 means there is none at
 * present, and the time stored beside it says when the next may come.
 */
#include "GameSrv/social/DeathMatchObject.h"

#include <cstdlib>
#include <vector>

#include "GameSrv/data/PvPScript.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/PvPProtocol.h"
#include "GameSrv/services/ServerLog.h"
#include "GameSrv/social/DeathMatch2Object.h"
#include "GameSrv/world/AIManager.h"
#include "GameSrv/world/GridManager.h"
#include "GameSrv/world/InfluencePort.h"
#include "GameSrv/world/ObjectManager.h"
#include "GameSrv/world/PVPManager.h"
#include "GameSrv/world/influence/SkillInfluences.h"
#include "GameSrv/world/monster/Monster.h"

namespace
{
constexpr std::uint64_t MARK_MS = 60'000;
constexpr std::uint64_t MARK_AFTER_LOSS_MS = 5'000;
constexpr std::uint32_t MARK_INFLUENCE = 100001;
constexpr std::uint32_t MARK_SKILL = 300001;
constexpr std::uint32_t MARK_SIGN_INFLUENCE = 100008;
constexpr std::uint32_t KILL_POINTS = 1;
constexpr std::uint32_t MARKED_KILL_POINTS = 5;
constexpr std::uint64_t STONE_BACK_MS = 180'000;
constexpr std::uint32_t STONE_POINTS = 10;
// The highest tick value, so the test against now keeps failing until a real time is stored.
constexpr std::uint64_t NO_STONE_DUE = ~std::uint64_t{0};
// The level block's values.
constexpr std::uint32_t TARGET_SCORE = 0;
constexpr std::uint32_t TEAM0_STONE_CLASS = 1;

// Takes off both influences that ProcessMark puts on. For an id that is not in the world, such as
// the 0 of a team without a mark, it does nothing.
void Unmark(std::uint32_t playerId)
{
    cInfluencePort* skills = INFLUENCEPORT;
    const cObjectManager* objects = OBJECTMANAGER;
    const cPlayer* player = objects != nullptr ? objects->GetPlayer<cPlayer>(playerId) : nullptr;
    if (skills == nullptr || player == nullptr)
        return;
    skills->Influences().DeleteInfluenceClassIdx(player->GetObjectKey(), MARK_INFLUENCE);
    skills->Influences().DeleteInfluenceClassIdx(player->GetObjectKey(), MARK_SIGN_INFLUENCE);
}
} // namespace

cDeathMatchObject::~cDeathMatchObject()
{
    cObjectManager* objects = OBJECTMANAGER;
    cGridManager* grid = GRIDMANAGER;
    for (const Stone& stone : mStones)
    {
        // A destroyed stone has id 0 already, so only stones still standing are looked up. The
        // grid lets go of the monster before the object manager removes it, because the grid needs
        // the pointer.
        cMonster* monster = stone.monsterId != 0 && objects != nullptr ? objects->GetMonster(stone.monsterId) : nullptr;
        if (monster == nullptr)
            continue;
        if (grid != nullptr)
            grid->RemoveMonster(monster);
        objects->RemoveMonster(stone.monsterId);
    }
}

void cDeathMatchObject::FightStep(std::uint64_t now)
{
    ProcessMark(now);
    StoneProcess(now);
}

void cDeathMatchObject::StoneProcess(std::uint64_t now)
{
    cAIManager* ai = AIMANAGER;
    for (std::uint32_t team = 0; team < PVP_TEAMS; ++team)
    {
        Stone& stone = mStones[team];
        if (stone.monsterId != 0 || now < stone.due)
            continue;
        // Set before the attempt, so each due time allows one try. If the arena record is absent
        // or the summon fails, the team's stone is not tried again in later steps.
        stone.due = NO_STONE_DUE;
        if (mArena == nullptr || !mArena->mFlag || ai == nullptr)
            continue;
        // The arena values hold x and y pairs: team 0 reads values 0 and 1, team 1 reads 2 and 3.
        // The monster class comes from level block value 1 or 2 in the same way.
        const float x = mArena->mValues[2 * team];
        const float y = mArena->mValues[2 * team + 1];
        const std::uint32_t monsterIdx = LevelValue(TEAM0_STONE_CLASS + team);
        cMonster* monster = ai->StoneSummonMonRegen(mId, x, y, monsterIdx, team);
        if (monster == nullptr)
        {
            cServerLog::WriteLog("cDeathMatchObject::StoneProcess pMonster == NULL[%d,%f,%f,%d,%f]", team,
                                 static_cast<double>(x), static_cast<double>(y), monsterIdx, 0.0);
            continue;
        }
        stone.monsterId = monster->GetObjectId();
        const MsgPvPStone appeared{{NM_PVP, NM_PVP_STONE}, static_cast<std::uint8_t>(team), monster->GetMaxHP(), x, y};
        AllSend(&appeared, sizeof(appeared));
    }
}

// Tells only the team that owns the stone. False means the monster is not a stone of this match.
bool cDeathMatchObject::StoneHurt(std::uint32_t monsterId, std::uint32_t hp)
{
    for (std::uint32_t team = 0; team < PVP_TEAMS; ++team)
        if (mStones[team].monsterId == monsterId)
        {
            const MsgPvPValue hurt{{NM_PVP, NM_PVP_STONE_HP}, hp};
            TeamSend(team, &hurt, sizeof(hurt));
            return true;
        }
    return false;
}

bool cDeathMatchObject::StoneDestroyed(std::uint32_t monsterId, std::uint32_t killerId, std::uint64_t now)
{
    for (std::uint32_t team = 0; team < PVP_TEAMS; ++team)
    {
        Stone& stone = mStones[team];
        if (stone.monsterId != monsterId)
            continue;
        stone.monsterId = 0;
        // The slot is freed and timed before the state test, so a stone lost outside the fight is
        // forgotten too but brings no points.
        stone.due = now + STONE_BACK_MS;
        if (!IsFighting())
            return true;
        // The points go to the team opposing the stone's owner, whoever killed it; killerId is
        // only passed on to the clients. If team 0's stone falls while team 1 has 20, team 1 goes
        // to 30.
        const std::uint32_t gainer = 1 - team;
        if (mFirstScorer == PVP_NOBODY)
            mFirstScorer = gainer;
        mTeams[gainer].score += STONE_POINTS;
        const MsgPvPStoneDestroyed told{{NM_PVP, NM_PVP_STONE_DESTROYED}, static_cast<std::uint8_t>(gainer),
                                        mTeams[gainer].score, killerId};
        AllSend(&told, sizeof(told));
        if (mTeams[gainer].score >= LevelValue(TARGET_SCORE))
            mEndRequest = true;
        return true;
    }
    return false;
}

void cDeathMatchObject::ProcessMark(std::uint64_t now)
{
    const cObjectManager* objects = OBJECTMANAGER;
    cInfluencePort* skills = INFLUENCEPORT;
    for (std::uint32_t team = 0; team < PVP_TEAMS; ++team)
    {
        Mark& mark = mMarks[team];
        // A mark that has not run out stays where it is. When it has, but nobody in the team is
        // alive and in game, next is left unchanged and the following step looks again.
        if (now < mark.next || objects == nullptr)
            continue;
        std::vector<cPlayer*> alive;
        for (const auto& [id, member] : mTeams[team].members)
            if (cPlayer* player = objects->GetPlayer<cPlayer>(id); player != nullptr && player->IsGameIn() &&
                                                                  !player->GetStateDie())
                alive.push_back(player);
        if (alive.empty())
            continue;
        // The old mark comes off before the draw, because the draw may pick the same player and
        // his influences must then be put on afresh.
        Unmark(mark.playerId);
        cPlayer& chosen = *alive[static_cast<std::size_t>(std::rand()) % alive.size()];
        const ObjectKey key = chosen.GetObjectKey();
        // On failure next does not move, so another draw follows in the next step rather than a
        // minute later.
        if (skills == nullptr || skills->Influences().AddInfSwitch(key, key, MARK_INFLUENCE, MARK_SKILL, 1) == 0)
            continue;
        skills->Influences().AddInfSwitch(key, key, MARK_SIGN_INFLUENCE, 0, 1);
        mark.playerId = chosen.GetObjectId();
        mark.next = now + MARK_MS;
        const MsgPvPValue marked{{NM_PVP, NM_PVP_MARKED}, mark.playerId};
        TeamSend(team, &marked, sizeof(marked));
    }
}

// Shortens the wait for the next mark. One set at tick 0 would run to 60,000, but if its bearer
// dies at 20,000 the team gets a new one from 25,000.
void cDeathMatchObject::ClearMark(std::uint32_t team, std::uint64_t now)
{
    mMarks[team].playerId = 0;
    mMarks[team].next = now + MARK_AFTER_LOSS_MS;
}

void cDeathMatchObject::AddKillScore(std::uint32_t killerId, std::uint32_t killerTeam, std::uint32_t victimId,
                                     std::uint32_t victimTeam, std::uint64_t now)
{
    if (!IsFighting() || killerTeam >= PVP_TEAMS || victimTeam >= PVP_TEAMS)
        return;
    if (mFirstScorer == PVP_NOBODY)
        mFirstScorer = killerTeam;
    std::uint32_t points = KILL_POINTS;
    // Id 0 has to be excluded since it also stands for a team without a mark. The answer is kept
    // in a variable because ClearMark resets the id before the member's counts are updated.
    const bool marked = victimId != 0 && mMarks[victimTeam].playerId == victimId;
    if (marked)
    {
        ++mMarks[victimTeam].lost;
        ClearMark(victimTeam, now);
        const MsgPvPValue lost{{NM_PVP, NM_PVP_MARK_LOST}, victimId};
        TeamSend(victimTeam, &lost, sizeof(lost));
        const MsgPvPValue killer{{NM_PVP, NM_PVP_MARK_KILLER}, killerId};
        TeamSend(killerTeam, &killer, sizeof(killer));
        points = MARKED_KILL_POINTS;
    }
    PvPTeam& winners = mTeams[killerTeam];
    // The team gains 1 point, or 5 for a marked victim, even if the killer is no longer on its
    // member list.
    winners.score += points;
    if (PvPMember* member = FindMember(killerId, killerTeam))
    {
        ++(marked ? member->markedKills : member->kills);
        // Marked and plain kills are counted apart but shown as one sum: 3 plain and 1 marked are
        // sent as 4.
        const MsgPvPKillScore told{{NM_PVP, NM_PVP_KILL_SCORE}, static_cast<std::uint8_t>(killerTeam), winners.score,
                                   points, killerId, member->kills + member->markedKills};
        TeamSend(killerTeam, &told, sizeof(told));
    }
    if (PvPMember* member = FindMember(victimId, victimTeam))
    {
        ++member->deaths;
        const MsgPvPKillScore told{{NM_PVP, NM_PVP_KILL_SCORE}, static_cast<std::uint8_t>(killerTeam), winners.score,
                                   points, victimId, member->deaths};
        TeamSend(victimTeam, &told, sizeof(told));
    }
    if (winners.score >= LevelValue(TARGET_SCORE))
        mEndRequest = true;
}

void cDeathMatchObject::MemberLeft(std::uint32_t playerId, std::uint32_t team, std::uint64_t now)
{
    // The team gets a new mark after the short wait. Leaving does not add to the lost count, which
    // only a kill raises.
    if (mMarks[team].playerId == playerId)
        ClearMark(team, now);
    cBaseDeathMatch::MemberLeft(playerId, team, now);
}

void cDeathMatchObject::DecideWinner(std::uint64_t now)
{
    StartResult(now);
    // False only when the scores are equal and below the target, so the tests that follow are pure
    // tie-breaks. StartResult has been called by then, whichever rule decides.
    if (DecideByScore())
        return;
    if (mMarks[0].lost != mMarks[1].lost)
        SetWinnerTeam(mMarks[0].lost > mMarks[1].lost ? 0 : 1, ePvPWinKind::MarksLost);
    else
        DecideByKills();
}

// Null when there is no PvP manager or the channel belongs to neither mode, so callers must test
// it. The caller owns the match, while the level block is kept by reference and the arena record
// by pointer, so both must outlive it.
std::unique_ptr<cPvPMatch> MakeDeathMatch(std::uint16_t channel, std::uint16_t id, const PvPBracketRecord& block,
                                          std::uint64_t now)
{
    const cPVPManager* pvp = PVPMANAGER;
    if (pvp == nullptr)
        return nullptr;
    if (channel == cDeathMatchObject::MODE)
        return std::make_unique<cDeathMatchObject>(id, pvp->GetArena(), block, now);
    if (channel == cDeathMatch2Object::MODE)
        return std::make_unique<cDeathMatch2Object>(id, pvp->GetArena(), block, now);
    return nullptr;
}
