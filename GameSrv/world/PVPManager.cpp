/*
 * Runs the recurring PvP event of one instance channel and the matches played in it. Init loads
 * the script, picks the channel's arena and the first event time; until an arena is set, Process
 * does nothing. At the event time Process starts the event, and StepEvent takes it through
 * countdown, registration and the request for registered players, whose answer TeamDivision turns
 * into teams. JoinDeathMatch then places arriving players in matches by level block. Deadlines are
 * measured on mClock, a sum of frame times, while event times are compared with the calendar time
 * from Now, and one rate speeds up both.
 */
#include "GameSrv/world/PVPManager.h"

#include <cstring>
#include <vector>

#include "GameSrv/data/PvPScript.h"
#include "GameSrv/data/StageScript.h"
#include "GameSrv/db/PvPRecords.h"
#include "GameSrv/protocol/PvPProtocol.h"
#include "GameSrv/services/LinkSends.h"
#include "GameSrv/services/ServerLog.h"
#include "common/GameThreadCheck.h"
#include "GameSrv/world/BaseObject.h"
#include "GameSrv/world/ObjectManager.h"
#include "GameSrv/world/PlayerPort.h"
#include "GameSrv/world/WorldSend.h"
#include "common/net/ServerMessages.h"

namespace
{
// Five minutes, which has to agree with the 5 that StepEvent announces and counts down from.
constexpr std::uint32_t kCountdownMs = 300'000;
constexpr std::uint32_t kRegistrationMs = 60'000;
constexpr std::uint32_t kNoticeMs = 60'000;
// The clear at the start drops the channel's registrations of every level.
constexpr std::int8_t kAllLevels = 127;
// The registration mark of a player who is not registered. A registered player carries the bracket
// index, which is 0.
constexpr std::uint32_t kNoBracket = 0xFFFFFFFF;
} // namespace

cPVPManager::cPVPManager() = default;

// Destroying the unique_ptr to the script needs the complete cPvPScript type, which is included
// here.
cPVPManager::~cPVPManager() = default;

// Returns false with the reason kept in mLoadError. Outlets, calendar and clock rate should be set
// beforehand, since the first event time is computed from Now and the clearing request is posted
// from here. The stage script must be loaded too, or the team starts are refused.
bool cPVPManager::Init(std::uint32_t serverType, std::uint32_t instanceChannel)
{
    mLoadError.clear();
    mBracket = {};
    mState = 0;
    mScript = std::make_unique<cPvPScript>();
    if (!mScript->Load(static_cast<std::uint8_t>(serverType), static_cast<std::uint16_t>(instanceChannel)))
        return Refuse(mScript->GetLoadError());
    // Other server types need just the loaded script; the arena, event time and level blocks are
    // left unset.
    if (serverType != cPvPScript::kPvPServer)
        return true;
    const std::string channel = std::to_string(instanceChannel);
    mArena = mScript->GetPvPMap(instanceChannel);
    if (mArena == nullptr)
        return Refuse("pvp_map has no arena of channel " + channel);
    if (mScript->GetTimes().empty())
        return Refuse("pvp_time has no start time of channel " + channel);
    mNextEvent = PvPFirstEvent(mScript->GetTimes(), Now());
    const cStageScript* stages = STAGESCRIPT;
    // Both teams' starts are checked at load, so a missing position stops the server's setup
    // instead of surfacing when a player joins.
    for (std::uint32_t team = 0; team < 2; ++team)
    {
        const std::uint32_t start = cPvPScript::TeamStartPos(instanceChannel, team);
        if (stages == nullptr || stages->FindMapChangePos(start) == nullptr)
            return Refuse("MapChangePos has no team start " + std::to_string(start) + " of channel " + channel);
    }
    if (!MapLevelBlocks())
        return false;
    mChannel = static_cast<std::uint16_t>(instanceChannel);
    // One match list per level block, in the order of the arena's brackets, so a value from
    // mLevelBlock indexes both.
    mBlockMatches.assign(mArena->mBrackets.size(), {});
    if (cSQLPort* posts = mOutlets.Posts())
        posts->Post<SQL_GAME_PROCESS_PVP_USER_CLEAR>({static_cast<std::int16_t>(mChannel), 0, kAllLevels, -1});
    return true;
}

// Builds the table from level to block index, where -1 marks a level without a block. Blocks 10 to
// 19 and 20 to 29 map level 19 to 0 and level 20 to 1. Were the first block 10 to 20, level 20
// would be claimed twice and the load refused, since a level must lead to one block.
bool cPVPManager::MapLevelBlocks()
{
    mLevelBlock.fill(-1);
    mBlocks.assign(mArena->mBrackets.size(), {});
    for (std::size_t b = 0; b < mArena->mBrackets.size(); ++b)
    {
        const PvPBracketRecord& block = *mArena->mBrackets[b];
        for (unsigned level = block.mLowestLevel; level <= block.mHighestLevel; ++level)
        {
            if (mLevelBlock[level] != -1)
                return Refuse("level " + std::to_string(level) + " lies in two level blocks of pvp_map " +
                              std::to_string(mArena->mMapNumber));
            mLevelBlock[level] = static_cast<std::int16_t>(b);
        }
    }
    return true;
}

// Returns false so that a failing check can store its reason and leave in one statement.
bool cPVPManager::Refuse(std::string reason)
{
    mLoadError = std::move(reason);
    return false;
}

void cPVPManager::Release()
{
    // Phase 0 means that no countdown has been announced, so there is nothing to call off.
    if (mBracket.phase != 0)
    {
        if (cLinkSends* links = mOutlets.Links())
            links->SendPVPStatus(PVP_STATUS_SHUT_DOWN, mChannel, 0);
    }
    mMatches.clear();
    mBlockMatches.clear();
    mBlocks.clear();
    mSpectators.clear();
    // The arena was obtained from the script, so the pointer is dropped before the script is
    // destroyed. Process also relies on this null to stop before it reads mScript.
    mArena = nullptr;
    mScript.reset();
}

// An empty calendar function makes RealNow use the system time.
void cPVPManager::UseOutlets(cLinkSends* links, cSQLPort* posts, std::function<std::time_t()> calendar)
{
    mOutlets.Use(links, posts);
    mCalendar = std::move(calendar);
}



void cPVPManager::UseClockRate(std::uint32_t rate)
{
    // A rate of 0 would freeze the clock, so it counts as 1. The moment of the call becomes the
    // anchor from which Now runs faster.
    mRate = rate != 0 ? rate : 1;
    mRateFrom = RealNow();
    if (mRate != 1)
        cServerLog::WriteLog("cPVPManager: the PvP clock runs %u times faster (PVP_CLOCK_RATE)", mRate);
}

std::time_t cPVPManager::RealNow() const
{
    return mCalendar ? mCalendar() : std::time(nullptr);
}

std::time_t cPVPManager::Now() const
{
    const std::time_t real = RealNow();
    // Only the time since the anchor is stretched, so the clock does not jump when the rate is
    // set. At rate 60, ten real seconds after the anchor read as 600 seconds after it.
    return mRate == 1 ? real : mRateFrom + (real - mRateFrom) * static_cast<std::time_t>(mRate);
}

void cPVPManager::Process(std::uint32_t realFrameTime, std::uint32_t)
{
    AssertGameThread();
    if (mArena == nullptr)
        return;
    // Frame time is scaled by the same rate as Now, which keeps phase deadlines in step with event
    // times: at rate 10, a 50 ms frame advances mClock by 500.
    const std::uint32_t frameTime = realFrameTime * mRate;
    mClock += frameTime;
    const PvPTimes& times = mScript->GetTimes();
    if (mState == 0 && PvPSecondsUntil(mNextEvent, Now()) <= 0)
    {
        // From here on mNextEvent is the time at which the running event ends, as tested at the
        // bottom of this method.
        mNextEvent = PvPFollowingEvent(times, mNextEvent, Now());
        mMatchCounter = 0;
        mState = 1;
        mBracket.phase = 0;
        // The deadline is already reached, so StepEvent sends the first notice and starts the
        // countdown within this same frame.
        mBracket.phaseDeadline = mClock;
    }
    // Matches are stepped before the event, and one whose Process returns true is destroyed. Its
    // id stays in mBlockMatches, which is why JoinDeathMatch looks each id up again.
    for (auto match = mMatches.begin(); match != mMatches.end();)
        match = match->second->Process(mClock) ? mMatches.erase(match) : std::next(match);
    if (mState != 1)
        return;
    StepEvent(frameTime);
    // EndEvent leaves mNextEvent alone, so a later frame finds that time reached and starts the
    // next event.
    if (PvPSecondsUntil(mNextEvent, Now()) < 1)
        EndEvent();
}

// Moves at most one phase per call: 0 waits for the start, 1 counts down, 2 keeps registration
// open, and 3 has asked for the registered players and stays until EndEvent. Without links the
// notices are skipped but the phases still advance.
void cPVPManager::StepEvent(std::uint32_t elapsed)
{
    cLinkSends* links = mOutlets.Links();
    switch (mBracket.phase)
    {
    case 0:
        if (mClock < mBracket.phaseDeadline)
            break;
        if (links != nullptr)
            links->SendPVPNotice(5, static_cast<std::uint8_t>(mChannel), 0);
        mBracket.phase = 1;
        mBracket.phaseDeadline = mClock + kCountdownMs;
        mBracket.noticeAccum = 0;
        mBracket.minutesLeft = 5;
        break;
    case 1:
        if (mClock < mBracket.phaseDeadline)
        {
            mBracket.noticeAccum += elapsed;
            // The surplus is carried over so that notices do not drift. With 50 ms frames the sum
            // reaches 60,050, minute 4 is announced and 50 remains. The count stops at 1, since
            // the end of the countdown is told by the registration status instead.
            if (mBracket.noticeAccum > kNoticeMs && mBracket.minutesLeft > 1)
            {
                --mBracket.minutesLeft;
                mBracket.noticeAccum -= kNoticeMs;
                if (links != nullptr)
                    links->SendPVPNotice(mBracket.minutesLeft, static_cast<std::uint8_t>(mChannel), 0);
            }
            break;
        }
        if (links != nullptr)
            links->SendPVPStatus(PVP_STATUS_REGISTRATION_OPEN, mChannel, 0);
        mBracket.phase = 2;
        mBracket.phaseDeadline = mClock + kRegistrationMs;
        break;
    case 2:
        if (mClock < mBracket.phaseDeadline)
            break;
        if (links != nullptr)
            links->SendPVPStatus(PVP_STATUS_REGISTRATION_CLOSED, mChannel, 0);
        // The answer to this request is handled by TeamDivision, which accepts it only in phase 3,
        // the phase set right after.
        if (cSQLPort* posts = mOutlets.Posts())
        {
            sPvPUserSelectRecord select{};
            select.pvpChannel = static_cast<std::int16_t>(mChannel);
            select.minLevel = static_cast<std::int8_t>(mBracket.minLevel);
            select.maxLevel = static_cast<std::int8_t>(mBracket.maxLevel);
            posts->Post<SQL_GAME_PROCESS_PVP_USER_SELECT>(select);
        }
        mBracket.phase = 3;
        mBracket.phaseDeadline = 0;
        break;
    default:
        break;
    }
}

void cPVPManager::EndEvent()
{
    mState = 0;
    mBracket.phase = 0;
    // Members are released from their matches while the match objects still exist; clearing the
    // map then destroys them.
    for (const auto& [id, match] : mMatches)
        match->EndAllMembers();
    mMatches.clear();
    // The inner lists are emptied and the outer vector keeps its size, because JoinDeathMatch
    // indexes it by level block.
    for (std::vector<std::uint16_t>& matches : mBlockMatches)
        matches.clear();
    for (PvPBlockDraw& block : mBlocks)
        block = {};
}

std::uint32_t cPVPManager::GetTeamStartPos(std::uint32_t team) const
{
    return cPvPScript::TeamStartPos(mChannel, team);
}

// Writes the team's start to x and y. On false the reason has been logged, and JoinDeathMatch
// turns it into a refusal.
bool cPVPManager::StartPosition(std::uint32_t team, float& x, float& y) const
{
    const std::uint32_t start = GetTeamStartPos(team);
    const cStageScript* stages = STAGESCRIPT;
    if (start == 0 || stages == nullptr)
    {
        cServerLog::WriteLog("cPVPManager::JoinDeathMatch posIdx == 0");
        return false;
    }
    if (!stages->CalcTargetMapPos(start, &x, &y))
    {
        cServerLog::WriteLog("cPVPManager::JoinDeathMatch if( STAGESCRIPT->CalcTargetMapPos( %d, %.0f, %.0f ) == false",
                             start, static_cast<double>(x), static_cast<double>(y));
        return false;
    }
    return true;
}

// Returns the id of the match joined, PVP_SPECTATOR for a spectator, or 0 when the player is
// refused. Existing matches of the player's level block are tried in order of creation, and a new
// one is made when none takes the player.
std::uint16_t cPVPManager::JoinDeathMatch(cBaseObject& player, float& x, float& y)
{
    cPlayerPort* players = PLAYERPORT;
    if (mArena == nullptr || players == nullptr)
        return 0;
    if (TakeSpectator(player.GetObjectId()))
    {
        // Spectators are given team 2, apart from the playing teams 0 and 1, but enter at the
        // start of team 0.
        players->SetPvPTeam(player, 2);
        return StartPosition(0, x, y) ? PVP_SPECTATOR : 0;
    }
    const std::int16_t block = mLevelBlock[player.GetLevel()];
    if (block < 0)
    {
        cServerLog::WriteLog("cPVPManager::JoinDeathMatch pInfo is null(%d)", player.GetLevel());
        return 0;
    }
    std::vector<std::uint16_t>& matches = mBlockMatches[static_cast<std::size_t>(block)];
    for (std::uint16_t id : matches)
    {
        const auto found = mMatches.find(id);
        // JoinTeam returns 0 on success. The player's team is read after it, because the start
        // position depends on the team.
        if (found != mMatches.end() && found->second->JoinTeam(player, mClock) == 0)
            return StartPosition(players->PvPTeam(player), x, y) ? id : 0;
    }
    // The counter covers every match created during the event, ended ones included, so ids run
    // from 1 to 255 and are not reused before the next event resets it.
    if (mMatchCounter == 0xFF)
    {
        cServerLog::WriteLog("cPVPManager::JoinDeathMatch (mDMMaxCnt > %d)", mMatchCounter);
        return 0;
    }
    // Adding 1 keeps 0 free to mean refusal.
    const auto id = static_cast<std::uint16_t>(mMatchCounter + 1);
    std::unique_ptr<cPvPMatch> match =
        mMatchFactory ? mMatchFactory(mChannel, id, *mArena->mBrackets[static_cast<std::size_t>(block)], mClock)
                      : nullptr;
    if (!match)
    {
        cServerLog::WriteLog("cPVPManager::JoinDeathMatch mPvPType error(%d)", mChannel);
        return 0;
    }
    // Counted before the join, so an id whose first player is refused is used up. The match itself
    // is stored only after a successful join and is otherwise destroyed on return.
    ++mMatchCounter;
    if (match->JoinTeam(player, mClock) != 0)
    {
        cServerLog::WriteLog("cPVPManager::JoinDeathMatch pDMObject->JoinTeam DMIdx(%d,%d)", id, player.GetObjectId());
        return 0;
    }
    mMatches.emplace(id, std::move(match));
    matches.push_back(id);
    return StartPosition(players->PvPTeam(player), x, y) ? id : 0;
}

// The manager keeps ownership; the pointer is good until the match is erased by Process, EndEvent
// or Release. Null means that no such match is running.
cPvPMatch* cPVPManager::GetPvPObject(std::uint32_t matchId) const
{
    const auto found = mMatches.find(static_cast<std::uint16_t>(matchId));
    return found != mMatches.end() ? found->second.get() : nullptr;
}

std::vector<std::uint32_t> cPVPManager::RoomNumbers() const
{
    std::vector<std::uint32_t> ids;
    for (const auto& [matchId, match] : mMatches)
        ids.push_back(matchId);
    return ids;
}

// Teams are read from the players at the time of the kill. A kill for a match that no longer
// exists is ignored.
void cPVPManager::MatchKill(std::uint32_t matchId, const cBaseObject& killer, const cBaseObject& victim)
{
    cPvPMatch* match = GetPvPObject(matchId);
    const cPlayerPort* players = PLAYERPORT;
    if (match != nullptr && players != nullptr)
        match->AddKillScore(killer.GetObjectId(), players->PvPTeam(killer), victim.GetObjectId(),
                            players->PvPTeam(victim), mClock);
}

// The monster does not say which match it belongs to, so the matches are asked in turn until one
// returns true. StoneDestroyed and ChangeGatheringState search in the same way.
void cPVPManager::StoneHurt(const cBaseObject& monster, std::uint32_t hp) const
{
    for (const auto& [id, match] : mMatches)
        if (match->StoneHurt(monster.GetObjectId(), hp))
            return;
}

void cPVPManager::StoneDestroyed(const cBaseObject& monster, std::uint32_t killerId)
{
    for (const auto& [id, match] : mMatches)
        if (match->StoneDestroyed(monster.GetObjectId(), killerId, mClock))
            return;
}

bool cPVPManager::CanGather(const cBaseObject& point, const cBaseObject& player) const
{
    // An empty optional passes the question to the next match, while a contained false is a real
    // refusal and ends the search. A point that no match answers for may be gathered.
    for (const auto& [id, match] : mMatches)
        if (const std::optional<bool> may = match->CanGather(point.GetObjectId(), player.GetObjectId()))
            return *may;
    return true;
}

void cPVPManager::ChangeGatheringState(const cBaseObject& point, const cBaseObject& player)
{
    for (const auto& [id, match] : mMatches)
        if (match->ChangeGatheringState(point.GetObjectId(), player.GetObjectId(), mClock))
            return;
}

void cPVPManager::OutMemberById(std::uint32_t matchId, std::uint32_t playerId, std::uint32_t team)
{
    if (cPvPMatch* match = GetPvPObject(matchId))
        match->OutMember(playerId, team, mClock);
}

// There is a single bracket, so the result is index 0 or the no-bracket value, and GetLevelBracket
// accepts just 0.
std::uint32_t cPVPManager::FindLevelBracket(std::uint8_t level) const
{
    return level >= mBracket.minLevel && level <= mBracket.maxLevel ? 0 : 0xFFFFFFFF;
}

const PvPLevelBracket* cPVPManager::GetLevelBracket(std::uint32_t index) const
{
    return index == 0 ? &mBracket : nullptr;
}

// Gives the top level of the block that holds the level: 34 in a block of 30 to 39 gives 39.
// Without an arena or a block the result is 0.
std::uint8_t cPVPManager::GetMaxLevel(std::uint8_t level) const
{
    const std::int16_t block = mArena != nullptr ? mLevelBlock[level] : -1;
    if (block < 0)
    {
        cServerLog::WriteLog("cPVPManager::GetMaxLevel pInfo is null(%d)", level);
        return 0;
    }
    return mArena->mBrackets[static_cast<std::size_t>(block)]->mHighestLevel;
}

void cPVPManager::TeamDivision(const sPvPUserSelectRecord& answer, const PvPUserRow* rows, std::uint32_t count)
{
    // An answer that arrives after EndEvent finds phase 0 and is dropped.
    if (answer.levelBracket != 0 || mBracket.phase != 3 || mArena == nullptr)
        return;
    std::vector<PvPRegistration> registrations;
    registrations.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i)
        registrations.push_back({static_cast<std::uint16_t>(rows[i].channel),
                                 static_cast<std::uint32_t>(rows[i].characterIdx),
                                 static_cast<std::uint8_t>(rows[i].level)});
    // The result is read by registration index below, so the order of the registrations must not
    // change after the draw. A level without a block is passed to the draw as -1.
    const std::vector<std::uint8_t> selected =
        PvPTeamDraw(registrations, mBlocks, mArena->mMinTeamMembers, mArena->mMaxTeamMembers,
                    [this](std::uint8_t level) { return static_cast<int>(mLevelBlock[level]); });
    // The body of the team message: count, bracket, then one entry per registration.
    std::vector<char> body(2 * sizeof(std::uint32_t) + registrations.size() * sizeof(sPvPTeamEntry));
    const std::uint32_t head[2] = {static_cast<std::uint32_t>(registrations.size()), 0};
    std::memcpy(body.data(), head, sizeof(head));
    for (std::size_t i = 0; i < registrations.size(); ++i)
    {
        // Entries are copied bytewise, as their offsets in the buffer need not suit the struct's
        // alignment.
        const sPvPTeamEntry entry{registrations[i].channel, registrations[i].characterIdx, registrations[i].level,
                                  selected[i]};
        std::memcpy(body.data() + sizeof(head) + i * sizeof(entry), &entry, sizeof(entry));
    }
    if (cLinkSends* links = mOutlets.Links())
        links->SendPVPTeam(body.data(), static_cast<std::uint32_t>(body.size()));
}

// The player's mark and the id in mReady are set together. A second registration, or a level
// outside the bracket, is logged and changes neither.
void cPVPManager::AddReadyPlayer(cBaseObject& player)
{
    cPlayerPort* players = PLAYERPORT;
    const std::uint8_t level = player.GetLevel();
    if (players == nullptr || players->PvPRegistration(player) != kNoBracket || level < mBracket.minLevel ||
        level > mBracket.maxLevel)
    {
        cServerLog::WriteLog("cPVPManager::AddReadyPlayer[%d]", player.GetObjectId());
        return;
    }
    players->SetPvPRegistration(player, 0);
    mReady.insert(player.GetObjectId());
}

void cPVPManager::DelReadyPlayer(cBaseObject& player)
{
    cPlayerPort* players = PLAYERPORT;
    const std::uint32_t mark = players != nullptr ? players->PvPRegistration(player) : kNoBracket;
    // Only mark 0 is a registration here, so a player who never registered, or a missing player
    // port, ends in the log line.
    if (mark != 0)
    {
        cServerLog::WriteLog("cPVPManager::DelReadyPlayer[%d]", mark);
        return;
    }
    players->SetPvPRegistration(player, kNoBracket);
    mReady.erase(player.GetObjectId());
}

// Tells the waiting players that the ready list is closed but keeps their marks and the list
// itself; ClearReadyList drops those.
void cPVPManager::NotifyReadyClosed(std::uint32_t bracket) const
{
    const cObjectManager* objects = OBJECTMANAGER;
    const cPlayerPort* players = PLAYERPORT;
    if (bracket != 0 || objects == nullptr || players == nullptr)
        return;
    const MsgHead closed{NM_PVP, NM_PVP_READY_CLOSED};
    for (std::uint32_t id : mReady)
    {
        cBaseObject* player = objects->GetPlayer<cBaseObject>(id);
        if (player != nullptr && players->IsGameIn(*player) && players->PvPRegistration(*player) != kNoBracket)
            SendToConnection(player->GetConnectionKey(), &closed, sizeof(closed));
    }
}

void cPVPManager::ClearReadyList(std::uint32_t bracket)
{
    const cObjectManager* objects = OBJECTMANAGER;
    cPlayerPort* players = PLAYERPORT;
    if (bracket != 0)
        return;
    const MsgResult notChosen{{NM_PVP, NM_PVP_CHARACTER}, PVP_NOT_CHOSEN};
    for (std::uint32_t id : mReady)
    {
        cBaseObject* player = objects != nullptr ? objects->GetPlayer<cBaseObject>(id) : nullptr;
        if (player == nullptr || players == nullptr || players->PvPRegistration(*player) == kNoBracket)
            continue;
        // The mark is reset even for a player who is not in the game; only the message depends on
        // that. DelReadyPlayer would erase from mReady while this loop walks it, so the list is
        // emptied afterwards instead.
        players->SetPvPRegistration(*player, kNoBracket);
        if (players->IsGameIn(*player))
            SendToConnection(player->GetConnectionKey(), &notChosen, sizeof(notChosen));
    }
    mReady.clear();
}
