/*
 * Runs one arena match between two teams, from the waiting room through the fight and its result
 * until the last member is sent out. Process is the clockwork: it compares the caller's time with
 * the current phase's deadline, moves the state on and returns true once the match can be dropped.
 * Players enter through JoinTeam, which picks the side, and then SendEntry, which relies on that
 * choice. Teams hold player ids and not pointers, so the code looks a player up again through
 * InWorld and copes with his absence. Doors, portals, NPCs, totems and a party for each team are
 * set up and taken down along with the phases.
 */
#include "GameSrv/social/BaseDeathMatch.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "GameSrv/data/LevelScript.h"
#include "GameSrv/data/PvPScript.h"
#include "GameSrv/data/StageScript.h"
#include "GameSrv/player/DeathMatchPlayer.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/player/QuestDuties.h"
#include "GameSrv/protocol/InstanceGateProtocol.h"
#include "GameSrv/protocol/PvPProtocol.h"
#include "GameSrv/services/ServerLog.h"
#include "GameSrv/social/PartyManager.h"
#include "GameSrv/world/GridManager.h"
#include "GameSrv/world/ObjectManager.h"
#include "GameSrv/world/PVPManager.h"
#include "GameSrv/world/Totem.h"
#include "GameSrv/world/WorldSend.h"

namespace
{
// Waiting and countdown must add up to the announced time: 150 s until Ready plus 30 s of
// countdown give the 180 s that players are shown from the start.
constexpr std::uint64_t READY_WAIT_MS = 150'000;
constexpr std::uint64_t FIGHT_ANNOUNCED_MS = 180'000;
constexpr std::uint64_t READY_COUNTDOWN_MS = 30'000;
constexpr std::uint64_t CANCELLED_MS = 60'000;
constexpr std::uint64_t RESULT_MS = 60'000;
// The pause between two members being sent out while the match closes.
constexpr std::uint64_t CLOSING_STEP_MS = 1'000;
// Caps the first part of the fight, in which a team below the minimum may play on. The rest of a
// longer match runs in the late phase, where the minimum counts.
constexpr std::uint64_t FIRST_PHASE_MAX_MS = 300'000;
constexpr std::uint64_t MINUTE_MS = 60'000;
constexpr std::uint32_t WINNER_INFLUENCE = 100006;
constexpr std::uint32_t LOSER_INFLUENCE = 100007;
// The level block's values.
constexpr std::uint32_t LOSER_THRESHOLD = 3;

// The totems each team raises at its start entry when the fight starts: trap, mode, creation value.
struct TeamTotem
{
    std::uint32_t trap;
    std::uint32_t mode;
    std::uint32_t value;
};
constexpr TeamTotem TEAM_TOTEMS[] = {{1001, cTotem::PVP_OWN_TEAM, 1}, {1002, cTotem::PVP_OTHER_TEAM, 1}};

// Reads the team stored on the character, not the member lists. It can be PVP_NOBODY, so a caller
// checks it against PVP_TEAMS before using it as an index.
std::uint32_t TeamOf(const cPlayer& player)
{
    return player.Character().GetExrInfo().pvpTeam;
}

// Copies the full fixed size, so the source buffer must be at least that long, and then forces a
// terminator into the last unit for a name that fills the field.
void CopyName(PvPName& to, const cPlayer& player)
{
    std::memcpy(to, player.Talk().GetName(), sizeof(PvPName));
    to[CHARACTER_NAME_UNITS - 1] = 0;
}

// An uncapped level of 0 falls back to the record's level. Rewards go by this level, while
// admission in JoinTeam tests the record's level.
std::uint8_t OwnLevel(const cPlayer& player)
{
    const std::uint8_t uncapped = player.Character().GetUncappedLevel();
    return uncapped != 0 ? uncapped : player.Character().GetCharacterRecord().level;
}

// Null when the arena has no row for the level; such a player gets no reward and no result
// message.
const PvPCharacterRecord* Reward(const PvPMapRecord& arena, std::uint8_t level)
{
    const auto found = arena.mCharacters.find(level);
    return found != arena.mCharacters.end() ? found->second.get() : nullptr;
}

// The reward record's fields.
enum eRewardReal : std::size_t { EXP_WIN, EXP_LOSE, SXP_WIN, SXP_LOSE };
// The order is the index into the reward record's mValues, so entries must not be moved.
enum eRewardValue : std::size_t { KILL_SCORE, MARKED_KILL_SCORE, FORCE_WIN, FORCE_LOSE };

// Works in double, so a large base neither overflows 32 bits nor loses digits, and drops the
// fraction: 1500 at 2.5 percent is 37.5 and gives 37.
std::uint32_t Percent(std::uint32_t base, float percent)
{
    return static_cast<std::uint32_t>(static_cast<double>(base) * static_cast<double>(percent) * 0.01);
}
} // namespace

// Null if there is no object manager, the id is unknown or the player is not in the game at the
// moment. Members stay listed meanwhile, so callers treat null as an ordinary case.
cPlayer* cBaseDeathMatch::InWorld(std::uint32_t playerId)
{
    const cObjectManager* objects = OBJECTMANAGER;
    cPlayer* player = objects != nullptr ? objects->GetPlayer<cPlayer>(playerId) : nullptr;
    return player != nullptr && player->IsGameIn() ? player : nullptr;
}

// Two deadlines start here: the end of waiting and the announced start of the fight. The second is
// a forecast for the players' clocks until StartFight replaces it with the real time.
cBaseDeathMatch::cBaseDeathMatch(std::uint32_t mode, std::uint16_t id, const PvPMapRecord* arena,
                                 const PvPBracketRecord& block, std::uint64_t now)
    : mMode(mode), mId(id), mArena(arena), mBlock(block), mFightStart(now + FIGHT_ANNOUNCED_MS),
      mReadyDeadline(now + READY_WAIT_MS)
{
    mGates.LoadDoors(static_cast<std::uint16_t>(mode));
    // The waiting room's NPCs stand in the match's instance only.
    if (cPVPManager* pvp = PVPMANAGER; pvp == nullptr || !mNpcs.Place(0, id, pvp->GetObjectIds()))
        cServerLog::WriteLog("cBaseDeathMatch::Init pNpcRegenMap != NULL");
}

cBaseDeathMatch::~cBaseDeathMatch()
{
    // The object manager holds the totems and the match just their ids, so they would outlive it
    // without this.
    RemoveTotems();
}

std::uint32_t cBaseDeathMatch::LevelValue(std::uint32_t index) const
{
    return mBlock.mValues[index];
}

// Points into the team's member map, so the result must not be used after that member is erased. A
// team out of range, such as that of a player without one, gives null.
PvPMember* cBaseDeathMatch::FindMember(std::uint32_t playerId, std::uint32_t team)
{
    if (team >= PVP_TEAMS)
        return nullptr;
    const auto found = mTeams[team].members.find(playerId);
    return found != mTeams[team].members.end() ? &found->second : nullptr;
}

void cBaseDeathMatch::TeamSend(std::uint32_t team, const void* body, std::size_t length, std::uint32_t except) const
{
    if (team >= PVP_TEAMS)
    {
        cServerLog::WriteLog(" cBaseDeathMatch::TeamQuickSend teamType >= ePVPDM_TEAMTYPE_MAX");
        return;
    }
    // Members not in the world at the moment are passed over and do not get the message later.
    for (const auto& [id, member] : mTeams[team].members)
        if (id != except)
            if (const cPlayer* player = InWorld(id))
                SendToPlayer(*player, body, length);
}

void cBaseDeathMatch::AllSend(const void* body, std::size_t length) const
{
    TeamSend(0, body, length);
    TeamSend(1, body, length);
}

// The refusals come before any change, so a rejected player leaves no trace. A fight already under
// way still takes players; a cancelled or finished match does not. The object must be a player, as
// the cast is unchecked.
std::uint32_t cBaseDeathMatch::JoinTeam(cBaseObject& object, std::uint64_t)
{
    using R = ePvPJoinResult;
    cPlayer& player = static_cast<cPlayer&>(object);
    if (mArena == nullptr)
        return static_cast<std::uint32_t>(R::NoArena);
    if (mState == PVP_MATCH_CANCELLED)
        return static_cast<std::uint32_t>(R::Cancelled);
    if (mState >= PVP_MATCH_RESULT)
        return static_cast<std::uint32_t>(R::Over);
    const std::uint8_t level = player.Character().GetCharacterRecord().level;
    if (level < mBlock.mLowestLevel || level > mBlock.mHighestLevel)
        return static_cast<std::uint32_t>(R::WrongLevel);
    // The smaller team takes him; a tie goes to team 0.
    const std::uint32_t side = mTeams[0].members.size() > mTeams[1].members.size() ? 1 : 0;
    PvPTeam& team = mTeams[side];
    // This is the smaller team, so if it is full the other one is too, and there is no need to try
    // it.
    if (team.members.size() >= std::min<std::size_t>(mArena->mMaxTeamMembers, PVP_TEAM_MEMBERS_MAX))
        return static_cast<std::uint32_t>(R::TeamFull);
    // Assigns a blank entry, so a player already listed on this side would lose his kills and the
    // votes against him.
    team.members[player.GetObjectId()] = PvPMember{};
    // SendEntry, KickVote and the chat filter later find his side through this value.
    player.Character().SetPvPTeam(static_cast<std::uint8_t>(side));
    struct
    {
        MsgHead head;
        PvPMemberEntry joiner;
    } joined{{NM_PVP, NM_PVP_TEAM_JOINED}, {player.GetObjectId(), {}}};
    CopyName(joined.joiner.name, player);
    // The joiner is left out because SendEntry gives him the whole list.
    TeamSend(side, &joined, sizeof(joined), player.GetObjectId());
    return static_cast<std::uint32_t>(R::Done);
}

// Brings an entering player up to date. One without a valid team still gets doors, portals and the
// clock, but no team list and no party.
void cBaseDeathMatch::SendEntry(cPlayer& player, std::uint64_t now)
{
    const std::uint32_t side = TeamOf(player);
    if (side < PVP_TEAMS)
    {
        // The side travels inverted, team 0 as 1 and team 1 as 0, and the member count has a
        // single byte.
        std::vector<std::uint8_t> list{NM_PVP, NM_PVP_TEAM_LIST, static_cast<std::uint8_t>(side == 0 ? 1 : 0),
                                       static_cast<std::uint8_t>(mTeams[side].members.size())};
        for (const auto& [id, member] : mTeams[side].members)
        {
            PvPMemberEntry entry{id, {}};
            // The entering player may not count as in the world yet, so his own name comes from
            // the argument. A mate who cannot be found keeps his entry, with a placeholder name,
            // so that the count sent before stays right.
            if (const cPlayer* mate = InWorld(id); mate != nullptr || id == player.GetObjectId())
                CopyName(entry.name, mate != nullptr ? *mate : player);
            else
                std::memcpy(entry.name, u"Error!", sizeof(u"Error!"));
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(&entry);
            list.insert(list.end(), bytes, bytes + sizeof(entry));
        }
        SendToPlayer(player, list.data(), list.size());
    }
    else
        cServerLog::WriteLog(" cBaseDeathMatch::SendTeamList teamType >= ePVPDM_TEAMTYPE_MAX ");
    mGates.SendObstructionList(player);
    mGates.SendPortalLists(player);
    SendRemainTime(player, now);
    if (side < PVP_TEAMS)
        JoinTeamParty(player, side);
}

// The first player to enter creates the team's party and its index is kept for the others. If that
// index no longer leads to a party, a new one is made and takes its place.
void cBaseDeathMatch::JoinTeamParty(const cPlayer& player, std::uint32_t team)
{
    cPartyManager* parties = PARTYMANAGER;
    if (parties == nullptr)
        return;
    std::uint32_t& partyIdx = mTeams[team].party;
    const cParty* party = parties->FindParty(partyIdx);
    if (party == nullptr)
    {
        party = parties->CreatePvpParty();
        if (party == nullptr)
            return;
        partyIdx = party->GetIndex();
    }
    else if (party->GetType() != ePARTY_TYPE_UNION_ONLYPVP)
    {
        cServerLog::WriteLog("mpPartyManager::GetPartyType() : is Not ePARTY_TYPE_UNION_ONLYPVP");
        return;
    }
    if (!parties->AddUser(partyIdx, player.GetCharacterIdx()))
        cServerLog::WriteLog("mpPartyManager::AddUser : failed to find union(%d, %d)", partyIdx, player.GetObjectId());
}

// Takes him out only if the party he is in is this team's, so a party he has elsewhere stays
// untouched. The range test stands before the lookup because the team is used as an index.
void cBaseDeathMatch::LeaveTeamParty(std::uint32_t playerId, std::uint32_t team) const
{
    cPartyManager* parties = PARTYMANAGER;
    if (parties != nullptr && team < PVP_TEAMS && mTeams[team].party != 0 &&
        parties->PartyOf(playerId) == mTeams[team].party)
        parties->Leave(playerId);
}

std::uint32_t cBaseDeathMatch::FightMs() const
{
    return mArena != nullptr ? mArena->mMatchMinutes * static_cast<std::uint32_t>(MINUTE_MS) : 0;
}

// Before the fight the clock runs to the announced start, during it to the end of both phases
// together: 7 minutes into a 10 minute match it shows 180000 ms. In other states the cancelled
// notice goes out.
void cBaseDeathMatch::SendRemainTime(cPlayer& player, std::uint64_t now) const
{
    MsgPvPValue time{{NM_PVP, NM_PVP_CANCELLED}, 0};
    if (mState <= PVP_MATCH_READY)
        time = {{NM_PVP, NM_PVP_WAIT_TIME}, static_cast<std::uint32_t>(mFightStart > now ? mFightStart - now : 0)};
    else if (IsFighting() && mArena != nullptr)
    {
        const std::uint64_t passed = now > mFightStart ? now - mFightStart : 0;
        // Compared before subtracting, since the values are unsigned and a match past its time
        // would wrap to a huge number.
        time = {{NM_PVP, NM_PVP_FIGHT_TIME}, static_cast<std::uint32_t>(FightMs() > passed ? FightMs() - passed : 0)};
    }
    // The cancelled notice is a bare head, so the unused value is cut off.
    SendToPlayer(player, &time, time.head.protocol == NM_PVP_CANCELLED ? sizeof(MsgHead) : sizeof(time));
}

void cBaseDeathMatch::OutMember(std::uint32_t playerId, std::uint32_t team, std::uint64_t now)
{
    if (team >= PVP_TEAMS)
    {
        cServerLog::WriteLog(" cBaseDeathMatch::OutMember teamType >= ePVPDM_TEAMTYPE_MAX ");
        return;
    }
    // Erased first: the notice below then goes to the remaining mates, and the forfeit test counts
    // him as gone. For an unknown id nothing further is touched.
    if (mTeams[team].members.erase(playerId) == 0)
    {
        cServerLog::WriteLog(" cBaseDeathMatch::OutMember delete fail [%d] ", playerId);
        return;
    }
    LeaveTeamParty(playerId, team);
    // He may have left the world already; the team is still told and the forfeit still tested.
    if (cPlayer* player = InWorld(playerId))
    {
        player->Death().PvPResurrection(false);
        cDeathMatchPlayer(*player).ClearDebuffs();
        cDeathMatchPlayer(*player).Out();
    }
    const MsgPvPValue left{{NM_PVP, NM_PVP_TEAM_LEFT}, playerId};
    TeamSend(team, &left, sizeof(left));
    MemberLeft(playerId, team, now);
}

void cBaseDeathMatch::MemberLeft(std::uint32_t, std::uint32_t team, std::uint64_t now)
{
    ForfeitTest(team, now);
}

void cBaseDeathMatch::ForfeitTest(std::uint32_t team, std::uint64_t now)
{
    if (mArena == nullptr || team >= PVP_TEAMS)
        return;
    const std::size_t left = mTeams[team].members.size();
    // In the first phase a team forfeits when its last member goes, in the late phase as soon as
    // it falls below the minimum. With a minimum of 3, a team of 2 plays on in the first phase and
    // loses in the late one.
    if ((mState == PVP_MATCH_FIGHT && left == 0) || (mState == PVP_MATCH_FIGHT_LATE && left < mArena->mMinTeamMembers))
    {
        // Leaves the fighting states, so further departures cannot decide the match again.
        StartResult(now);
        SetWinnerTeam(1 - team, ePvPWinKind::Forfeit);
    }
}

// Ends the match for one player without the notice to his team and the forfeit test that OutMember
// makes.
void cBaseDeathMatch::EndDMReq(std::uint32_t playerId, std::uint32_t team)
{
    if (team >= PVP_TEAMS)
    {
        cServerLog::WriteLog("cBaseDeathMatch::EndDMReq teamType >= ePVPDM_TEAMTYPE_MAX");
        return;
    }
    if (cPlayer* player = InWorld(playerId))
        cDeathMatchPlayer(*player).End();
    mTeams[team].members.erase(playerId);
    LeaveTeamParty(playerId, team);
}

// Votes are kept with the target's entry. The voter gets his acknowledgement and the target learns
// who voted before the count is tested, so the deciding vote is reported like the others.
std::uint32_t cBaseDeathMatch::KickVote(cPlayer& voter, cPlayer& target)
{
    using R = ePvPKickResult;
    const std::uint32_t team = TeamOf(target);
    if (TeamOf(voter) != team)
        return static_cast<std::uint32_t>(R::OtherTeam);
    PvPMember* member = FindMember(target.GetObjectId(), team);
    // Two players without a team pass the comparison above as equal, but neither is listed, so
    // they are refused here.
    if (member == nullptr || FindMember(voter.GetObjectId(), team) == nullptr || mState >= PVP_MATCH_RESULT)
        return static_cast<std::uint32_t>(R::Refused);
    // The set refuses an id it already holds, which makes a voter count once.
    if (!member->kickVoters.insert(voter.GetObjectId()).second)
        return static_cast<std::uint32_t>(R::Repeated);
    const MsgResult taken{{NM_PVP, NM_PVP_KICK_VOTE}, static_cast<std::uint32_t>(R::Done)};
    SendToPlayer(voter, &taken, sizeof(taken));
    MsgPvPName voted{{NM_PVP, NM_PVP_KICK_VOTED}, {}};
    CopyName(voted.name, voter);
    SendToPlayer(target, &voted, sizeof(voted));
    if (member->kickVoters.size() >= PVP_KICK_VOTES)
    {
        cDeathMatchPlayer(target).ClearDebuffs();
        cDeathMatchPlayer(target).End();
        // This also destroys the entry that member points to, so nothing may read it afterwards.
        // The target is then told on his own, since the team notice no longer reaches him.
        mTeams[team].members.erase(target.GetObjectId());
        LeaveTeamParty(target.GetObjectId(), team);
        const MsgHead kicked{NM_PVP, NM_PVP_KICKED};
        SendToPlayer(target, &kicked, sizeof(kicked));
        MsgPvPName notice{{NM_PVP, NM_PVP_KICKED_NOTICE}, {}};
        CopyName(notice.name, target);
        TeamSend(team, &notice, sizeof(notice));
    }
    return static_cast<std::uint32_t>(R::Done);
}

// Passes a message to the players around the speaker. Between two players who both have a team,
// the hearer must be alive and on the same side; if either has none, the message goes through.
void cBaseDeathMatch::SendAroundTeam(cPlayer& speaker, const void* body, std::size_t length)
{
    const cGridManager* grid = GRIDMANAGER;
    if (grid == nullptr)
        return;
    grid->GetAroundPlayerList(&speaker, mAround, true);
    const std::uint32_t team = TeamOf(speaker);
    for (std::uint32_t id : mAround)
    {
        cPlayer* hearer = InWorld(id);
        if (hearer == nullptr)
            continue;
        const std::uint32_t hearerTeam = TeamOf(*hearer);
        if (team != PVP_NOBODY && hearerTeam != PVP_NOBODY && (hearer->GetStateDie() || hearerTeam != team))
            continue;
        SendToPlayer(*hearer, body, length);
    }
}

// Decides at the end of the waiting time. Both teams need the arena's minimum: with a minimum of
// 3, teams of 5 and 2 are cancelled.
void cBaseDeathMatch::Ready(std::uint64_t now)
{
    if (mArena != nullptr && mTeams[0].members.size() >= mArena->mMinTeamMembers &&
        mTeams[1].members.size() >= mArena->mMinTeamMembers)
    {
        const MsgHead ready{NM_PVP, NM_PVP_READY};
        AllSend(&ready, sizeof(ready));
        mPhaseDeadline = now + READY_COUNTDOWN_MS;
        mState = PVP_MATCH_READY;
        return;
    }
    if (mArena == nullptr)
        cServerLog::WriteLog("cBaseDeathMatch::Ready() pDMInfo == 0");
    // The cancelled match will not reach StartFight, which clears the room otherwise.
    ClearWaitingRoom();
    const MsgHead cancelled{NM_PVP, NM_PVP_CANCELLED};
    AllSend(&cancelled, sizeof(cancelled));
    mPhaseDeadline = now + CANCELLED_MS;
    mState = PVP_MATCH_CANCELLED;
}

// Players halted in a talk with an NPC go back to idle first, because the NPCs are removed right
// after and the talk would have no partner left.
void cBaseDeathMatch::ClearWaitingRoom()
{
    for (const PvPTeam& team : mTeams)
        for (const auto& [id, member] : team.members)
            if (cPlayer* player = InWorld(id); player != nullptr && player->States().GetState() == eOBJECT_STATE_STOP &&
                                               player->States().GetStopState() == eSTOP_NPC_TALK)
                player->States().ChangeState(eOBJECT_STATE_IDLE);
    mNpcs.Remove();
}

void cBaseDeathMatch::StartFight(std::uint64_t now)
{
    ClearWaitingRoom();
    // A 10 minute match gets 300000 ms here and the rest in the late phase; one of 3 minutes gets
    // its full 180000 ms.
    const std::uint64_t first = mArena != nullptr ? std::min<std::uint64_t>(FightMs(), FIRST_PHASE_MAX_MS) : 0;
    if (mArena != nullptr)
        mPhaseDeadline = now + first;
    const MsgPvPValue fight{{NM_PVP, NM_PVP_FIGHT_TIME}, static_cast<std::uint32_t>(first)};
    AllSend(&fight, sizeof(fight));
    // From now on the real start, from which SendRemainTime counts the time passed.
    mFightStart = now;
    for (std::uint32_t door : mGates.DoorIds())
    {
        const MsgGateId open{{NM_OBSTRUCTION, NM_OBSTRUCTION_OPEN}, door};
        AllSend(&open, sizeof(open));
    }
    // Must follow the loop, which still reads the door ids.
    mGates.ClearDoors();
    mState = PVP_MATCH_FIGHT;
    RaiseTotems();
    if (cStageScript* stages = STAGESCRIPT)
        for (const MapChangePosRecord* portal : stages->GetPortalList(mMode))
            if (mGates.AddTeleport(portal->mId))
            {
                // Announced only for portals that AddTeleport accepted.
                const MsgGateId opened{{NM_TELEPORTPORTAL, NM_TELEPORTPORTAL_OPENED}, portal->mId};
                AllSend(&opened, sizeof(opened));
            }
}

// A missing start position costs that team its totems and a failed totem just itself; the fight
// goes on regardless.
void cBaseDeathMatch::RaiseTotems()
{
    cObjectManager* objects = OBJECTMANAGER;
    cGridManager* grid = GRIDMANAGER;
    const cStageScript* stages = STAGESCRIPT;
    if (objects == nullptr || grid == nullptr || stages == nullptr)
        return;
    for (std::uint32_t team = 0; team < PVP_TEAMS; ++team)
    {
        const MapChangePosRecord* start = stages->FindMapChangePos(cPvPScript::TeamStartPos(mMode, team));
        if (start == nullptr)
        {
            cServerLog::WriteLog("cBaseDeathMatch::StartFight pPosInfo == NULL[%d]", team);
            continue;
        }
        for (const TeamTotem& kind : TEAM_TOTEMS)
        {
            cTotem* totem = objects->AddPvPTotem(team, kind.trap, mId, start->mX, start->mY, kind.mode, kind.value);
            if (totem == nullptr)
            {
                cServerLog::WriteLog("cBaseDeathMatch::StartFight AddPvPTotem == NULL[%d,%d]", team, kind.trap);
                continue;
            }
            if (!grid->AddTotem(totem))
            {
                cServerLog::WriteLog("cBaseDeathMatch::StartFight GRIDMANAGER->AddTotem == false[%d]",
                                     totem->GetObjectId());
                // Its id has not been noted in mTotems, so RemoveTotems would not find it later.
                objects->QueueRemoveTotem(totem->GetObjectId());
                continue;
            }
            mTotems.push_back(totem->GetObjectId());
        }
    }
}

// Runs at the match's end and again in the destructor; the emptied list makes the second call do
// nothing.
void cBaseDeathMatch::RemoveTotems()
{
    if (cObjectManager* objects = OBJECTMANAGER)
        for (std::uint32_t id : mTotems)
            objects->QueueRemoveTotem(id);
    mTotems.clear();
}

// One step of the match, to be called repeatedly. True comes when closing finds both teams empty
// and the last things have been taken down.
bool cBaseDeathMatch::Process(std::uint64_t now)
{
    // An empty match stays open while waiting or counting down, since players may still join; past
    // that it goes straight to closing.
    if (mTeams[0].members.empty() && mTeams[1].members.empty() && mState > PVP_MATCH_READY)
        mState = PVP_MATCH_CLOSING;
    // A requested end is carried out here, on the next step, and not where it was asked for.
    if (mEndRequest)
    {
        mEndRequest = false;
        DecideWinner(now);
    }
    switch (mState)
    {
    case PVP_MATCH_WAITING:
        if (now >= mReadyDeadline)
            Ready(now);
        break;
    case PVP_MATCH_READY:
        if (now >= mPhaseDeadline)
            StartFight(now);
        break;
    case PVP_MATCH_CANCELLED:
    case PVP_MATCH_RESULT:
        if (now >= mPhaseDeadline)
            mState = PVP_MATCH_CLOSING;
        break;
    case PVP_MATCH_FIGHT:
        // Runs before the deadline is tested, so what happens in the last step still counts.
        FightStep(now);
        if (now < mPhaseDeadline)
            break;
        mState = PVP_MATCH_FIGHT_LATE;
        // The late phase gets what the first left over: 300000 ms for a 10 minute match, and 0 for
        // one of 5 minutes or less, which is then decided on the next step.
        mPhaseDeadline = now + (FightMs() > FIRST_PHASE_MAX_MS ? FightMs() - FIRST_PHASE_MAX_MS : 0);
        // The minimum was not enforced until now, so teams that shrank during the first phase are
        // tested once at the change.
        if (mArena != nullptr && (mTeams[0].members.size() < mArena->mMinTeamMembers ||
                                  mTeams[1].members.size() < mArena->mMinTeamMembers))
            DecideWinner(now);
        break;
    case PVP_MATCH_FIGHT_LATE:
        FightStep(now);
        if (now >= mPhaseDeadline)
            DecideWinner(now);
        break;
    case PVP_MATCH_CLOSING:
        // The deadline stands first in the condition, because SendOutOneMember removes somebody as
        // a side effect.
        if (now >= mClosingDeadline && SendOutOneMember(now))
        {
            EndAllMembers();
            return true;
        }
        break;
    default:
        break;
    }
    return false;
}

void cBaseDeathMatch::StartResult(std::uint64_t now)
{
    mState = PVP_MATCH_RESULT;
    mPhaseDeadline = now + RESULT_MS;
}

// The result phase begins before the decision, and the kills settle who wins.
void cBaseDeathMatch::DecideWinner(std::uint64_t now)
{
    StartResult(now);
    DecideByKills();
}

// Returns false, with nothing sent, when both scores are equal and below the target. With a target
// of 50, 30 to 20 wins by the higher score and 30 to 30 is left to the caller; at 50 or more team
// 0 is tested first.
bool cBaseDeathMatch::DecideByScore()
{
    const std::uint32_t target = LevelValue(BLOCK_TARGET);
    const std::uint32_t s0 = mTeams[0].score;
    const std::uint32_t s1 = mTeams[1].score;
    if (s0 >= target || s1 >= target)
        SetWinnerTeam(s0 >= target ? 0 : 1, ePvPWinKind::TargetScore);
    else if (s0 != s1)
        SetWinnerTeam(s0 > s1 ? 0 : 1, ePvPWinKind::HigherScore);
    else
        return false;
    return true;
}

// Marked and ordinary kills weigh the same: 4 plus 1 ties with 0 plus 5. A tie goes to the side
// that scored first, and if nobody did, to chance.
void cBaseDeathMatch::DecideByKills()
{
    std::uint64_t sums[PVP_TEAMS] = {};
    for (std::uint32_t team = 0; team < PVP_TEAMS; ++team)
        for (const auto& [id, member] : mTeams[team].members)
            sums[team] += member.markedKills + member.kills;
    if (sums[0] != sums[1])
        SetWinnerTeam(sums[0] > sums[1] ? 0 : 1, ePvPWinKind::MoreKills);
    else if (mFirstScorer < PVP_TEAMS)
        SetWinnerTeam(mFirstScorer, ePvPWinKind::FirstScorer);
    else
        SetWinnerTeam(PVP_NOBODY, ePvPWinKind::Random);
}

void cBaseDeathMatch::SetWinnerTeam(std::uint32_t winner, ePvPWinKind kind)
{
    // Any value that is no team means a draw by lot. Afterwards the winner is 0 or 1, which the
    // subtraction below needs to name the other side.
    if (winner >= PVP_TEAMS)
        winner = static_cast<std::uint32_t>(std::rand()) % 2;
    SendTeamResult(winner, kind, true);
    SendTeamResult(1 - winner, kind, false);
}

// Works in two passes: the first settles the members' scores and packs them behind the head, the
// second rewards each player and sends him that list with his own figures in the head.
void cBaseDeathMatch::SendTeamResult(std::uint32_t team, ePvPWinKind kind, bool won)
{
    if (mArena == nullptr)
    {
        cServerLog::WriteLog("cBaseDeathMatch::SendTeamResult() pDMInfo == 0");
        return;
    }
    PvPTeam& side = mTeams[team];
    MsgPvPResultHead head{{NM_PVP, static_cast<std::uint8_t>(won ? NM_PVP_WON : NM_PVP_LOST)},
                          static_cast<std::uint8_t>(kind), 0, 0, 0, 0,
                          static_cast<std::uint32_t>(side.members.size())};
    std::vector<std::uint8_t> body(sizeof(head) + side.members.size() * 2 * sizeof(std::uint32_t));
    std::size_t at = sizeof(head);
    for (auto& [id, member] : side.members)
    {
        // Someone out of the world, or without a reward row, keeps the score he had and stays in
        // the list, so the size reserved above holds.
        if (const cPlayer* player = InWorld(id))
            if (const PvPCharacterRecord* reward = Reward(*mArena, OwnLevel(*player)))
                member.score = reward->mValues[KILL_SCORE] * member.kills +
                               reward->mValues[MARKED_KILL_SCORE] * member.markedKills;
        const std::uint32_t entry[2] = {id, member.score};
        std::memcpy(body.data() + at, entry, sizeof(entry));
        at += sizeof(entry);
    }
    const LevelScript* levels = LEVELSCRIPT;
    for (const auto& [id, member] : side.members)
    {
        cPlayer* player = InWorld(id);
        if (player == nullptr)
            continue;
        // Comes before the reward is tested, so it also reaches players whose level has no reward
        // row.
        player->Death().PvPResurrection(false);
        const PvPCharacterRecord* reward = Reward(*mArena, OwnLevel(*player));
        const LevelRecord* expRow = levels != nullptr ? levels->GetExp(OwnLevel(*player)) : nullptr;
        const LevelRecord* sxpRow = levels != nullptr ? levels->GetSxp(player->Character().GetProgress().sxpLevel) : nullptr;
        if (reward == nullptr)
            continue;
        // A level past its table's end gains none of that experience.
        head.exp = expRow != nullptr ? Percent(expRow->mExp, reward->mReals[won ? EXP_WIN : EXP_LOSE]) : 0;
        head.sxp = sxpRow != nullptr ? Percent(sxpRow->mExp, reward->mReals[won ? SXP_WIN : SXP_LOSE]) : 0;
        head.money = reward->mValue3;
        // Losers get their base only if the team scored above the threshold. With a base of 10 and
        // a threshold of 5, a score of 8 gives 10 + 8 = 18, while a score of 5 gives just 5.
        const std::uint32_t base = won                                              ? reward->mValues[FORCE_WIN]
                                   : side.score > LevelValue(LOSER_THRESHOLD) ? reward->mValues[FORCE_LOSE]
                                                                                    : 0;
        head.forcePoints = base + side.score;
        cDeathMatchPlayer(*player).Reward(head.exp, head.sxp, head.money, head.forcePoints,
                                          won ? WINNER_INFLUENCE : LOSER_INFLUENCE);
        // Overwrites the head alone; the score list behind it serves the next player unchanged.
        std::memcpy(body.data(), &head, sizeof(head));
        SendToPlayer(*player, body.data(), body.size());
        cQuestDuties(*player).UpdateDutyPVP(mMode, won);
    }
}

void cBaseDeathMatch::SendOut(std::uint32_t playerId) const
{
    if (cPlayer* player = InWorld(playerId))
    {
        cDeathMatchPlayer(*player).ClearDebuffs();
        cDeathMatchPlayer(*player).End();
    }
}

// Sends out one member a call, team 0 first, and returns false even for the last one. With three
// members the first three calls, a second apart, empty the teams and the fourth returns true.
bool cBaseDeathMatch::SendOutOneMember(std::uint64_t now)
{
    for (std::uint32_t side = 0; side < PVP_TEAMS; ++side)
    {
        PvPTeam& team = mTeams[side];
        if (team.members.empty())
            continue;
        // Copied before the erase, which destroys the entry it comes from.
        const std::uint32_t id = team.members.begin()->first;
        team.members.erase(team.members.begin());
        SendOut(id);
        LeaveTeamParty(id, side);
        mClosingDeadline = now + CLOSING_STEP_MS;
        return false;
    }
    return true;
}

// When Process calls this the teams are already empty, so what remains is dissolving the parties
// and removing the totems; members still listed would be sent out first.
void cBaseDeathMatch::EndAllMembers()
{
    for (PvPTeam& team : mTeams)
    {
        for (const auto& [id, member] : team.members)
            SendOut(id);
        team.members.clear();
        if (cPartyManager* parties = PARTYMANAGER; parties != nullptr && team.party != 0)
            parties->DissolvePvpParty(team.party);
        // Zero stands for no party, so a second call will not dissolve it again.
        team.party = 0;
    }
    RemoveTotems();
}
