/*
 * Runs the flag mode of the match. The first fight step schedules the flags and sets up the
 * hoists; each later step brings back what is due and broadcasts where the flags are. A flag is
 * pending, on the ground or carried, and gathering, kills and departures move it between these
 * conditions. CanGather answers whether a member may use a point, and ChangeGatheringState takes
 * in the use, making carriers and counting captures. The ids in mFlags and mHoists tie this state
 * to the points in the world and go back to 0 once a point is gone.
 */
#include "GameSrv/social/DeathMatch2Object.h"

#include <algorithm>

#include "GameSrv/data/GatheringScript.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/PvPProtocol.h"
#include "GameSrv/services/ServerLog.h"
#include "GameSrv/world/Gathering.h"
#include "GameSrv/world/GridManager.h"
#include "GameSrv/world/InfluencePort.h"
#include "GameSrv/world/ObjectManager.h"
#include "GameSrv/world/influence/SkillInfluences.h"

namespace
{
// Spaces out the first appearances only; a flag that has to come back later waits
// NEW_FLAG_AFTER_MS instead.
constexpr std::uint64_t NEW_FLAG_EVERY_MS = 60'000;
constexpr std::uint64_t NEW_FLAG_AFTER_MS = 10'000;
constexpr std::uint64_t HOIST_BACK_MS = 10'000;
constexpr std::uint64_t FLAG_POS_EVERY_MS = 1'000;
constexpr std::uint32_t CARRIER_INFLUENCE = 100009;
// The arena's gathering groups, under channel x 1,000 + these.
constexpr std::uint32_t TEAM0_HOIST_GROUP = 1;
constexpr std::uint32_t FLAG_GROUP = 3;

// The grid takes the point by pointer, so it goes first; the object manager then removes the
// object by id and the pointer is not used again. False means the id was unknown or the object
// could not be removed.
bool RemovePoint(std::uint32_t id)
{
    cObjectManager* objects = OBJECTMANAGER;
    cGathering* point = objects != nullptr ? objects->GetGathering(id) : nullptr;
    if (point == nullptr)
        return false;
    if (cGridManager* grid = GRIDMANAGER)
        grid->RemoveGathering(point);
    return objects->RemoveGathering(id);
}

// Hoists count from 1 across both teams: team 0 has 1 to 7 and team 1 has 8 to 14. Slot 2 of team
// 1 gives 2 + 1 + 1 * 7 = 10.
std::uint32_t HoistNumber(std::uint32_t team, std::size_t slot)
{
    return static_cast<std::uint32_t>(slot + 1 + team * cDeathMatch2Object::SLOTS);
}
} // namespace

cDeathMatch2Object::~cDeathMatch2Object()
{
    // An id of 0 has no point to take down: that flag is carried or pending, or that hoist is used
    // up.
    for (const Flag& flag : mFlags)
        if (flag.groundId != 0 && !RemovePoint(flag.groundId))
            cServerLog::WriteLog("~cDeathMatch2Object() flag RemoveGathering( %d ) == false", flag.groundId);
    for (const std::vector<Hoist>& hoists : mHoists)
        for (const Hoist& hoist : hoists)
            if (hoist.id != 0 && !RemovePoint(hoist.id))
                cServerLog::WriteLog("~cDeathMatch2Object() hoist RemoveGathering( %d ) == false", hoist.id);
}

const GatheringRegenGroup* cDeathMatch2Object::Group(std::uint32_t group) const
{
    const cGatheringScript* script = GATHERINGSCRIPT;
    // For channel 102 the hoist groups are 102001 and 102002 and the flag group is 102003. Null
    // without the script, so callers test the result.
    return script != nullptr ? script->GetGatheringRegen(0, mMode * 1000 + group) : nullptr;
}

std::uint32_t cDeathMatch2Object::Place(std::uint32_t gatheringIdx, float x, float y, float direction, float value,
                                        std::uint32_t hoistTeam) const
{
    cObjectManager* objects = OBJECTMANAGER;
    cGridManager* grid = GRIDMANAGER;
    if (objects == nullptr || grid == nullptr)
        return 0;
    // No regen key: a used point is the match's to bring back, not the field regen's. It stands on the match's
    // instance, where its members stand, so that no other match sees it.
    cGathering* point = objects->AddGathering(0, gatheringIdx, mId, x, y, direction, value);
    if (point == nullptr)
        return 0;
    // The object must exist before the grid can take it. When the grid refuses, the object is
    // removed again, so a return of 0 leaves no stray point behind.
    if (!grid->AddGathering(point))
    {
        objects->RemoveGathering(point->GetObjectId());
        return 0;
    }
    if (hoistTeam < PVP_TEAMS)
        point->SendAppearFlag(static_cast<std::uint8_t>(hoistTeam));
    else
        point->SendAppear();
    return point->GetObjectId();
}

// Looks at the present member lists, so somebody who has just left gives PVP_NOBODY even while a
// flag still remembers his team in holderTeam.
std::uint32_t cDeathMatch2Object::TeamOfMember(std::uint32_t playerId) const
{
    for (std::uint32_t team = 0; team < PVP_TEAMS; ++team)
        if (mTeams[team].members.contains(playerId))
            return team;
    return PVP_NOBODY;
}

void cDeathMatch2Object::FightStep(std::uint64_t now)
{
    if (!mPlaced)
    {
        // The flag schedule is made once, since InitFlags resets every flag and a second call
        // would forget carriers and ground points. Hoists need no such guard, as FlagProcess calls
        // UseHoist in each step anyway.
        mPlaced = true;
        UseHoist(now);
        InitFlags(now);
    }
    FlagProcess(now);
}

void cDeathMatch2Object::InitFlags(std::uint64_t now)
{
    const GatheringRegenGroup* group = Group(FLAG_GROUP);
    // The script's points decide how many flags there are, capped at SLOTS; without the group
    // there are none and the flag loops simply do nothing.
    mFlags.assign(group != nullptr ? std::min(group->mPoints.size(), SLOTS) : 0, Flag{});
    for (std::size_t i = 0; i < mFlags.size(); ++i)
    {
        mFlags[i].pending = true;
        // Flag 0 is due at once and appears in the same fight step, flag 1 after 60,000 ms, flag 3
        // after 180,000 ms.
        mFlags[i].due = now + i * NEW_FLAG_EVERY_MS;
    }
}

void cDeathMatch2Object::UseHoist(std::uint64_t now)
{
    for (std::uint32_t team = 0; team < PVP_TEAMS; ++team)
    {
        const GatheringRegenGroup* group = Group(TEAM0_HOIST_GROUP + team);
        if (group == nullptr || group->mPoints.empty())
        {
            cServerLog::WriteLog(group == nullptr ? "cDeathMatch2Object::UseHoist() A flag point info NULL"
                                                  : "cDeathMatch2Object::UseHoist() A flag point regen pos count "
                                                    "0");
            continue;
        }
        std::vector<Hoist>& hoists = mHoists[team];
        // Sized on the first call only, so that later calls keep the ids and waiting times of the
        // hoists.
        if (hoists.empty())
            hoists.resize(std::min(group->mPoints.size(), SLOTS));
        for (std::size_t slot = 0; slot < hoists.size(); ++slot)
        {
            // A new entry has id 0 and due 0, which is why the first call places them all. Later,
            // only used or failed hoists whose time has come get past this test.
            if (hoists[slot].id != 0 || now < hoists[slot].due)
                continue;
            const GatheringRegenPoint& at = *group->mPoints[slot];
            hoists[slot].id = Place(at.mGatheringId, at.mX, at.mY, at.mDirection, at.mValue, team);
            if (hoists[slot].id == 0)
            {
                // Tried again when a used hoist would be, not every frame.
                hoists[slot].due = now + HOIST_BACK_MS;
                cServerLog::WriteLog("cDeathMatch2Object::UseHoist() A flag point create fail");
                continue;
            }
            const MsgPvPFlagPlace placed{{NM_PVP, NM_PVP_HOIST}, HoistNumber(team, slot), at.mX, at.mY};
            AllSend(&placed, sizeof(placed));
        }
    }
}

void cDeathMatch2Object::FlagProcess(std::uint64_t now)
{
    for (std::size_t i = 0; i < mFlags.size(); ++i)
    {
        Flag& flag = mFlags[i];
        if (flag.pending && now >= flag.due)
        {
            // Cleared before the flag is placed, so one schedule makes one appearance.
            flag.pending = false;
            flag.due = 0;
            RegenFlag(i, nullptr, now);
        }
        // nextPos starts at the highest value, so a flag that has never appeared stops here.
        // Afterwards SendFlagPos moves it on by a second, which also limits the check for a lost
        // carrier to once a second.
        if (now < flag.nextPos)
            continue;
        // A carrier who left the match without its leaving steps (his own request,
        // a kick) drops it too.
        if (flag.holder != 0 && TeamOfMember(flag.holder) == PVP_NOBODY)
            DropFlag(i, now);
        SendFlagPos(i, now);
    }
    UseHoist(now);
}

// Needs flag.holder still set to find whose influence to delete. The flag's own fields are cleared
// even when the holder is no longer in the world.
void cDeathMatch2Object::Uncarry(Flag& flag)
{
    cInfluencePort* skills = INFLUENCEPORT;
    if (const cPlayer* holder = InWorld(flag.holder); holder != nullptr && skills != nullptr)
        skills->Influences().DeleteInfluenceClassIdx(holder->GetObjectKey(), CARRIER_INFLUENCE);
    flag.holder = 0;
    flag.holderTeam = PVP_NOBODY;
}

void cDeathMatch2Object::RegenFlag(std::size_t index, const cBaseObject* fell, std::uint64_t now)
{
    Flag& flag = mFlags[index];
    if (fell != nullptr && flag.holder != 0 && flag.holderTeam < PVP_TEAMS)
    {
        // Sent before Uncarry, which wipes the holder and the team this message needs. The stored
        // holderTeam is used because the carrier may already be off the member list.
        const MsgPvPValue dropped{{NM_PVP, NM_PVP_FLAG_DROPPED}, flag.holder};
        TeamSend(flag.holderTeam, &dropped, sizeof(dropped));
    }
    if (flag.groundId != 0)
        RemovePoint(flag.groundId);
    flag.groundId = 0;
    Uncarry(flag);
    const char* const op = fell != nullptr ? "RegenFlag()" : "RegenNewFlag()";
    const GatheringRegenGroup* group = Group(FLAG_GROUP);
    if (group == nullptr || group->mPoints.size() <= index)
        cServerLog::WriteLog(group == nullptr ? "%s : flag info NULL" : "%s : flag regen pos count 0", op);
    else
    {
        const GatheringRegenPoint& at = *group->mPoints[index];
        const float x = fell != nullptr ? fell->GetX() : at.mX;
        const float y = fell != nullptr ? fell->GetY() : at.mY;
        // A fallen flag takes only its position from the carrier; the gathering id, direction and
        // value still come from the flag's own point.
        flag.groundId = Place(at.mGatheringId, x, y, at.mDirection, at.mValue, PVP_NOBODY);
        if (flag.groundId == 0)
            cServerLog::WriteLog("%s : flag create fail", op);
    }
    SendFlagInfo(index, fell == nullptr, now);
}

void cDeathMatch2Object::DropFlag(std::size_t index, std::uint64_t now)
{
    Flag& flag = mFlags[index];
    const cPlayer* holder = InWorld(flag.holder);
    if (holder != nullptr && TeamOfMember(flag.holder) != PVP_NOBODY)
        return RegenFlag(index, holder, now);
    // With the carrier gone from the world or the team there is no place to drop it, so the flag
    // is scheduled to return at its own point. The clients learn at once that nobody holds it.
    EnableNewGen(index, now);
    Uncarry(flag);
    SendFlagInfo(index, false, now);
}

// Only sets the time; FlagProcess does the placing. A flag lost at tick 100,000 is due at 110,000.
void cDeathMatch2Object::EnableNewGen(std::size_t index, std::uint64_t now)
{
    mFlags[index].pending = true;
    mFlags[index].due = now + NEW_FLAG_AFTER_MS;
}

void cDeathMatch2Object::SendFlagInfo(std::size_t index, bool appeared, std::uint64_t now)
{
    // The coordinates stay zero here because the position follows in a message of its own from
    // SendFlagPos.
    const MsgPvPFlag info{{NM_PVP, NM_PVP_FLAG}, static_cast<std::uint32_t>(index), mFlags[index].holder, 0.0f,
                          0.0f, static_cast<std::uint8_t>(appeared ? 1 : 0)};
    AllSend(&info, sizeof(info));
    SendFlagPos(index, now);
}

void cDeathMatch2Object::SendFlagPos(std::size_t index, std::uint64_t now)
{
    Flag& flag = mFlags[index];
    // Moved on even when there is nothing to locate, so a pending flag is not looked up every
    // frame.
    flag.nextPos = now + FLAG_POS_EVERY_MS;
    const cBaseObject* at = nullptr;
    if (flag.holder != 0)
        at = InWorld(flag.holder);
    else if (const cObjectManager* objects = OBJECTMANAGER; objects != nullptr && flag.groundId != 0)
        at = objects->GetGathering(flag.groundId);
    if (at == nullptr)
        return;
    const MsgPvPFlagPlace pos{{NM_PVP, NM_PVP_FLAG_POS}, static_cast<std::uint32_t>(index), at->GetX(), at->GetY()};
    // The carrier's team is left out: a flag carried by team 0 is reported to team 1 only. On the
    // ground holderTeam is PVP_NOBODY, which equals neither team, so both are told.
    for (std::uint32_t team = 0; team < PVP_TEAMS; ++team)
        if (flag.holderTeam != team)
            TeamSend(team, &pos, sizeof(pos));
}

// No value means the point is not one of this match's, which leaves the answer to the caller; true
// or false is the match's own ruling.
std::optional<bool> cDeathMatch2Object::CanGather(std::uint32_t gatheringId, std::uint32_t playerId) const
{
    const bool groundFlag =
        std::any_of(mFlags.begin(), mFlags.end(), [&](const Flag& f) { return f.groundId == gatheringId; });
    std::uint32_t hoistTeam = PVP_NOBODY;
    for (std::uint32_t team = 0; team < PVP_TEAMS; ++team)
        for (const Hoist& hoist : mHoists[team])
            if (hoist.id == gatheringId)
                hoistTeam = team;
    if (!groundFlag && hoistTeam == PVP_NOBODY)
        return std::nullopt;
    // Only the fighting members gather: a spectator's flag would belong to no
    // team.
    const std::uint32_t team = TeamOfMember(playerId);
    if (!IsFighting() || team == PVP_NOBODY || InWorld(playerId) == nullptr)
        return false;
    const bool carrying =
        std::any_of(mFlags.begin(), mFlags.end(), [&](const Flag& f) { return f.holder == playerId; });
    // A carrier may use only a hoist of his own team, which also bars him from a second flag since
    // hoistTeam is then PVP_NOBODY. Anyone else may take a ground flag but no hoist.
    return carrying ? hoistTeam == team : groundFlag;
}

bool cDeathMatch2Object::ChangeGatheringState(std::uint32_t gatheringId, std::uint32_t playerId, std::uint64_t now)
{
    const auto ground =
        std::find_if(mFlags.begin(), mFlags.end(), [&](const Flag& f) { return f.groundId == gatheringId; });
    std::uint32_t hoistTeam = PVP_NOBODY;
    std::size_t slot = 0;
    for (std::uint32_t team = 0; team < PVP_TEAMS; ++team)
        for (std::size_t s = 0; s < mHoists[team].size(); ++s)
            if (mHoists[team][s].id == gatheringId)
            {
                hoistTeam = team;
                slot = s;
            }
    if (ground == mFlags.end() && hoistTeam == PVP_NOBODY)
        return false;
    // The point is gone whoever took it: a flag or hoist nobody may hold comes
    // back by the match's own times.
    const std::uint32_t team = TeamOfMember(playerId);
    cPlayer* player = InWorld(playerId);
    const bool over = mState >= PVP_MATCH_RESULT;
    if (ground != mFlags.end())
    {
        const std::size_t index = static_cast<std::size_t>(ground - mFlags.begin());
        // Cleared before any return, so that the destructor does not look for a point already used
        // up.
        ground->groundId = 0;
        if (over)
            return true;
        if (player == nullptr || team == PVP_NOBODY)
            return EnableNewGen(index, now), true;
        ground->holder = playerId;
        ground->holderTeam = team;
        if (cInfluencePort* skills = INFLUENCEPORT)
            skills->Influences().AddInfSwitch(player->GetObjectKey(), player->GetObjectKey(), CARRIER_INFLUENCE, 0, 1);
        SendFlagInfo(index, false, now);
        return true;
    }
    // The hoist is spent even if no flag gets planted, and UseHoist raises it again ten seconds
    // later.
    mHoists[hoistTeam][slot] = {0, now + HOIST_BACK_MS};
    if (over || player == nullptr)
        return true;
    const auto held = std::find_if(mFlags.begin(), mFlags.end(), [&](const Flag& f) { return f.holder == playerId; });
    if (held == mFlags.end())
    {
        cServerLog::WriteLog("cDeathMatch2Object::ChangeGatheringState pOwn == NULL");
        return true;
    }
    const std::size_t index = static_cast<std::size_t>(held - mFlags.begin());
    // The flag must have been picked up for the same team that the player is in now and that owns
    // the hoist. A player without a team fails here, so indexing mTeams below stays in range.
    const bool scores = held->holderTeam == team && hoistTeam == team;
    Uncarry(*held);
    if (!scores)
        return EnableNewGen(index, now), true;
    PvPTeam& scorers = mTeams[team];
    ++scorers.score;
    if (mFirstCapture == PVP_NOBODY)
        mFirstCapture = team;
    const MsgPvPFlagScored scored{{NM_PVP, NM_PVP_FLAG_SCORED}, static_cast<std::uint32_t>(index),
                                  HoistNumber(hoistTeam, slot), static_cast<std::uint8_t>(team), scorers.score};
    // The other team gets the capture alone; the scorer's own team gets the same data with the
    // player's id added, under a different protocol number.
    TeamSend(1 - team, &scored, sizeof(scored));
    MsgPvPFlagPlanted planted{scored, playerId};
    planted.scored.head.protocol = NM_PVP_FLAG_PLANTED;
    TeamSend(team, &planted, sizeof(planted));
    // With a target of 5, the fourth capture schedules the flag again, while the fifth leaves it
    // out of play and requests the end.
    if (scorers.score < LevelValue(BLOCK_TARGET))
        EnableNewGen(index, now);
    else
        mEndRequest = true;
    return true;
}

void cDeathMatch2Object::AddKillScore(std::uint32_t killerId, std::uint32_t killerTeam, std::uint32_t victimId,
                                      std::uint32_t victimTeam, std::uint64_t now)
{
    if (!IsFighting() || killerTeam >= PVP_TEAMS || victimTeam >= PVP_TEAMS)
        return;
    // Kills leave the team score alone in this mode, but the first one is kept for the generic
    // winner rule, which falls back on it when the kill sums are equal.
    if (mFirstScorer == PVP_NOBODY)
        mFirstScorer = killerTeam;
    for (std::size_t i = 0; i < mFlags.size(); ++i)
        if (mFlags[i].holder == victimId && victimId != 0)
            DropFlag(i, now);
    if (PvPMember* member = FindMember(killerId, killerTeam))
    {
        ++member->kills;
        const MsgPvPFlagKill told{
            {NM_PVP, NM_PVP_FLAG_KILL}, static_cast<std::uint8_t>(killerTeam), killerId, member->kills};
        TeamSend(killerTeam, &told, sizeof(told));
    }
    if (PvPMember* member = FindMember(victimId, victimTeam))
    {
        ++member->deaths;
        // The victim's team gets the same message kind, but with the victim's id and deaths; the
        // team field names the killer's team in both.
        const MsgPvPFlagKill told{
            {NM_PVP, NM_PVP_FLAG_KILL}, static_cast<std::uint8_t>(killerTeam), victimId, member->deaths};
        TeamSend(victimTeam, &told, sizeof(told));
    }
}

// The result tells whether the player was carrying anything; id 0 is refused because it marks a
// flag without a holder.
bool cDeathMatch2Object::DropFlagsOf(std::uint32_t playerId, std::uint64_t now)
{
    bool held = false;
    for (std::size_t i = 0; i < mFlags.size(); ++i)
        if (mFlags[i].holder == playerId && playerId != 0)
        {
            held = true;
            DropFlag(i, now);
        }
    return held;
}

void cDeathMatch2Object::MemberLeft(std::uint32_t playerId, std::uint32_t team, std::uint64_t now)
{
    // DropFlag would treat somebody already off the member list as gone and delay the flag, so a
    // leaver still in the world goes straight to RegenFlag and the flag falls at his feet. The
    // base class's steps come last.
    for (std::size_t i = 0; i < mFlags.size(); ++i)
        if (mFlags[i].holder == playerId && playerId != 0)
        {
            // Already out of the team: he drops it where he stands when he is still
            // here.
            if (const cPlayer* leaver = InWorld(playerId))
                RegenFlag(i, leaver, now);
            else
                DropFlag(i, now);
        }
    cBaseDeathMatch::MemberLeft(playerId, team, now);
}

void cDeathMatch2Object::DecideWinner(std::uint64_t now)
{
    StartResult(now);
    if (DecideByScore())
        return;
    // Reached only on equal scores below the target. At 3 to 3 the team that captured first wins;
    // at 0 to 0 there was no capture and the kills decide.
    if (mFirstCapture < PVP_TEAMS)
        SetWinnerTeam(mFirstCapture, ePvPWinKind::FirstCapture);
    else
        DecideByKills();
}
