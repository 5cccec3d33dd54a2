// A character's death and its revivals: every hit goes through Die; the plain revival in place, at a revival point
// or by a pending skill, the PvP-field revival and the game master's. The loss is the experience table's share
// (ExpDown) unless an experience-loss guard takes it; the last loss is kept for an item to pay back.
#include <ctime>

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/data/StageScript.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/player/PlayerRules.h"
#include "GameSrv/world/InfluencePort.h"
#include "GameSrv/world/ObjectManager.h"
#include "GameSrv/services/ServerLog.h"
#include "GameSrv/world/influence/SkillInfluences.h"
#include "common/Timer.h"

namespace
{
constexpr std::uint32_t REVIVAL_VITALS = 10;
constexpr std::uint32_t RECOVERY_MS = 86'400'000;
constexpr std::uint8_t LOG_DEATH = 2;
constexpr std::uint32_t STAND_UP_INFLUENCE = 25000;
constexpr std::uint32_t FIELD_REVIVAL_INFLUENCES[] = {100104, 100107};

enum eRevival : std::uint8_t
{
    REVIVE_STAND = 0,
    REVIVE_POINT = 1,
    REVIVE_SKILL = 2,
};

std::uint32_t ServerType()
{
    const cWorldServices* game = WorldServices();
    return game != nullptr ? game->GetServerType() : _E_ST_ID_FIELD_;
}

cPlayer* PlayerAttacker(const ObjectKey& attacker)
{
    const cObjectManager* objects = OBJECTMANAGER;
    return IsPlayerType(attacker.type) && objects != nullptr ? objects->GetPlayer(attacker.id) : nullptr;
}

void AddOwnInfluence(cPlayer& player, std::uint32_t influenceIdx)
{
    if (cInfluencePort* skills = INFLUENCEPORT)
        skills->AddInfluence(&player, influenceIdx);
}

// Now plus the recovery time, as the database keeps it.
TIMESTAMP_STRUCT RecoveryDeadline()
{
    const std::time_t now = std::time(nullptr);
    std::tm calendar{};
    localtime_r(&now, &calendar);
    TIMESTAMP_STRUCT from{};
    cTimer::MakeTimestamp(from, calendar);
    TIMESTAMP_STRUCT deadline{};
    return cTimer::AddToTimestamp(deadline, from, RECOVERY_MS);
}
} // namespace

std::uint32_t cPlayer::Die(const ObjectKey& attacker, std::uint32_t damage, bool& died, bool notify)
{
    died = false;
    if (GetStateDie())
    {
        died = true;
        return 0;
    }
    if (!mGameIn)
        return 0;
    cPlayer* hitter = PlayerAttacker(attacker);
    std::uint32_t applied = 0;
    if (mExr.hp > damage)
    {
        if (ServerType() == _E_ST_ID_PVP_ && mGatheringIdx != 0)
            CancelGathering();
        if (cInfluencePort* skills = INFLUENCEPORT)
            skills->CheckActInfluence(3, this, nullptr);
        DeleteDieInfluences(2);
        if (hitter != nullptr)
        {
            hitter->DeleteDieInfluences(3);
            if (hitter != this)
                mAttack.MarkFieldPvPAttack(*hitter, PlayerNow());
        }
        if (mInvincible)
            return 0;
        mExr.hp -= damage;
        applied = damage;
    }
    else
    {
        if (mInvincible)
            return 0;
        applied = mExr.hp;
        mExr.hp = 0;
        mExr.mp = 0;
        if (!ChangeState(eOBJECT_STATE_DIE))
            cServerLog::WriteLog("Player[%d] Update ChangeState( eOBJECT_STATE_DIE ) == false", GetObjectId());
        died = true;
        WriteCharacterLog(LOG_DEATH, "Die Srv:%d Map:%d MapData:%d, X:%.2f Y:%.2f ", ServerType(), GetMapIndex(),
                          GetFriendMapIndex(), static_cast<double>(GetX()), static_cast<double>(GetY()));
        // What the field-PvP revival reads of the death; the rest of the field-PvP death rules come with PvP.
        if (IsFieldPVPMap())
            SetFieldPvPKiller(attacker);
    }
    if (hitter != nullptr)
        hitter->DeleteDieInfluences(3);
    if (notify)
        SendHP();
    return applied;
}

std::uint32_t cPlayer::HPDamage(ObjectKey attacker, std::uint32_t damage, std::uint8_t* died, std::uint8_t send,
                                std::uint32_t)
{
    bool killed = false;
    const std::uint32_t applied = Die(attacker, damage, killed, send != 0);
    if (died != nullptr)
        *died = killed ? 1 : 0;
    return applied;
}

void cPlayer::ReviveToIdle(const char* failure)
{
    mVehicleEnded = false;
    if (!IsChangeState(eOBJECT_STATE_IDLE, 1) || !ChangeState(eOBJECT_STATE_IDLE, 1))
        cServerLog::WriteLog("Player[%d] %s ChangeState( eOBJECT_STATE_IDLE, true ) == false", GetObjectId(),
                               failure);
}

void cPlayer::SetRevivalVitals(std::uint32_t hp, std::uint32_t mp)
{
    if (mExr.maxHp < hp)
        mExr.maxHp = hp;
    if (mExr.maxMp < mp)
        mExr.maxMp = mp;
    mExr.hp = hp;
    mExr.mp = mp;
}

bool cPlayer::UseExpGuard(std::uint32_t& guardIdx, std::uint8_t& usesLeft)
{
    cInfluencePort* skills = INFLUENCEPORT;
    if (skills == nullptr)
        return false;
    for (const std::uint32_t unique : mInfluenceList.Indexes())
    {
        cInfluenceObject* influence = skills->Influences().Map().Find(unique);
        if (influence == nullptr || influence->IsFinished() || influence->GetGuardType() != eINFGUARDTYPE_COUNT)
            continue;
        influence->UseGuardCount();
        guardIdx = influence->GetInfluenceIdx();
        usesLeft = influence->GetGuardCount();
        if (usesLeft == 0)
            skills->Influences().DeleteInfluence(unique);
        return true;
    }
    return false;
}

std::uint32_t cPlayer::RevivalLoss(float minPercent, float maxPercent, bool guard, bool& guarded,
                                   std::uint32_t& guardIdx, std::uint8_t& usesLeft)
{
    if (mCharacter.level < LOSS_LEVEL || mProgress.exp == 0)
        return 0;
    if (guard && UseExpGuard(guardIdx, usesLeft))
    {
        guarded = true;
        return 0;
    }
    return ExpDown(minPercent, maxPercent);
}

void cPlayer::StoreLostExp(std::uint32_t lost)
{
    mProgress.storedExp = lost;
    mStoredExpDeadline = RecoveryDeadline();
}

void cPlayer::SendRevival(std::uint32_t result, std::uint32_t lost, bool guarded, std::uint32_t guardIdx,
                          std::uint8_t usesLeft)
{
    const MsgResurrection body{{NM_PLAYER, NM_PLAYER_RESURRECTION_RESULT},
                               result,
                               mExr.hp,
                               mExr.maxHp,
                               mExr.mp,
                               mExr.maxMp,
                               lost,
                               mProgress.exp,
                               GetX(),
                               GetY()};
    if (guarded)
    {
        MsgResurrectionGuard reply{body, guardIdx, usesLeft};
        reply.body.head.protocol = NM_PLAYER_RESURRECTION_GUARD;
        SendSelf(&reply, sizeof(reply));
    }
    else
        SendSelf(&body, sizeof(body));
    if (result != 0)
        return;
    const MsgResurrectionNotice notice{{NM_PLAYER, NM_PLAYER_RESURRECTION_NOTICE}, 0, GetObjectId(), mExr.hp,
                                       mExr.maxHp, mExr.mp, mExr.maxMp, GetX(), GetY()};
    SendAroundExcept(&notice, sizeof(notice));
}

void cPlayer::Resurrection(std::uint8_t kind)
{
    const std::uint32_t serverType = ServerType();
    std::uint32_t result = 0;
    std::uint32_t lost = 0;
    bool guarded = false;
    std::uint32_t guardIdx = 0;
    std::uint8_t usesLeft = 0;
    // Only a dead character that stands up where it lies gets the stand-up influence.
    const bool stoodUp = kind == REVIVE_STAND && GetStateDie();
    if (!GetStateDie())
    {
        cServerLog::WriteLog("cPlayer::Resurrection GetStateDie_%d_%d,%d,%d_%d,%d_%d,%f,%f == false",
                               GetObjectId(), mExr.state, mExr.stopState, mRejection, mExr.hp, mExr.mp,
                               GetMapIndex(), static_cast<double>(GetX()), static_cast<double>(GetY()));
        result = 1;
    }
    else if (kind > REVIVE_SKILL)
        result = 1;
    else if (kind == REVIVE_SKILL)
    {
        if (SkillResurrection() != 1)
            result = 1;
        else if (serverType == _E_ST_ID_THEME_)
            lost = ExpDown(0.1f, 0.3f);
        else
            lost = RevivalLoss(1.0f, 3.0f, true, guarded, guardIdx, usesLeft);
    }
    else
    {
        ReviveToIdle("Resurrection");
        SetRevivalVitals(REVIVAL_VITALS, REVIVAL_VITALS);
        if (kind == REVIVE_STAND && mCharacter.level >= LOSS_LEVEL)
        {
            if (serverType == _E_ST_ID_THEME_)
            {
                cServerLog::WriteLog("cPlayer::Resurrection eRESURRECTIONTYPE_STAND _E_ST_ID_THEME_[%d,%d,%d,]",
                                       GetObjectId(), mExr.state, mExr.stopState);
                result = 1;
            }
            else
                lost = RevivalLoss(3.0f, 5.0f, true, guarded, guardIdx, usesLeft);
        }
        else if (kind == REVIVE_POINT)
        {
            if (serverType == _E_ST_ID_FIELD_)
            {
                if (const cStageScript* stages = STAGESCRIPT)
                {
                    const StagePoint point = stages->GetNearestStartPos(GetMapIndex(), GetX(), GetY());
                    if (point.x != 0.0f || point.y != 0.0f)
                        SetPosition(point.x, point.y);
                }
                lost = RevivalLoss(1.0f, 3.0f, true, guarded, guardIdx, usesLeft);
            }
            else if (serverType == _E_ST_ID_TUTORIAL_)
                cServerLog::WriteLog("cPlayer::Resurrection NETWORK2->GetServerType() == _E_ST_ID_TUTORIAL_");
            else
                // The theme room's revival position comes with the rooms; until then the character stays.
                cServerLog::WriteLog("cPlayer::Resurrection NETWORK2->GetServerType() == _E_ST_ID_PVP_[%d]",
                                       GetFriendMapIndex());
            mMovement.ResetMovement();
        }
    }
    mMovement.SetDestination(GetX(), GetY());
    SendRevival(result, lost, guarded, guardIdx, usesLeft);
    if (result == 0)
        StoreLostExp(lost);
    if (stoodUp && mCharacter.level >= LOSS_LEVEL)
        AddOwnInfluence(*this, STAND_UP_INFLUENCE);
}

std::uint8_t cPlayer::SkillResurrection()
{
    if (mResurrectionSet != 1)
        return mResurrectionSet;
    SetRevivalVitals(mResurrectionValue1, mResurrectionValue2);
    if (!IsChangeState(eOBJECT_STATE_IDLE, 1) || !ChangeState(eOBJECT_STATE_IDLE, 1))
        cServerLog::WriteLog("Player[%d] SkillResurrection ChangeState( eOBJECT_STATE_IDLE, true ) == false",
                               GetObjectId());
    mResurrectionSet = 0;
    mResurrectionValue1 = mResurrectionValue2 = 0;
    return 1;
}

void cPlayer::PVPMapResurrection()
{
    if (!GetStateDie() || ServerType() != _E_ST_ID_FIELD_ || !IsFieldPVPMap())
    {
        cServerLog::WriteLog("cPlayer::PVPMapResurrection GetStateDie_%d_%d,%d,%d_%d,%d_%d,%f,%f == false",
                               GetObjectId(), mExr.state, mExr.stopState, mRejection, mExr.hp, mExr.mp,
                               GetMapIndex(), static_cast<double>(GetX()), static_cast<double>(GetY()));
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
        cServerLog::WriteLog("Player[%d] PVPMapResurrection mPVPAttacker(%d,%d) == false", GetObjectId(),
                               mFieldPvPKiller.type, mFieldPvPKiller.id);
    mMovement.ResetMovement();
    if (const cStageScript* stages = STAGESCRIPT)
    {
        const StagePoint point = stages->GetNearestStartPos(GetMapIndex(), GetX(), GetY());
        if (point.x != 0.0f || point.y != 0.0f)
            SetPosition(point.x, point.y);
    }
    mMovement.SetDestination(GetX(), GetY());
    mFieldPvPKiller = ObjectKey{};
    SendRevival(0, lost, guarded, guardIdx, usesLeft);
    for (const std::uint32_t influence : FIELD_REVIVAL_INFLUENCES)
        AddOwnInfluence(*this, influence);
}

void cPlayer::CheatRebirth()
{
    const std::uint32_t maxHp = mExr.maxHp;
    const std::uint32_t maxMp = mExr.maxMp;
    SetRevivalVitals(maxHp, maxMp);
    if (!IsChangeState(eOBJECT_STATE_IDLE, 1) || !ChangeState(eOBJECT_STATE_IDLE, 1))
        cServerLog::WriteLog("Player[%d] CheatRebirth ChangeState( eOBJECT_STATE_IDLE, true ) == false",
                               GetObjectId());
    mResurrectionSet = 0;
    mResurrectionValue1 = mResurrectionValue2 = 0;
}
