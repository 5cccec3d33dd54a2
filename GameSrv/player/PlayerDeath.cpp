// A character's death and its revivals: every hit goes through Die; the plain revival in place, at a revival point
// or by a pending skill, the PvP-field revival and the game master's. The loss is the experience table's share
// (ExpDown) unless an experience-loss guard takes it; the last loss is kept for an item to pay back.
#include <ctime>

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/data/StageScript.h"
#include "GameSrv/data/ThemeTimeScript.h"
#include "GameSrv/player/FieldPvPPoints.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/player/PlayerRules.h"
#include "GameSrv/protocol/TutorialProtocol.h"
#include "GameSrv/world/InfluencePort.h"
#include "GameSrv/world/ObjectConditions.h"
#include "GameSrv/world/ObjectManager.h"
#include "GameSrv/world/PVPManager.h"
#include "GameSrv/services/ServerLog.h"
#include "GameSrv/world/influence/SkillInfluences.h"
#include "common/Timer.h"

namespace
{
// HP and MP after a stand-up, a point revival or a PvP-field revival. Skill, tutorial and
// death-match revivals bring their own values.
constexpr std::uint32_t REVIVAL_VITALS = 10;
// 24 hours in milliseconds: 24 * 3,600 * 1,000 = 86,400,000.
constexpr std::uint32_t RECOVERY_MS = 86'400'000;
constexpr std::uint8_t LOG_DEATH = 2;
constexpr std::uint32_t STAND_UP_INFLUENCE = 25000;
constexpr std::uint32_t FIELD_REVIVAL_INFLUENCES[] = {100104, 100107};
constexpr std::uint32_t TUTORIAL_MAP = 501;
// A death match's revival shield.
constexpr std::uint32_t PVP_REVIVAL_INFLUENCE = 100002;

// Without world services the server counts as a field server, so Resurrection and
// PVPMapResurrection then follow their field rules.
std::uint32_t ServerType()
{
    const cWorldServices* game = WorldServices();
    return game != nullptr ? game->GetServerType() : _E_ST_ID_FIELD_;
}

// Null unless the attacker's key is of a player type and the object manager exists. Die therefore
// has to test the result before any step that concerns another player, since a monster's hit comes
// through here too.
cPlayer* PlayerAttacker(const ObjectKey& attacker)
{
    const cObjectManager* objects = OBJECTMANAGER;
    return IsPlayerType(attacker.type) && objects != nullptr ? objects->GetPlayer(attacker.id) : nullptr;
}

// The character is its own target here, and without an influence port the revival simply goes on
// without the influence.
void AddOwnInfluence(cPlayer& player, std::uint32_t influenceIdx)
{
    if (cInfluencePort* skills = INFLUENCEPORT)
        skills->AddInfluence(&player, influenceIdx);
}

// Now plus the recovery time, as the database keeps it.
TIMESTAMP_STRUCT RecoveryDeadline()
{
    // The clock is read as local time, so the deadline compares correctly only with other local
    // timestamps. localtime_r fills the caller's own tm instead of a shared static one.
    const std::time_t now = std::time(nullptr);
    std::tm calendar{};
    localtime_r(&now, &calendar);
    TIMESTAMP_STRUCT from{};
    cTimer::MakeTimestamp(from, calendar);
    TIMESTAMP_STRUCT deadline{};
    return cTimer::AddToTimestamp(deadline, from, RECOVERY_MS);
}
} // namespace

// Applies one hit and returns the HP really taken, which is never more than the character had.
// With 100 HP, a hit of 30 returns 30 and leaves 70, while hits of 100 and of 150 both kill and
// return 100. A character already dead returns 0 with died true, so died alone does not prove that
// this hit was the fatal one; one not in the game returns 0 with died false.
std::uint32_t cPlayerDeath::Die(const ObjectKey& attacker, std::uint32_t damage, bool& died, bool notify)
{
    died = false;
    if (mPlayer.GetStateDie())
    {
        died = true;
        return 0;
    }
    if (!mPlayer.mGameIn)
        return 0;
    cPlayer* hitter = PlayerAttacker(attacker);
    std::uint32_t applied = 0;
    // Strictly greater: damage equal to the remaining HP takes the fatal branch, so the
    // subtraction below can neither reach zero nor wrap the unsigned value.
    if (mPlayer.mExr.hp > damage)
    {
        if (cInfluencePort* skills = INFLUENCEPORT)
            skills->CheckActInfluence(3, &mPlayer, nullptr);
        // A stun gives way to the hit before the damage is counted, and this holds for an
        // invincible character too, because that test comes only after the influence steps.
        if (mPlayer.GetConditionState(CONDITION_STUN) > 0)
            mPlayer.Influences().EndOnHitInfluences();
        mPlayer.Influences().DeleteDieInfluences(2);
        if (hitter != nullptr)
        {
            hitter->Influences().DeleteDieInfluences(3);
            // A character hurting itself is not marked as a field-PvP attack.
            if (hitter != &mPlayer)
                mPlayer.mAttack.MarkFieldPvPAttack(*hitter, PlayerNow());
        }
        if (mInvincible)
            return 0;
        mPlayer.mExr.hp -= damage;
        applied = damage;
    }
    else
    {
        if (mInvincible)
            return 0;
        // The rest of the HP is what the fatal hit took, so it has to be read before the HP is
        // zeroed.
        applied = mPlayer.mExr.hp;
        mPlayer.mExr.hp = 0;
        mPlayer.mExr.mp = 0;
        // A refused state change is only logged: HP and MP stay 0, died is still set and the death
        // is still counted below.
        if (!mPlayer.States().ChangeState(eOBJECT_STATE_DIE))
            cServerLog::WriteLog("Player[%d] Update ChangeState( eOBJECT_STATE_DIE ) == false", mPlayer.GetObjectId());
        died = true;
        mPlayer.Character().WriteCharacterLog(LOG_DEATH, "Die Srv:%d Map:%d MapData:%d, X:%.2f Y:%.2f ", ServerType(), mPlayer.GetMapIndex(),
                          mPlayer.MapChange().GetFriendMapIndex(), static_cast<double>(mPlayer.GetX()), static_cast<double>(mPlayer.GetY()));
        // The field-PvP step gets the raw key because a monster can be the killer as well, while
        // the match kill below needs a real player other than the victim.
        cFieldPvPPoints(mPlayer).DieInFieldPVP(attacker);
        if (cPVPManager* pvp = PVPMANAGER; pvp != nullptr && hitter != nullptr && hitter != &mPlayer)
            pvp->MatchKill(mPlayer.Attack().GetPvPDMIdx(), *hitter, mPlayer);
    }
    if (hitter != nullptr)
        hitter->Influences().DeleteDieInfluences(3);
    if (notify)
        mPlayer.Vitals().SendHP();
    return applied;
}

// The damage entry point of the player object, which hands the hit to Die. The died pointer is
// optional and gets 1 or 0; a send of 0 keeps Die from sending the HP.
std::uint32_t cPlayer::HPDamage(ObjectKey attacker, std::uint32_t damage, std::uint8_t* died, std::uint8_t send,
                                std::uint32_t)
{
    bool killed = false;
    const std::uint32_t applied = Death().Die(attacker, damage, killed, send != 0);
    if (died != nullptr)
        *died = killed ? 1 : 0;
    return applied;
}

// Shared by the revivals that leave death through IDLE. A refusal is logged and not returned, so
// the callers go on to set position and vitals and to send the result either way.
void cPlayerDeath::ReviveToIdle(const char* failure)
{
    mPlayer.States().ClearVehicleEnded();
    if (!mPlayer.States().IsChangeState(eOBJECT_STATE_IDLE, 1) || !mPlayer.States().ChangeState(eOBJECT_STATE_IDLE, 1))
        cServerLog::WriteLog("Player[%d] %s ChangeState( eOBJECT_STATE_IDLE, true ) == false", mPlayer.GetObjectId(),
                               failure);
}

// Keeps HP and MP from exceeding their maxima: a maximum of 8 with a revival value of 10 becomes
// 10. Callers that want full vitals pass the maxima themselves, which leaves the maxima as they
// are.
void cPlayerDeath::SetRevivalVitals(std::uint32_t hp, std::uint32_t mp)
{
    if (mPlayer.mExr.maxHp < hp)
        mPlayer.mExr.maxHp = hp;
    if (mPlayer.mExr.maxMp < mp)
        mPlayer.mExr.maxMp = mp;
    mPlayer.mExr.hp = hp;
    mPlayer.mExr.mp = mp;
}

// Walks the character's own influences and spends one use of the first unfinished guard found. The
// out values are written only when it returns true.
bool cPlayerDeath::UseExpGuard(std::uint32_t& guardIdx, std::uint8_t& usesLeft)
{
    cInfluencePort* skills = INFLUENCEPORT;
    if (skills == nullptr)
        return false;
    for (const std::uint32_t unique : mPlayer.mInfluenceList.Indexes())
    {
        cInfluenceObject* influence = skills->Influences().Map().Find(unique);
        if (influence == nullptr || influence->IsFinished() || influence->GetGuardType() != eINFGUARDTYPE_COUNT)
            continue;
        influence->UseGuardCount();
        guardIdx = influence->GetInfluenceIdx();
        // The index and the remaining uses are read before a used-up guard is deleted, as the
        // reply to the client still needs them. The walk ends right after the deletion, so the
        // changed list is not walked further.
        usesLeft = influence->GetGuardCount();
        if (usesLeft == 0)
            skills->Influences().DeleteInfluence(unique);
        return true;
    }
    return false;
}

std::uint32_t cPlayerDeath::RevivalLoss(float minPercent, float maxPercent, bool guard, bool& guarded,
                                   std::uint32_t& guardIdx, std::uint8_t& usesLeft)
{
    // This test stands before the guard, so a character that has nothing to lose does not spend a
    // guard use.
    if (mPlayer.mCharacter.level < LOSS_LEVEL || mPlayer.mProgress.exp == 0)
        return 0;
    if (guard && UseExpGuard(guardIdx, usesLeft))
    {
        guarded = true;
        return 0;
    }
    return mPlayer.Experience().ExpDown(minPercent, maxPercent);
}

// Replaces the earlier stored loss and starts a new 24-hour deadline. A revival that cost nothing
// stores 0, which also wipes what was stored before.
void cPlayerDeath::StoreLostExp(std::uint32_t lost)
{
    mPlayer.mProgress.storedExp = lost;
    mStoredExpDeadline = RecoveryDeadline();
}

// Reads vitals, experience and position from the character at the time of the call, so the callers
// finish all those changes first. A result other than 0 goes to the character alone.
void cPlayerDeath::SendRevival(std::uint32_t result, std::uint32_t lost, bool guarded, std::uint32_t guardIdx,
                          std::uint8_t usesLeft)
{
    const MsgResurrection body{{NM_PLAYER, NM_PLAYER_RESURRECTION_RESULT},
                               result,
                               mPlayer.mExr.hp,
                               mPlayer.mExr.maxHp,
                               mPlayer.mExr.mp,
                               mPlayer.mExr.maxMp,
                               lost,
                               mPlayer.mProgress.exp,
                               mPlayer.GetX(),
                               mPlayer.GetY()};
    if (guarded)
    {
        // The guard reply carries the same body plus the guard's index and remaining uses; only
        // the protocol number in the copied head has to change.
        MsgResurrectionGuard reply{body, guardIdx, usesLeft};
        reply.body.head.protocol = NM_PLAYER_RESURRECTION_GUARD;
        mPlayer.SendSelf(&reply, sizeof(reply));
    }
    else
        mPlayer.SendSelf(&body, sizeof(body));
    if (result != 0)
        return;
    const MsgResurrectionNotice notice{{NM_PLAYER, NM_PLAYER_RESURRECTION_NOTICE}, 0, mPlayer.GetObjectId(), mPlayer.mExr.hp,
                                       mPlayer.mExr.maxHp, mPlayer.mExr.mp, mPlayer.mExr.maxMp, mPlayer.GetX(), mPlayer.GetY()};
    mPlayer.SendAroundExcept(&notice, sizeof(notice));
}

// Picks the revival by kind and server type, then sends one reply for every outcome. A result of 0
// means revived and 1 means refused. In each branch that revives, the state and vitals are set
// before the loss is taken, so the reply shows the final values.
void cPlayerDeath::Resurrection(std::uint8_t kind)
{
    const std::uint32_t serverType = ServerType();
    std::uint32_t result = 0;
    std::uint32_t lost = 0;
    bool guarded = false;
    std::uint32_t guardIdx = 0;
    std::uint8_t usesLeft = 0;
    // Only a dead character that stands up where it lies gets the stand-up influence.
    const bool stoodUp = kind == REVIVE_STAND && mPlayer.GetStateDie();
    if (!mPlayer.GetStateDie())
    {
        cServerLog::WriteLog("cPlayer::Resurrection GetStateDie_%d_%d,%d,%d_%d,%d_%d,%f,%f == false",
                               mPlayer.GetObjectId(), mPlayer.mExr.state, mPlayer.mExr.stopState, mPlayer.States().GetRequestRejection(), mPlayer.mExr.hp, mPlayer.mExr.mp,
                               mPlayer.GetMapIndex(), static_cast<double>(mPlayer.GetX()), static_cast<double>(mPlayer.GetY()));
        result = 1;
    }
    else if (kind > REVIVE_SKILL)
        result = 1;
    else if (kind == REVIVE_SKILL)
    {
        // SkillResurrection does the whole revival itself when an offer is pending. Any answer
        // other than 1 means there was none, and nothing has changed.
        if (SkillResurrection() != 1)
            result = 1;
        else if (serverType == _E_ST_ID_THEME_)
            lost = mPlayer.Experience().ExpDown(0.1f, 0.3f);
        else
            lost = RevivalLoss(1.0f, 3.0f, true, guarded, guardIdx, usesLeft);
    }
    else if (kind == REVIVE_STAND && mPlayer.mCharacter.level >= LOSS_LEVEL && serverType == _E_ST_ID_THEME_)
    {
        // A theme room takes no stand-up: the character is told so and stays dead.
        cServerLog::WriteLog("cPlayer::Resurrection eRESURRECTIONTYPE_STAND _E_ST_ID_THEME_[%d,%d,%d,]",
                             mPlayer.GetObjectId(), mPlayer.mExr.state, mPlayer.mExr.stopState);
        result = 1;
    }
    else
    {
        // Reached by a point revival on any server type and by a stand-up that was not refused
        // above. A stand-up below LOSS_LEVEL comes here even in a theme room and costs nothing.
        ReviveToIdle("Resurrection");
        SetRevivalVitals(REVIVAL_VITALS, REVIVAL_VITALS);
        if (kind == REVIVE_STAND && mPlayer.mCharacter.level >= LOSS_LEVEL)
            lost = RevivalLoss(3.0f, 5.0f, true, guarded, guardIdx, usesLeft);
        else if (kind == REVIVE_POINT)
        {
            if (serverType == _E_ST_ID_FIELD_)
            {
                if (const cStageScript* stages = STAGESCRIPT)
                {
                    const StagePoint point = stages->GetNearestStartPos(mPlayer.GetMapIndex(), mPlayer.GetX(), mPlayer.GetY());
                    // A point of (0, 0) is taken as no start position found, and the character
                    // then revives where it lies. One coordinate of 0 is still a valid point.
                    if (point.x != 0.0f || point.y != 0.0f)
                        mPlayer.SetPosition(point.x, point.y);
                }
                lost = RevivalLoss(1.0f, 3.0f, true, guarded, guardIdx, usesLeft);
            }
            else if (serverType == _E_ST_ID_TUTORIAL_)
                cServerLog::WriteLog("cPlayer::Resurrection NETWORK2->GetServerType() == _E_ST_ID_TUTORIAL_");
            else if (float x = 0.0f, y = 0.0f; serverType == _E_ST_ID_THEME_ && RoomRevivalPoint(x, y))
            {
                mPlayer.SetPosition(x, y);
                // ExpDown is called directly to leave the guard out, so the level and experience
                // tests of RevivalLoss are repeated here.
                if (mPlayer.mCharacter.level >= LOSS_LEVEL && mPlayer.mProgress.exp > 0)
                    lost = mPlayer.Experience().ExpDown(0.1f, 0.3f);
            }
            else
                cServerLog::WriteLog("cPlayer::Resurrection NETWORK2->GetServerType() == _E_ST_ID_PVP_[%d]",
                                       mPlayer.MapChange().GetFriendMapIndex());
            mPlayer.mMovement.ResetMovement();
        }
    }
    // The destination becomes the present position, so no target from before the death or the move
    // remains.
    mPlayer.mMovement.SetDestination(mPlayer.GetX(), mPlayer.GetY());
    SendRevival(result, lost, guarded, guardIdx, usesLeft);
    if (result == 0)
        StoreLostExp(lost);
    if (stoodUp && mPlayer.mCharacter.level >= LOSS_LEVEL)
        AddOwnInfluence(mPlayer, STAND_UP_INFLUENCE);
}

// The entry point is found before anything changes, so both refusals leave the character dead as
// it was. No loss is stored, so an earlier stored loss stays available.
std::uint32_t cPlayerDeath::TutorialResurrection()
{
    if (!mPlayer.GetStateDie())
    {
        cServerLog::WriteLog("cPlayer::TutorialResurrection GetStateDie_%d_%d,%d,%d_%d,%d_%d,%f,%f == false",
                             mPlayer.GetObjectId(), mPlayer.mExr.state, mPlayer.mExr.stopState,
                             mPlayer.States().GetRequestRejection(), mPlayer.mExr.hp, mPlayer.mExr.mp,
                             mPlayer.GetMapIndex(), static_cast<double>(mPlayer.GetX()),
                             static_cast<double>(mPlayer.GetY()));
        return 1;
    }
    float x = 0.0f;
    float y = 0.0f;
    if (!RoomRevivalPoint(x, y))
    {
        cServerLog::WriteLog("cPlayer::TutorialResurrection() CalcTargetMapPos(%d,%d,%d)", mPlayer.GetObjectId(),
                             mPlayer.GetMapIndex(), ThemeEntryPos(TUTORIAL_MAP));
        return 1;
    }
    ReviveToIdle("TutorialResurrection");
    mPlayer.SetPosition(x, y);
    mPlayer.mMovement.ResetMovement();
    mPlayer.mMovement.SetDestination(x, y);
    SetRevivalVitals(mPlayer.mExr.maxHp, mPlayer.mExr.maxMp);
    const MsgTutorialRevival revived{{NM_TUTORIAL, NM_TUTORIAL_REVIVAL},
                                     0,
                                     mPlayer.mExr.hp,
                                     mPlayer.mExr.maxHp,
                                     mPlayer.mExr.mp,
                                     mPlayer.mExr.maxMp,
                                     x,
                                     y};
    mPlayer.SendSelf(&revived, sizeof(revived));
    const MsgResurrectionNotice notice{{NM_TUTORIAL, NM_TUTORIAL_REVIVAL_NOTICE}, 0, mPlayer.GetObjectId(),
                                       mPlayer.mExr.hp, mPlayer.mExr.maxHp, mPlayer.mExr.mp, mPlayer.mExr.maxMp, x, y};
    mPlayer.SendAroundExcept(&notice, sizeof(notice));
    return 0;
}

// The point comes from the entry of this server's instance channel, not from the character's map
// or position. Callers may use x and y only when this returns true.
bool cPlayerDeath::RoomRevivalPoint(float& x, float& y) const
{
    const cWorldServices* game = WorldServices();
    const cStageScript* stages = STAGESCRIPT;
    return game != nullptr && stages != nullptr &&
           stages->CalcTargetMapPos(ThemeEntryPos(game->GetInstanceChannel()), &x, &y);
}

// Does not test for death itself; Resurrection does so before calling.
std::uint8_t cPlayerDeath::SkillResurrection()
{
    if (mPlayer.States().GetResurrectionInfluence() != 1)
        return mPlayer.States().GetResurrectionInfluence();
    // The offer's HP and MP are read before ClearResurrectionInfluence drops it, and the clearing
    // makes one offer good for one revival.
    SetRevivalVitals(mPlayer.States().GetResurrectionInfluenceHP(), mPlayer.States().GetResurrectionInfluenceValue());
    ReviveToIdle("SkillResurrection");
    mPlayer.States().ClearResurrectionInfluence();
    return 1;
}

// Needs a dead character, a field server and a field-PvP map; when one is lacking, it is logged
// and nothing is sent. Experience is lost only when the recorded killer is a monster. After a
// player's kill the loss is 0 and the earlier stored loss is left alone.
void cPlayerDeath::PVPMapResurrection()
{
    if (!mPlayer.GetStateDie() || ServerType() != _E_ST_ID_FIELD_ || !mPlayer.Attack().IsFieldPVPMap())
    {
        cServerLog::WriteLog("cPlayer::PVPMapResurrection GetStateDie_%d_%d,%d,%d_%d,%d_%d,%f,%f == false",
                               mPlayer.GetObjectId(), mPlayer.mExr.state, mPlayer.mExr.stopState, mPlayer.States().GetRequestRejection(), mPlayer.mExr.hp, mPlayer.mExr.mp,
                               mPlayer.GetMapIndex(), static_cast<double>(mPlayer.GetX()), static_cast<double>(mPlayer.GetY()));
        return;
    }
    ReviveToIdle("PVPMapResurrection");
    SetRevivalVitals(REVIVAL_VITALS, REVIVAL_VITALS);
    std::uint32_t lost = 0;
    bool guarded = false;
    std::uint32_t guardIdx = 0;
    std::uint8_t usesLeft = 0;
    if (mFieldPvPKiller.type == eOBJECTTYPE_MONSTER)
    {
        lost = RevivalLoss(1.0f, 3.0f, true, guarded, guardIdx, usesLeft);
        StoreLostExp(lost);
    }
    else if (!IsPlayerType(mFieldPvPKiller.type))
        cServerLog::WriteLog("Player[%d] PVPMapResurrection mPVPAttacker(%d,%d) == false", mPlayer.GetObjectId(),
                               mFieldPvPKiller.type, mFieldPvPKiller.id);
    mPlayer.mMovement.ResetMovement();
    if (const cStageScript* stages = STAGESCRIPT)
    {
        // The nearest start is measured from where the character died, so the lookup has to come
        // before the move.
        const StagePoint point = stages->GetNearestStartPos(mPlayer.GetMapIndex(), mPlayer.GetX(), mPlayer.GetY());
        if (point.x != 0.0f || point.y != 0.0f)
            mPlayer.SetPosition(point.x, point.y);
    }
    mPlayer.mMovement.SetDestination(mPlayer.GetX(), mPlayer.GetY());
    // The killer counts for one revival only; left in place, it could decide the loss of a later
    // death.
    mFieldPvPKiller = ObjectKey{};
    SendRevival(0, lost, guarded, guardIdx, usesLeft);
    for (const std::uint32_t influence : FIELD_REVIVAL_INFLUENCES)
        AddOwnInfluence(mPlayer, influence);
}

void cPlayerDeath::RestoreVitals()
{
    SetRevivalVitals(mPlayer.mExr.maxHp, mPlayer.mExr.maxMp);
}

// A call with asked false skips the match test, so the server can revive a member whose match
// index is already 0. Without a start position for the team, the character revives where it lies.
// No experience is taken and the stored loss is not touched.
void cPlayerDeath::PvPResurrection(bool asked)
{
    if (!mPlayer.GetStateDie())
        return;
    if (asked && mPlayer.Attack().GetPvPDMIdx() == 0)
    {
        cServerLog::WriteLog("cPlayer::PvPResurrection() hero[%d,%d,%d,%d] mPvPDMIdx == 0", mPlayer.GetObjectId(),
                             mPlayer.mExr.state, mPlayer.mExr.stopState, mPlayer.Attack().GetPvPDMIdx());
        return;
    }
    ReviveToIdle("PvPResurrection");
    const cPVPManager* pvp = PVPMANAGER;
    const cStageScript* stages = STAGESCRIPT;
    if (pvp != nullptr && stages != nullptr)
        if (const MapChangePosRecord* start = stages->FindMapChangePos(pvp->GetTeamStartPos(mPlayer.mExr.pvpTeam)))
            mPlayer.SetPosition(start->mX, start->mY);
    mPlayer.mMovement.SetDestination(mPlayer.GetX(), mPlayer.GetY());
    SetRevivalVitals(mPlayer.mExr.maxHp, mPlayer.mExr.maxMp);
    SendRevival(0, 0, false, 0, 0);
    AddOwnInfluence(mPlayer, PVP_REVIVAL_INFLUENCE);
}

// Works on a living character too, as it has no death test, and sends nothing itself. A pending
// skill offer is dropped so that it cannot be applied after this revival.
void cPlayerDeath::CheatRebirth()
{
    RestoreVitals();
    if (!mPlayer.States().IsChangeState(eOBJECT_STATE_IDLE, 1) || !mPlayer.States().ChangeState(eOBJECT_STATE_IDLE, 1))
        cServerLog::WriteLog("Player[%d] CheatRebirth ChangeState( eOBJECT_STATE_IDLE, true ) == false",
                               mPlayer.GetObjectId());
    mPlayer.States().ClearResurrectionInfluence();
}
